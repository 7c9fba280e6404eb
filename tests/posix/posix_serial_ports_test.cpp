/*
 * Exercises PosixSerialPorts against pseudo-terminals. The fixture pins a slave path under a port
 * name in a scratch program folder, opens it through open_port, and plays the far end on the
 * master with send and receive. Line settings are read back through the kernel's termios2 ioctl
 * after disturb_line_settings has left the slave misconfigured, so each bit checked must be the
 * port's doing. RecordingPorts logs every modem-line call to show the order of RTS and DTR.
 * Descriptor counts from /proc/self/fd taken before and after show that failed or refused opens
 * leave nothing open, and symlink folders stand in for /dev in the name-resolution tests.
 */
#include "link/posix/posix_serial_ports.h"

// The kernel's termios2 shows the actual rates, also those without a B-constant; its header
// cannot be combined with <termios.h>, so every line setting is read back through it.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/permissions.h"
#include "tests/support/program_dir.h"

namespace tablo::link {
namespace {

namespace fs = std::filesystem;
using tablo::testing::ProgramDir;

// How long receive waits for each further chunk from the master; when a poll times out, the read
// ends with what has arrived so far.
constexpr auto kMasterWait = std::chrono::seconds(2);
// Caps the polls in wait_for_input and the calls in read_from_port, so a byte that never comes
// ends the loop instead of hanging it; at 1 ms per poll, wait_for_input gives up after about two
// seconds.
constexpr int kReadAttempts = 2000;

// A pseudo-terminal: the port opens the slave, the test plays the board on the master.
class PseudoTerminal {
 public:
  // The master is opened with O_NOCTTY and close-on-exec, then its slave is granted and unlocked
  // so the port can open it by path. Any failure throws, so a test never runs without a terminal.
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    // ptsname returns a static buffer, so the name is copied into the path at once.
    slave_path_ = ptsname(master_);
  }
  ~PseudoTerminal() { close_master(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const fs::path& slave_path() const { return slave_path_; }

  // Sets master_ to -1 after closing, so calling it again, or the destructor after it, closes
  // nothing twice. Tests call it to make the far end vanish.
  void close_master() {
    if (master_ >= 0)
      ::close(master_);
    master_ = -1;
  }

  void send(const std::vector<std::uint8_t>& bytes) const {
    // The single write must take every byte. A short write fails the assertion, which in a void
    // function returns from send only, not from the test.
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Gathers up to count bytes, asking each read only for what is still missing. It stops early
  // when kMasterWait passes without input or a read returns nothing or an error, so the caller
  // compares whatever arrived.
  std::vector<std::uint8_t> receive(std::size_t count) const {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
      pollfd waiting{.fd = master_, .events = POLLIN, .revents = 0};
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kMasterWait);
      if (poll(&waiting, 1, static_cast<int>(wait.count())) != 1)
        break;
      std::uint8_t chunk[256];
      const ssize_t got = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
      if (got <= 0)
        break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
  }

 private:
  int master_ = -1;
  fs::path slave_path_;
};

// TCGETS2 fills c_ispeed and c_ospeed with the real rates, including those set through BOTHER. A
// failing ioctl is recorded as a test failure, and the zeroed struct is returned.
termios2 line_settings(int descriptor) {
  termios2 settings{};
  EXPECT_EQ(ioctl(descriptor, TCGETS2, &settings), 0);
  return settings;
}

// Leaves the slave set up the wrong way, as an earlier user of the device might have. (A
// pseudo-terminal forces CS8 and no PARENB itself, so those two cannot be disturbed.)
void disturb_line_settings(const fs::path& slave) {
  // Opened non-blocking so the open cannot wait on the line. The descriptor is closed again before
  // the port under test opens the device.
  const int descriptor = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(descriptor, 0);
  termios2 settings = line_settings(descriptor);
  settings.c_iflag |=
      BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY;
  settings.c_oflag |= OPOST | ONLCR | OCRNL;
  settings.c_lflag |= ICANON | ECHO | ECHONL | ISIG | IEXTEN;
  // The rate fields are cleared and BOTHER is set for both directions, so the kernel takes the two
  // unequal rates below as given. CLOCAL is cleared, so the port has to set it back.
  settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CLOCAL);
  settings.c_cflag |= CSTOPB | PARODD | CMSPAR | CRTSCTS | BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = 1200;
  settings.c_ospeed = 31250;
  settings.c_cc[VMIN] = 4;
  settings.c_cc[VTIME] = 7;
  EXPECT_EQ(ioctl(descriptor, TCSETS2, &settings), 0);
  ::close(descriptor);
}

// The iterator's own descriptor is counted too, so only the difference between two counts taken
// the same way means anything.
int open_descriptor_count() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// FIONREAD reports how many bytes wait in the input queue; a failed ioctl reads as 0.
std::size_t bytes_waiting(int descriptor) {
  int count = 0;
  if (ioctl(descriptor, FIONREAD, &count) != 0)
    return 0;
  return static_cast<std::size_t>(count);
}

// Bytes the master sent reach the slave's input queue a moment later.
bool wait_for_input(int descriptor, std::size_t count) {
  // Polls in 1 ms steps until count bytes wait or kReadAttempts polls have passed. It returns true
  // only for exactly count bytes, so extra bytes fail the wait as well.
  for (int attempt = 0; bytes_waiting(descriptor) < count && attempt < kReadAttempts; ++attempt) {
    pollfd waiting{.fd = descriptor, .events = POLLIN, .revents = 0};
    poll(&waiting, 1, 1);
  }
  return bytes_waiting(descriptor) == count;
}

std::vector<std::uint8_t> every_byte_value() {
  std::vector<std::uint8_t> bytes;
  for (int value = 0; value < 256; ++value)
    bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// One set_modem_lines call: the ioctl request (TIOCMBIS raises lines, TIOCMBIC lowers them) and
// the bits it carries. The defaulted == lets whole sequences be compared.
struct ModemLineChange {
  unsigned long request = 0;
  int bits = 0;
  bool operator==(const ModemLineChange&) const = default;
};

// Inherits the constructors and passes each set_modem_lines call on to the base after logging it,
// so the port behaves as usual while tests read the order of changes.
class RecordingPorts : public PosixSerialPorts {
 public:
  using PosixSerialPorts::PosixSerialPorts;
  std::vector<ModemLineChange> modem_line_changes;

 protected:
  int set_modem_lines(int descriptor, unsigned long request, int bits) override {
    modem_line_changes.push_back({request, bits});
    return PosixSerialPorts::set_modem_lines(descriptor, request, bits);
  }
};

// One pseudo-terminal pinned as COM5.
class PinnedPortTest : public ::testing::Test {
 protected:
  // The body runs after all three members are built, ports included, so COM5 is pinned after ports
  // exists. program is declared before ports, because ports is built from program.path().
  PinnedPortTest() { program.pin("COM5", pty.slave_path()); }

  // read_byte yields no byte when none waits, so the loop simply calls again, up to kReadAttempts
  // times. A short result shows up in the caller's comparison.
  std::vector<std::uint8_t> read_from_port(PortHandle handle, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (int attempt = 0; bytes.size() < count && attempt < kReadAttempts; ++attempt) {
      if (auto byte = ports.read_byte(handle))
        bytes.push_back(*byte);
    }
    return bytes;
  }

  ProgramDir program;
  PseudoTerminal pty;
  RecordingPorts ports{program.path()};
};

// --- Line settings -------------------------------------------------------------------------

TEST_F(PinnedPortTest, OpenSetsRawEightDataBitsOneStopBitWithoutFlowControl) {
  // Disturbing the line first means each bit checked below was set or cleared by open_port itself.
  disturb_line_settings(pty.slave_path());
  PortHandle handle = open_port(ports, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(handle));

  // The handle is used as the descriptor here, so the port's settings are read straight from it.
  const termios2 settings = line_settings(static_cast<int>(handle));
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (CSTOPB | CRTSCTS | PARENB), 0u);
  EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(settings.c_iflag &
                (BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY),
            0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  // VMIN and VTIME of 0 make a read return at once with whatever is waiting, possibly nothing.
  EXPECT_EQ(settings.c_cc[VMIN], 0);
  EXPECT_EQ(settings.c_cc[VTIME], 0);
  close_port(ports, handle);
}

// Only the exact texts 'Odd', 'Even', 'Mark' and 'Space' select a parity; 'odd', 'none' and the
// empty text all give no parity bits.
TEST_F(PinnedPortTest, ParityFollowsTheExactParityText) {
  struct Case {
    const char* text;
    tcflag_t parity_bits;
  };
  const Case cases[] = {
      {"None", 0},
      {"none", 0},
      {"", 0},
      {"odd", 0},
      {"Odd", PARENB | PARODD},
      {"Even", PARENB},
      {"Mark", PARENB | PARODD | CMSPAR},
      {"Space", PARENB | CMSPAR},
  };
  // The pseudo-terminal driver clears PARENB whatever was asked; PARODD and CMSPAR it keeps.
  constexpr tcflag_t kKeptByPseudoTerminal = PARODD | CMSPAR;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("parity '") + c.text + "'");
    disturb_line_settings(pty.slave_path());
    PortHandle handle = open_port(ports, "COM5", "9600", c.text);
    ASSERT_TRUE(is_open(handle));
    // Worked: 'Mark' expects both PARODD and CMSPAR, 'Space' only CMSPAR, and 'Even' neither,
    // because its only bit is PARENB.
    EXPECT_EQ(line_settings(static_cast<int>(handle)).c_cflag & kKeptByPseudoTerminal,
              c.parity_bits & kKeptByPseudoTerminal);
    close_port(ports, handle);
  }
}

// A rate with a B-constant must appear as that constant in CBAUD; any other rate must appear as
// BOTHER. In both cases the exact rate must be in c_ispeed and c_ospeed, overwriting the
// 1200/31250 pair that disturb_line_settings left.
TEST_F(PinnedPortTest, BaudRateIsAppliedWithOrWithoutAStandardConstant) {
  struct Case {
    const char* text;
    speed_t baud;
    tcflag_t rate_bits;
  };
  // A standard rate after a non-standard one shows the custom-rate flag is cleared again.
  const Case cases[] = {
      {"14400", 14400, BOTHER},    {"9600", 9600, B9600},    {"192000", 192000, BOTHER},
      {"115200", 115200, B115200}, {"28800", 28800, BOTHER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("baud ") + c.text);
    disturb_line_settings(pty.slave_path());
    PortHandle handle = open_port(ports, "COM5", c.text, "None");
    ASSERT_TRUE(is_open(handle));
    const termios2 settings = line_settings(static_cast<int>(handle));
    EXPECT_EQ(settings.c_cflag & CBAUD, c.rate_bits);
    EXPECT_EQ(settings.c_ospeed, c.baud);
    EXPECT_EQ(settings.c_ispeed, c.baud);
    close_port(ports, handle);
  }
}

// Each line change is its own call. The log is cleared between open and close, so the close
// sequence is checked alone.
TEST_F(PinnedPortTest, RtsRisesBeforeDtrAndDtrFallsBeforeRts) {
  PortHandle handle = open_port(ports, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(handle));
  EXPECT_EQ(ports.modem_line_changes,
            (std::vector<ModemLineChange>{{TIOCMBIS, TIOCM_RTS}, {TIOCMBIS, TIOCM_DTR}}));

  ports.modem_line_changes.clear();
  close_port(ports, handle);
  EXPECT_EQ(ports.modem_line_changes,
            (std::vector<ModemLineChange>{{TIOCMBIC, TIOCM_DTR}, {TIOCMBIC, TIOCM_RTS}}));
}

// Both a non-numeric and an empty baud text throw LineSettingsError. No modem line is touched, and
// the unchanged descriptor count shows the failed calls left nothing open.
TEST_F(PinnedPortTest, BadBaudTextThrowsAndOpensNothing) {
  const int descriptors_before = open_descriptor_count();
  for (const char* baud : {"abc", ""}) {
    SCOPED_TRACE(std::string("baud '") + baud + "'");
    EXPECT_THROW(open_port(ports, "COM5", baud, "None"), LineSettingsError);
  }
  EXPECT_TRUE(ports.modem_line_changes.empty());
  EXPECT_EQ(open_descriptor_count(), descriptors_before);
}

// --- Exclusive use and handles ---------------------------------------------------------------

TEST_F(PinnedPortTest, HeldPortCannotBeOpenedAgainUntilClosed) {
  PortHandle handle = open_port(ports, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(handle));

  // Run as root, so the exclusive-tty flag alone would let these through.
  const int descriptors_while_held = open_descriptor_count();
  // A second PosixSerialPorts on the same folder stands for another user. Neither it nor ports, by
  // name or by the slave's own path, may open the held device, and no refused attempt may leave a
  // descriptor behind.
  PosixSerialPorts other_user(program.path());
  EXPECT_EQ(open_port(ports, "COM5", "9600", "None"), kFailedPort);
  EXPECT_EQ(open_port(other_user, "COM5", "9600", "None"), kFailedPort);
  EXPECT_EQ(open_port(other_user, pty.slave_path().string(), "9600", "None"), kFailedPort);
  EXPECT_EQ(open_descriptor_count(), descriptors_while_held);

  // close_port resets the handle to kNoPort, and once the port is released the other instance can
  // take it.
  close_port(ports, handle);
  EXPECT_EQ(handle, kNoPort);
  PortHandle reopened = open_port(other_user, "COM5", "9600", "None");
  EXPECT_TRUE(is_open(reopened));
  close_port(other_user, reopened);
}

// With descriptor 0 closed, the next open the port makes would get 0; the handle it returns must
// still be 3 or more.
TEST_F(PinnedPortTest, HandleIsNeverTheStandardStreams) {
  struct StandardInputRestorer {
    // The duplicate lets the destructor put standard input back even when an assertion ends the
    // test early.
    int saved = dup(STDIN_FILENO);
    ~StandardInputRestorer() {
      dup2(saved, STDIN_FILENO);
      ::close(saved);
    }
  } restorer;
  ASSERT_GE(restorer.saved, 0);
  ::close(STDIN_FILENO);

  PortHandle handle = open_port(ports, "COM5", "9600", "None");
  EXPECT_GE(handle, 3);
  // The descriptor first opened as 0 must not be left behind.
  EXPECT_EQ(fcntl(STDIN_FILENO, F_GETFD), -1);
  close_port(ports, handle);
}

// No call may act on a handle this object did not open or has already closed: nothing is written
// or read, nothing purged or closed, and no modem line changes.
TEST_F(PinnedPortTest, HandlesNotOpenedHereAreLeftAlone) {
  PortHandle closed_handle = open_port(ports, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(closed_handle));
  ports.close(closed_handle);

  // Likely the very number the closed handle had.
  const int foreign = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(foreign, 0);
  pty.send({'Z'});
  ASSERT_TRUE(wait_for_input(foreign, 1));

  ports.modem_line_changes.clear();
  for (PortHandle handle :
       {kNoPort, kFailedPort, PortHandle{12345}, closed_handle, static_cast<PortHandle>(foreign)}) {
    SCOPED_TRACE("handle " + std::to_string(handle));
    EXPECT_FALSE(ports.write_byte(handle, 'A'));
    EXPECT_EQ(ports.read_byte(handle), std::nullopt);
    ports.purge_receive(handle);
    ports.purge_transmit(handle);
    ports.close(handle);
  }
  EXPECT_TRUE(ports.modem_line_changes.empty());
  // The 'Z' still waiting shows no purge or read reached the test's descriptor, and the clean
  // close below shows it was not closed either.
  EXPECT_EQ(bytes_waiting(foreign), 1u);
  std::uint8_t byte = 0;
  EXPECT_EQ(::read(foreign, &byte, 1), 1);
  EXPECT_EQ(byte, 'Z');
  EXPECT_EQ(::close(foreign), 0);
}

// --- Data -------------------------------------------------------------------------------------

// Every byte value, so any translation (CR/NL, XON/XOFF, signals, stripping, echo) shows.
TEST_F(PinnedPortTest, EveryByteValuePassesUnchangedBothWays) {
  PortHandle handle = open_port(ports, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(handle));
  const std::vector<std::uint8_t> bytes = every_byte_value();

  // All 256 values go from the master to the port first, then back from the port to the master.
  pty.send(bytes);
  EXPECT_EQ(read_from_port(handle, bytes.size()), bytes);

  for (std::uint8_t byte : bytes)
    ASSERT_TRUE(ports.write_byte(handle, byte));
  // An echo of the bytes sent earlier would arrive at the master first.
  EXPECT_EQ(pty.receive(bytes.size()), bytes);
  close_port(ports, handle);
}

// Input left waiting must not be taken for the answer to what is sent next.
TEST_F(PinnedPortTest, AWriteTheLineNeverTakesGivesUpInsteadOfHanging) {
  // Nobody reads the far end, so the line's buffers fill up and a write must give up.
  PosixSerialPorts impatient(program.path(), "/dev", std::chrono::milliseconds(20));
  PortHandle handle = open_port(impatient, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(handle));
  // 1 << 20 is 1048576 bytes. The writes must stop well short of that yet take at least one byte,
  // so the port gives up only once its 20 ms wait runs out.
  constexpr int kFarMoreThanAnyBuffer = 1 << 20;
  int written = 0;
  while (written < kFarMoreThanAnyBuffer && impatient.write_byte(handle, 'x'))
    ++written;
  EXPECT_LT(written, kFarMoreThanAnyBuffer);
  EXPECT_GT(written, 0);
  close_port(impatient, handle);
}

// Checks both ways of dropping input: bytes already queued must be gone afterwards, while a byte
// sent after the drop still arrives.
TEST_F(PinnedPortTest, PurgeReceiveAndCloseDropWaitingInput) {
  struct Case {
    const char* name;
    void (*drop_input)(PosixSerialPorts& ports, PortHandle& handle);
  };
  const Case cases[] = {
      {"purge_receive",
       [](PosixSerialPorts& ports, PortHandle& handle) { ports.purge_receive(handle); }},
      {"close and open again",
       [](PosixSerialPorts& ports, PortHandle& handle) {
         close_port(ports, handle);
         handle = open_port(ports, "COM5", "9600", "None");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortHandle handle = open_port(ports, "COM5", "9600", "None");
    ASSERT_TRUE(is_open(handle));
    EXPECT_EQ(ports.read_byte(handle), std::nullopt);

    pty.send({1, 2, 3});
    // Waiting until all three bytes sit in the slave's queue makes sure the drop has something to
    // drop.
    ASSERT_TRUE(wait_for_input(static_cast<int>(handle), 3));
    c.drop_input(ports, handle);
    ASSERT_TRUE(is_open(handle));
    EXPECT_EQ(ports.read_byte(handle), std::nullopt);

    pty.send({0x42});
    EXPECT_EQ(read_from_port(handle, 1), (std::vector<std::uint8_t>{0x42}));
    close_port(ports, handle);
  }
}

// Once the master is closed, reads come back empty, a write fails, close_port still resets the
// handle, and reopening COM5 fails.
TEST_F(PinnedPortTest, FarEndGoneReadsNothingWritesFailAndReopenFails) {
  const int descriptors_before = open_descriptor_count();
  PortHandle handle = open_port(ports, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(handle));

  pty.close_master();
  for (int attempt = 0; attempt < 5; ++attempt) {
    EXPECT_EQ(ports.read_byte(handle), std::nullopt);
  }
  EXPECT_FALSE(ports.write_byte(handle, 'A'));

  close_port(ports, handle);
  EXPECT_EQ(handle, kNoPort);
  EXPECT_EQ(open_port(ports, "COM5", "9600", "None"), kFailedPort);
  // The test's master is closed too.
  EXPECT_EQ(open_descriptor_count(), descriptors_before - 1);
}

// Every name must fail: a pinned regular file, a pinned missing path, a COM name with no device in
// the empty device folder, the empty name, an unknown name, and the regular file's own path. None
// may leave a descriptor open.
TEST(PosixSerialPortsOpen, NameWithoutAUsableTerminalFails) {
  ProgramDir program;
  const fs::path regular_file = program.path() / "not-a-terminal";
  std::ofstream(regular_file) << "x";
  program.pin("COM5", regular_file);
  program.pin("COM6", program.path() / "missing");
  PosixSerialPorts ports(program.path(), program.path() / "no-devices");

  const int descriptors_before = open_descriptor_count();
  for (const char* name : {"COM5", "COM6", "COM3", "", "board", regular_file.c_str()}) {
    SCOPED_TRACE(std::string("name '") + name + "'");
    EXPECT_EQ(open_port(ports, name, "9600", "None"), kFailedPort);
  }
  EXPECT_EQ(open_descriptor_count(), descriptors_before);
}

// A pseudo-terminal of the test's own, its slave closed; the master end is kept.
class OwnTerminal {
 public:
  // ptsname_r writes the slave's name into a local buffer. The slave is never opened here, so each
  // test can open, lock or restrict it itself.
  OwnTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    char name[256] = {};
    ptsname_r(master_, name, sizeof name);
    slave_ = name;
  }
  ~OwnTerminal() { ::close(master_); }
  OwnTerminal(const OwnTerminal&) = delete;
  OwnTerminal& operator=(const OwnTerminal&) = delete;
  const fs::path& slave() const { return slave_; }

 private:
  int master_ = -1;
  fs::path slave_;
};

// Each failing name must leave a reason and the device path it tried, empty for COM9, which
// resolves to nothing. The description must start with the port name and hold advice.
TEST(PosixSerialPortsOpen, AFailedOpenSaysWhyInWordsTheOperatorCanActOn) {
  ProgramDir program;
  const fs::path regular_file = program.path() / "not-a-terminal";
  std::ofstream(regular_file) << "x";
  OwnTerminal forbidden;
  OwnTerminal taken;
  // holder keeps the slave open under an exclusive flock, so the port's own attempt on COM5 finds
  // it taken.
  const int holder = ::open(taken.slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  // COM4's slave has every permission bit cleared and is expected to fail as PermissionDenied.
  fs::permissions(forbidden.slave(), fs::perms::none);
  program.pin("COM3", program.path() / "unplugged");
  program.pin("COM4", forbidden.slave());
  program.pin("COM5", taken.slave());
  program.pin("COM6", regular_file);
  PosixSerialPorts ports(program.path(), program.path() / "no-devices");

  struct Case {
    const char* name;
    OpenFailureReason reason;
    fs::path device;
    const char* advice;  // a part of what the operator reads
  };
  const Case cases[] = {
      {"COM3", OpenFailureReason::NoDevice, program.path() / "ports/COM3", "does not exist"},
      {"COM4", OpenFailureReason::PermissionDenied, program.path() / "ports/COM4",
       "add the user to the dialout group"},
      {"COM5", OpenFailureReason::InUse, program.path() / "ports/COM5", "in use by another"},
      {"COM6", OpenFailureReason::NotSerial, program.path() / "ports/COM6", "not a serial device"},
      {"COM9", OpenFailureReason::NoDevice, "", "does not exist"},
  };
  const tablo::testing::WithoutPermissionOverride as_a_user;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open_port(ports, c.name, "9600", "None"), kFailedPort);
    // The failure is read right after each failed open, so it belongs to that open alone.
    const std::optional<OpenFailure> failure = ports.last_open_failure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, c.reason);
    EXPECT_EQ(failure->device, c.device.string());
    const std::string text = describe_open_failure(*failure);
    EXPECT_TRUE(text.starts_with(c.name)) << text;
    EXPECT_NE(text.find(c.advice), std::string::npos) << text;
  }
  // A port that opens leaves no reason behind.
  OwnTerminal free;
  program.pin("COM7", free.slave());
  // This successful open must clear the reason left by the COM9 case.
  PortHandle handle = open_port(ports, "COM7", "9600", "None");
  EXPECT_TRUE(is_open(handle));
  EXPECT_FALSE(ports.last_open_failure());
  close_port(ports, handle);
  ::close(holder);
}

// --- Name resolution ---------------------------------------------------------------------------

void add_devices(const fs::path& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    fs::create_symlink("/dev/null", folder / name);
}

// Pinned names win, then COM numbering over the device folder, then absolute paths as given. COM1
// and COM2 are ttyS0 and ttyS1, even though ttyS1 is not in the folder. From COM3 on, numbered
// ttyUSB devices in numeric order (0, 2, 10) come first, then ttyACM (0, 1). A pinned COM name
// holds its number without shifting the rest. Entries with no number, such as ttyUSB or ttyUSBx,
// get no COM name, and malformed names are refused: COM0, COM03, COM257, COM+3 and a trailing
// space.
TEST(PosixSerialPortsResolve, PinnedNamesThenComMapThenPaths) {
  ProgramDir program;
  ProgramDir devices;
  add_devices(devices.path(), {"ttyUSB10", "ttyACM1", "ttyUSB2", "ttyACM0", "ttyUSB0", "ttyS0",
                               "ttyS5", "ttyUSB", "ttyUSBx", "ttyACM", "tty5"});
  program.pin("COM4", "/dev/pinned-board");
  program.pin("board", "/dev/other-board");
  // Outside ports/: a relative name must not reach it.
  std::ofstream(program.path() / "COM9") << "x";
  // The device folder replaces the system one, so only the symlinks above are seen.
  const PosixSerialPorts ports(program.path(), devices.path());

  const fs::path dev = devices.path();
  const fs::path pinned = program.ports();
  // COM4 is pinned, so it is not ttyUSB2, and COM5 stays ttyUSB10.
  const std::vector<std::pair<std::string, std::optional<fs::path>>> cases = {
      {"COM1", dev / "ttyS0"},
      {"COM2", dev / "ttyS1"},
      {"COM3", dev / "ttyUSB0"},
      {"COM4", pinned / "COM4"},
      {"COM5", dev / "ttyUSB10"},
      {"COM6", dev / "ttyACM0"},
      {"COM7", dev / "ttyACM1"},
      {"COM8", std::nullopt},
      {"board", pinned / "board"},
      {"/dev/ttyS7", fs::path("/dev/ttyS7")},
      {"", std::nullopt},
      {"printer", std::nullopt},
      {"COM0", std::nullopt},
      {"COM03", std::nullopt},
      {"COM257", std::nullopt},
      {"COM", std::nullopt},
      {"COM+3", std::nullopt},
      {"COM3 ", std::nullopt},
      {"../COM9", std::nullopt},
      // COM names are case-insensitive, pinned ones included.
      {"com4", pinned / "COM4"},
      {"Com5", dev / "ttyUSB10"},
      {"cOm1", dev / "ttyS0"},
      {"comx", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE("name '" + name + "'");
    EXPECT_EQ(ports.resolve(name), expected);
  }
}

// Builds ttyUSB0 to ttyUSB254. COM3 is ttyUSB0, so COM256 is ttyUSB253, and COM257 is refused even
// though ttyUSB254 exists.
TEST(PosixSerialPortsResolve, Com256IsTheLastName) {
  ProgramDir program;
  ProgramDir devices;
  std::vector<std::string> names;
  for (int number = 0; number <= 254; ++number)
    names.push_back("ttyUSB" + std::to_string(number));
  add_devices(devices.path(), names);
  const PosixSerialPorts ports(program.path(), devices.path());

  EXPECT_EQ(ports.resolve("COM256"), devices.path() / "ttyUSB253");
  EXPECT_EQ(ports.resolve("COM257"), std::nullopt);
}

}  // namespace
}  // namespace tablo::link
