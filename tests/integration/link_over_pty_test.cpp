// The link over a real pseudo-terminal, with the virtual tablo as a separate process, pinned to a
// COM name through the program's ports/ folder.

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>

#include "controls/testing/virtual_services.h"
#include "link/line_protocol.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/link_rig.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

namespace tablo::link {
namespace {

using namespace std::chrono_literals;

class LinkOverPtyTest : public ::testing::Test {
 protected:
  LinkOverPtyTest() {
    // The ports folder must exist before the tablo's link is put inside it.
    std::filesystem::create_directories(dir.ports());
    services.follow_real_time();
  }

  // Starts the virtual tablo on COM5 and opens the port.
  void start_tablo(std::vector<std::string> options = {}) {
    // The tablo's link goes at ports/COM5, which is how the name COM5 leads to it; its wire log
    // goes beside the program folder.
    options.insert(options.end(),
                   {"--link", (dir.ports() / "COM5").string(), "--log", wire_log().string()});
    sim.emplace(std::move(options));
    rig.handle = open_port(ports, "COM5", "9600", "None");
    // A failed ASSERT here ends only this helper; the test goes on without an open port.
    ASSERT_TRUE(is_open(rig.handle));
  }

  std::filesystem::path wire_log() const { return dir.path() / "wire.log"; }

  // Stops the tablo, so that its log is complete.
  std::vector<std::string> wire_lines() {
    // Stopping first means every line has been written to the log before it is read.
    sim->stop();
    std::vector<std::string> lines;
    std::istringstream in(tablo::testing::read_file(wire_log()));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  tablo::testing::ProgramDir dir;
  controls::testing::VirtualServices services;
  PosixSerialPorts ports{dir.path()};
  tablo::testing::LinkRig rig{ports, services};
  std::optional<tablo::testing::SimProcess> sim;
};

TEST_F(LinkOverPtyTest, ThePortAppliesTheLineSettingsOfTheTablo) {
  start_tablo();
  termios applied{};
  // Expected: 9600 baud both ways, 8 data bits, one stop bit, no parity, no hardware or software
  // flow control, no line translation, no echo or signals, and reads that return at once with VMIN
  // and VTIME 0.
  ASSERT_EQ(tcgetattr(static_cast<int>(rig.handle), &applied), 0);
  EXPECT_EQ(cfgetospeed(&applied), B9600);
  EXPECT_EQ(cfgetispeed(&applied), B9600);
  EXPECT_EQ(applied.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(applied.c_cflag & (CSTOPB | PARENB | CRTSCTS), 0u);
  EXPECT_EQ(applied.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(applied.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(applied.c_oflag & OPOST, 0u);
  EXPECT_EQ(applied.c_cc[VMIN], 0);
  EXPECT_EQ(applied.c_cc[VTIME], 0);
  // Held exclusively: a second open of the same name fails.
  EXPECT_EQ(open_port(ports, "COM5", "9600", "None"), kFailedPort);
}

TEST_F(LinkOverPtyTest, AFullExchangeWithTheTablo) {
  start_tablo();
  EXPECT_EQ(rig.run("WHO="), ReplyOutcome::Identified);
  // Ten fields: six prices with four decimals, then four "00000".
  EXPECT_EQ(rig.run("SEND=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,"),
            ReplyOutcome::Acknowledged);
  EXPECT_EQ(rig.run("READ="), ReplyOutcome::DataReply);

  const std::string& reply = rig.last.reply_line;
  EXPECT_TRUE(
      reply.starts_with("READ=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,"))
      << reply;
  // Everything after the first ';' must be the checksum of the text before it, followed by ';'.
  const auto first = reply.find(';');
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(reply.substr(first + 1), std::to_string(text_checksum(reply.substr(0, first))) + ";");
  EXPECT_EQ(std::count(reply.begin(), reply.end(), ','), 32);

  // Exactly these bytes went over the wire, and every line received was logged.
  const auto wire = wire_lines();
  ASSERT_GE(wire.size(), 6u);
  // "<" lines are what the tablo received and ">" what it sent; wire[2] and wire[3], the SEND and
  // its reply, are not checked.
  EXPECT_EQ(wire[0], "< WHO=;299;");
  EXPECT_EQ(wire[1], "> Roror Eviro virtual tablo");
  EXPECT_EQ(wire[4], "< READ=;345;");
  EXPECT_EQ(rig.observer.lines,
            (std::vector<std::string>{"Roror Eviro virtual tablo", "OK", reply}));
}

TEST_F(LinkOverPtyTest, RetriesReachTheWireOncePerAttempt) {
  // The tablo never answers, so each of the three 500 ms attempts times out and the request shows
  // up exactly three times on the wire.
  start_tablo({"--silent"});
  rig.settings.attempts = 3;
  rig.settings.timeout_ms = 500;
  EXPECT_EQ(rig.run("WHO="), ReplyOutcome::TimedOut);
  EXPECT_EQ(wire_lines(), (std::vector<std::string>(3, "< WHO=;299;")));
  // Three attempts that each last the full timeout, 51 ticks apiece.
  EXPECT_EQ(rig.ticks, 3 * 51);
}

TEST_F(LinkOverPtyTest, AnEchoingTabloOverARealLine) {
  // The echoed request reaches the observer first, then the reply that identifies the tablo.
  start_tablo({"--echo"});
  EXPECT_EQ(rig.run("WHO="), ReplyOutcome::Identified);
  EXPECT_EQ(rig.observer.lines,
            (std::vector<std::string>{"WHO=;299;", "Roror Eviro virtual tablo"}));
}

TEST_F(LinkOverPtyTest, AnAdapterUnpluggedDuringATransactionEndsItAtOnceAndCannotBeOpenedAgain) {
  // A 3000 ms delay keeps the tablo from answering before it is killed, 100 ms into the run.
  start_tablo({"--delay", "3000"});
  rig.settings.attempts = 3;
  services.on_process_events = [this] {
    if (sim->pid() != 0 && services.clock().now() >= 100ms)
      sim->kill();
  };
  EXPECT_EQ(rig.run("WHO="), ReplyOutcome::TimedOut);
  // Unanswered at once, for every attempt: none waits out its 1000 ms.
  EXPECT_LT(rig.ticks, 101);

  // Closing sets the handle to kNoPort; with the tablo process gone, COM5 cannot be opened again.
  close_port(ports, rig.handle);
  EXPECT_EQ(rig.handle, kNoPort);
  EXPECT_EQ(open_port(ports, "COM5", "9600", "None"), kFailedPort);
}

}  // namespace
}  // namespace tablo::link
