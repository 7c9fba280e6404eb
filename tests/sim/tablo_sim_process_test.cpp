/*
 * Runs tablo-sim as a separate process and talks to it over its pseudo-terminal the way a host
 * program would. HostPort opens the terminal's named end, normally switched to raw mode, and
 * writes text or reads CR LF-terminated lines within a fixed wait. The tests check the symlink the
 * sim creates and removes, closing and reopening through it, the wire log it writes, its options,
 * the hang-up a killed sim leaves behind, and its rejection of bad options.
 */
#include "tests/support/sim_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/program_dir.h"

namespace tablo::testing {
namespace {

using namespace std::chrono_literals;

// Generous: only a broken tablo-sim ever waits this long.
constexpr std::chrono::milliseconds kLineWait = 10s;

// The host's end of the pseudo-terminal, opened raw as the uploader opens a serial port.
class HostPort {
 public:
  enum class Settings {
    Raw,
    AsFound,
  };

  // A failed open leaves fd_ negative, so is_open() reports it. AsFound skips the termios change,
  // so the test sees the settings the sim itself applied.
  explicit HostPort(const std::filesystem::path& path, Settings settings_wanted = Settings::Raw)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0 || settings_wanted == Settings::AsFound)
      return;
    termios settings{};
    tcgetattr(fd_, &settings);
    // Raw mode turns off echo, line editing and CR/NL translation, so bytes pass through
    // unchanged.
    cfmakeraw(&settings);
    tcsetattr(fd_, TCSANOW, &settings);
  }
  ~HostPort() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  HostPort(const HostPort&) = delete;
  HostPort& operator=(const HostPort&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // Succeeds only when a single write call takes the whole text; a short write counts as failure.
  bool write_text(std::string_view text) {
    return ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // One line without its CR LF; nothing if it does not come.
  std::optional<std::string> read_line() {
    // The deadline is fixed once per line, so bytes trickling in slowly cannot stretch the wait
    // past kLineWait.
    const auto deadline = std::chrono::steady_clock::now() + kLineWait;
    std::string line;
    while (!line.ends_with("\r\n")) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms)
        return std::nullopt;
      pollfd watched{fd_, POLLIN, 0};
      // A poll that times out or is interrupted loops back; the remaining time is then recomputed,
      // and the loop ends at the deadline.
      if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0)
        continue;
      char c = 0;
      // A read returning zero or an error ends the line with nothing, even before the deadline.
      if (::read(fd_, &c, 1) != 1)
        return std::nullopt;
      line.push_back(c);
    }
    // Drops the trailing CR LF: "ERROR\r\n" (7 bytes) becomes "ERROR".
    line.resize(line.size() - 2);
    return line;
  }

  bool hung_up() const {
    pollfd watched{fd_, POLLIN, 0};
    // A zero timeout checks without waiting; true only when poll reports POLLHUP.
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLHUP) != 0;
  }

 private:
  int fd_ = -1;
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads in binary so nothing is translated; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(TabloSimProcess, AnswersThroughItsLinkAcrossReopensAndLogsTheWire) {
  ProgramDir dir;
  std::filesystem::create_directories(dir.ports());
  const auto link = dir.ports() / "COM5";
  const auto log = dir.path() / "wire.log";
  SimProcess sim({"--link", link.string(), "--log", log.string()});
  // The link must point at the same terminal that SimProcess reports.
  ASSERT_EQ(std::filesystem::read_symlink(link), sim.slave_path());

  {
    // Each block's port closes at its closing brace, so the second block opens the same link
    // afresh.
    HostPort port(link);
    ASSERT_TRUE(port.is_open());
    ASSERT_TRUE(port.write_text("WHO=;299;\r\n"));
    EXPECT_EQ(port.read_line(), "Roror Eviro virtual tablo");
  }
  {
    // The host closing its port must not hang the tablo up.
    HostPort port(link);
    ASSERT_TRUE(port.is_open());
    // The log must record this control byte escaped, as \x01.
    ASSERT_TRUE(port.write_text("\x01;\r\n"));
    EXPECT_EQ(port.read_line(), "ERROR");
  }

  // The log is compared after stop(), when it is complete; "<" lines are what the host sent and
  // ">" lines are the replies.
  sim.stop();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  EXPECT_EQ(contents(log),
            "< WHO=;299;\n"
            "> Roror Eviro virtual tablo\n"
            "< \\x01;\n"
            "> ERROR\n");
}

TEST(TabloSimProcess, HandsOutARawPortAndTakesItsOptions) {
  SimProcess sim({"--identity", "Roror Eviro test", "--echo"});
  // Left as the sim set it up: a cooked terminal would turn CR LF into CR CR LF.
  HostPort port(sim.slave_path(), HostPort::Settings::AsFound);
  ASSERT_TRUE(port.is_open());
  ASSERT_TRUE(port.write_text("WHO=;\r\n"));
  // With --echo, the command line comes back before the identity reply.
  EXPECT_EQ(port.read_line(), "WHO=;");
  EXPECT_EQ(port.read_line(), "Roror Eviro test");
}

TEST(TabloSimProcess, StartsHoldingTheValuesItIsGiven) {
  SimProcess sim({"--values", "2.59,2.79,,12.5"});
  HostPort port(sim.slave_path());
  ASSERT_TRUE(port.is_open());
  ASSERT_TRUE(port.write_text("READ=;\r\n"));
  const auto reply = port.read_line();
  ASSERT_TRUE(reply.has_value());
  // The empty third field reads back as 0.000, and the unlisted fifth field also reads as 0.000.
  // Only this prefix of the reply is checked.
  EXPECT_TRUE(reply->starts_with("READ=2.5900,2.7900,0.000,12.500,0.000,")) << *reply;
}

TEST(TabloSimProcess, KilledSimLeavesAHungUpPort) {
  SimProcess sim({});
  HostPort port(sim.slave_path());
  ASSERT_TRUE(port.is_open());
  sim.kill();
  // Confirms the process ended by a signal rather than exiting.
  EXPECT_TRUE(WIFSIGNALED(sim.wait_status()));
  // What an unplugged adapter looks like to the host.
  EXPECT_TRUE(port.hung_up());
}

TEST(TabloSimProcess, BadOptionIsAUsageError) {
  // Runs the binary through the shell to see its exit status, with stderr discarded. For bad
  // option values, SimProcess reports failure by throwing.
  const std::string command = std::string(TABLO_SIM_PATH) + " --no-such-option 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_THROW(SimProcess({"--delay", "soon"}), std::runtime_error);
  EXPECT_THROW(SimProcess({"--values", "2.59,abc"}), std::runtime_error);
}

}  // namespace
}  // namespace tablo::testing
