// The upload of the ten values through the whole program, over a real pseudo-terminal to the
// virtual tablo as a separate process, found by discovery at COM3.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "controls/testing/virtual_services.h"
#include "link/line_protocol.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

namespace tablo::app {
namespace {

using tablo::testing::read_file;
using tablo::testing::write_file;

// Each attempt to get a reply is cut off after this many milliseconds; the fixture sets it in the
// link settings, and the failing cases below wait out one such time-out per silent attempt.
constexpr int kUploadTimeoutMs = 500;

// The fixture holds a whole Program on the POSIX ports of a temporary folder. Its data file holds
// ten lines of "1.0000". A port exists only where the virtual tablo creates its link under the
// ports folder, so until start_tablo runs there is no port at all.
class UploadOverPtyTest : public ::testing::Test {
 protected:
  UploadOverPtyTest() {
    std::string ten_values;
    for (int slot = 1; slot <= 10; ++slot)
      ten_values += "1.0000\r\n";
    write_file(dir.path() / MainWindow::kDataFileName, ten_values);
    // The tablo's link is made inside this folder, and the ports are found by looking in it, so
    // the folder must exist before either is used.
    std::filesystem::create_directories(dir.ports());
    // The Program is built in the body, not as a member, so that its data file and ports folder
    // are already in place when it is constructed.
    program = std::make_unique<Program>(services, ports, dir.path() / "tablo-uploader");
    // The start-up would read a settings file and take a port of its own.
    main().start_up_timer.set_enabled(false);
    main().starting_up = false;
    // Loading the settings always switches checksums on.
    program->settings_dialog.checksums_check.set_checked(true);
    main().link_settings.timeout_ms = kUploadTimeoutMs;
    // The tablo is a separate process that answers in real time, so the services' clock follows
    // real time rather than virtual time.
    services.follow_real_time();
  }

  MainWindow& main() { return program->main_window; }

  // The caller's options go first; the link path and the wire log are always added. emplace ends
  // any tablo that was already running before it starts the new one.
  void start_tablo(std::vector<std::string> options = {}) {
    options.insert(options.end(),
                   {"--link", (dir.ports() / "COM3").string(), "--log", wire_log().string()});
    sim.emplace(std::move(options));
  }

  // Ticks the first checked_slots rows and clears the others. Text is set only for the rows that
  // values covers, so set_slots({}, 6) ticks rows 1 to 6 and leaves every edit as it was.
  void set_slots(const std::vector<std::string>& values, int checked_slots) {
    for (int slot = 1; slot <= 10; ++slot) {
      main().price_rows[slot - 1].check.set_checked(slot <= checked_slots);
      if (static_cast<std::size_t>(slot) <= values.size())
        main().price_rows[slot - 1].edit.set_text(values[slot - 1]);
    }
  }

  std::filesystem::path wire_log() const { return dir.path() / "wire.log"; }

  // Stops the tablo first, so that its log is complete.
  std::vector<std::string> wire_lines() {
    sim->stop();
    std::vector<std::string> lines;
    std::istringstream in(read_file(wire_log()));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  // This goes through wire_lines, which stops the tablo, so a test can call it only once, after
  // everything it sends.
  std::vector<std::string> send_lines() {
    std::vector<std::string> sends;
    for (const std::string& line : wire_lines()) {
      if (line.starts_with("< SEND="))
        sends.push_back(line);
    }
    return sends;
  }

  tablo::testing::ProgramDir dir;
  tablo::testing::ProgramDir no_devices;  // empty: only the ports/ folder names a port
  controls::testing::VirtualServices services;
  link::PosixSerialPorts ports{dir.path(), no_devices.path()};
  // Empty until the constructor body builds it.
  std::unique_ptr<Program> program;
  std::optional<tablo::testing::SimProcess> sim;
};

// A line as it goes out: the text, ";", the sum of its bytes, ";".
std::string framed(const std::string& text) {
  return text + ";" + std::to_string(link::text_checksum(text)) + ";";
}

// Reads with three digits, then writes six ticked rows. The expected wire lines show the order:
// identify, read, identify again, send, settings, and a verifying read back.
TEST_F(UploadOverPtyTest, TheOperatorReadsThenWritesAndTheTabloIsCheckedAfterwards) {
  start_tablo();
  program->settings_dialog.digit_count.set_value(3);
  set_slots({}, 6);
  // Writing is not offered until a read has succeeded.
  ASSERT_FALSE(main().write_button.enabled());

  main().read_button.click();
  ASSERT_EQ(main().status_bar.panel_text(0), "Reading Ok");
  ASSERT_TRUE(main().write_button.enabled());
  // A zero that comes from the tablo is shown with three digits as "0.00".
  EXPECT_EQ(main().price_rows[0].edit.text(), "0.00");

  set_slots({"1.23", "4.56", "7.89", "0.12", "3.45", "6.78", "9.99", "9.99", "9.99", "9.99"}, 6);
  bool disabled_while_writing = false;
  // Called while the program processes events during the write; it records whether the write
  // button was disabled at the moment the status read "Sending".
  services.on_process_events = [&] {
    if (main().status_bar.panel_text(0) == "Sending")
      disabled_while_writing = !main().write_button.enabled();
  };
  main().write_button.click();

  EXPECT_TRUE(disabled_while_writing);
  EXPECT_EQ(main().status_bar.panel_text(0), "Sent OK");
  EXPECT_EQ(services.beeps, 0);
  EXPECT_TRUE(services.modal_windows.empty());
  EXPECT_TRUE(services.error_boxes.empty());
  // Writing is offered again by the verifying read.
  EXPECT_TRUE(main().write_button.enabled());

  // The tablo sends its values with three decimals. The ticked rows go out with four decimals, and
  // the unticked rows 7 to 10 go out as "00000" even though their edits hold 9.99.
  const std::string values = "0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,";
  const std::string sent = "1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,";
  // The controller settings read from the tablo go back to it unchanged, with the fixed options.
  const std::string settings = "0,0,0,480,1200,0,0,4,1,480,1200,0,0,1,1,10,0,1,1,";
  // The tablo logs a line only once its CR LF has arrived, so the whole conversation is here.
  EXPECT_EQ(wire_lines(), (std::vector<std::string>{
                              "< WHO=;299;",
                              "> Roror Eviro virtual tablo",
                              "< READ=;345;",
                              "> " + framed("READ=" + values + "0,0,0," + settings),
                              "< WHO=;299;",
                              "> Roror Eviro virtual tablo",
                              "< SEND=" + sent + ";3556;",
                              "> OK",
                              "< " + framed("SETS=" + settings),
                              "> OK",
                              "< READ=;345;",
                              "> " + framed("READ=" + sent + "0,0,0," + settings),
                          }));
}

// One way the tablo fails. attempts is the retry count given to the link, and sends is how many
// SEND lines should reach the wire. In KeepsItsOldValues and SilentWhenReadBack that is 1 while
// attempts is 2, so a failed read back does not lead to another send.
struct FailingTablo {
  std::string name;
  std::vector<std::string> options;
  int attempts;
  std::size_t sends;
  std::string status;
  // Picks, from the program, the window that should be shown as the single modal "Error".
  controls::Window& (*notice)(Program&);
};

void PrintTo(const FailingTablo& tablo, std::ostream* out) {
  *out << tablo.name;
}

class FailedUploadOverPtyTest : public UploadOverPtyTest,
                                public ::testing::WithParamInterface<FailingTablo> {};

TEST_P(FailedUploadOverPtyTest, EveryAttemptReachesTheWireThenTheOperatorIsToldOnce) {
  const FailingTablo& c = GetParam();
  start_tablo(c.options);
  main().link_settings.attempts = c.attempts;
  const controls::Window* shown = nullptr;
  // Records the last modal window shown, so that it can be compared by address with the one notice
  // picks.
  services.on_modal = [&](controls::Window& window) { shown = &window; };

  main().write_prices();

  EXPECT_EQ(main().status_bar.panel_text(0), c.status);
  EXPECT_EQ(services.beeps, 1);
  EXPECT_EQ(services.modal_windows, (std::vector<std::string>{"Error"}));
  EXPECT_EQ(shown, &c.notice(*program));
  EXPECT_TRUE(services.error_boxes.empty());
  // Kept last because send_lines stops the tablo.
  EXPECT_EQ(send_lines().size(), c.sends);
}

INSTANTIATE_TEST_SUITE_P(
    , FailedUploadOverPtyTest,
    ::testing::Values(
        FailingTablo{"NeverAcknowledges",
                     {"--reply", "SEND=:"},
                     3,
                     3,
                     "Connection error",
                     [](Program& p) -> controls::Window& { return p.connection_error; }},
        FailingTablo{"AnswersError",
                     {"--reply", "SEND=:ERROR"},
                     2,
                     2,
                     "Data error",
                     [](Program& p) -> controls::Window& { return p.sending_error; }},
        FailingTablo{"KeepsItsOldValues",
                     {"--keep-values"},
                     2,
                     1,
                     "Data error",
                     [](Program& p) -> controls::Window& { return p.sending_error; }},
        FailingTablo{"SilentWhenReadBack",
                     {"--reply", "READ=:"},
                     2,
                     1,
                     "Connection error",
                     [](Program& p) -> controls::Window& { return p.connection_error; }}),
    [](const ::testing::TestParamInfo<FailingTablo>& info) { return info.param.name; });

// No tablo is started, so the ports folder is empty and discovery finds nothing at COM3.
TEST_F(UploadOverPtyTest, WithNoTabloOnAnyPortTheOperatorIsToldToCheckTheTransportDevice) {
  main().write_prices();

  EXPECT_EQ(main().status_bar.panel_text(0), "No transport device");
  EXPECT_EQ(services.beeps, 1);
  EXPECT_EQ(services.error_boxes, (std::vector<std::string>{"Please check transport device"}));
  EXPECT_TRUE(services.modal_windows.empty());
  // After the failure, reading stays available to the operator.
  EXPECT_TRUE(main().read_button.enabled());
}

}  // namespace
}  // namespace tablo::app
