// The real program binary, started as the operator starts it, on the X display xvfb-run
// provides, with COM1 pinned to the virtual tablo.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

extern char** environ;

namespace tablo::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: a sanitizer build of Qt starts slowly on a busy machine.
constexpr auto kStartWait = 60s;
constexpr auto kExitWait = 60s;
// Time for anything the start-up might still do after it took the port.
constexpr auto kSettleTime = 500ms;

template <typename Condition>
bool wait_until(Condition done, Clock::duration wait) {
  const auto deadline = Clock::now() + wait;
  while (!done()) {
    if (Clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A child process; killed if the test leaves it running.
class ChildProcess {
 public:
  // `environment_extra` holds "NAME=value" entries that replace those of this process.
  // `output`, when given, receives its standard output and standard error.
  explicit ChildProcess(std::vector<std::string> arguments,
                        std::vector<std::string> environment_extra = {},
                        const std::filesystem::path& output = {}) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view name(*entry, std::strcspn(*entry, "="));
      const bool replaced = std::any_of(
          environment_extra.begin(), environment_extra.end(),
          [name](const std::string& extra) { return extra.starts_with(std::string(name) + "="); });
      if (!replaced)
        envp.push_back(*entry);
    }
    for (std::string& extra : environment_extra)
      envp.push_back(extra.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0644);
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
      throw std::runtime_error("cannot start " + arguments[0]);
  }
  ~ChildProcess() {
    if (pid_ == 0)
      return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) const { ::kill(pid_, number); }

  // Whether it has ended; its waitpid status is in status() from then on.
  bool ended() {
    if (pid_ == 0)
      return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_)
      return false;
    status_ = status;
    pid_ = 0;
    return true;
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = 0;
  int status_ = -1;
};

// What a command prints; empty when it cannot run.
std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
      text.append(buffer, count);
    ::pclose(pipe);
  }
  return text;
}

int run_to_end(std::vector<std::string> arguments) {
  ChildProcess child(std::move(arguments));
  wait_until([&child] { return child.ended(); }, kExitWait);
  return child.status();
}

// Whether `pid` holds a flock() lock on the file, read from the kernel's lock table: reading it
// takes no lock, so it cannot make the program's own attempt on the port fail.
bool holds_flock(pid_t pid, const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0)
    return false;
  char where[64];
  std::snprintf(where, sizeof where, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::ifstream table("/proc/locks");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string number, kind, strength, access, owner, file_id;
    fields >> number >> kind >> strength >> access >> owner >> file_id;
    if (kind == "FLOCK" && owner == std::to_string(pid) && file_id == where)
      return true;
  }
  return false;
}

// What another program trying the port sees.
bool can_lock(const std::filesystem::path& device) {
  const int descriptor = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  ::close(descriptor);
  return locked;
}

struct Section {
  std::string name;
  std::vector<std::string> lines;
};

std::vector<Section> sections_of(const std::string& text) {
  std::vector<Section> sections;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    if (line.front() == '[' && line.back() == ']')
      sections.push_back({line.substr(1, line.size() - 2), {}});
    else if (!sections.empty())
      sections.back().lines.push_back(line);
    else
      sections.push_back({"", {line}});
  }
  return sections;
}

std::vector<std::string> keys_of(const Section& section) {
  std::vector<std::string> keys;
  for (const std::string& line : section.lines)
    keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

// The program copied into a program directory of its own, with a data file laid down and COM1
// pinned to a virtual tablo, started as the operator starts it.
class ProgramBinary : public ::testing::Test {
 protected:
  ProgramBinary() {
    std::filesystem::copy_file(TABLO_UPLOADER_PATH, program);
    std::string data;
    for (int slot = 1; slot <= 10; ++slot)
      data += "0.000\r\n";
    // Without a data file the start-up would open the settings dialog and wait for the operator.
    write_file(dir.path() / "Tablo_data.tbl", data);
    std::filesystem::create_directories(dir.ports());
    tablo.emplace(std::vector<std::string>{"--link", (dir.ports() / "COM1").string()});
  }

  void start() {
    uploader.emplace(std::vector<std::string>{program.string()},
                     std::vector<std::string>{without_leak_check()}, output);
  }

  // Returns once the start-up work is over: it opens the port at its end.
  void wait_for_start_up() {
    ASSERT_TRUE(wait_until(
        [this] { return uploader->ended() || holds_flock(uploader->pid(), tablo->slave_path()); },
        kStartWait))
        << "the program did not take COM1";
    ASSERT_FALSE(uploader->ended())
        << "the program ended during its start-up, status " << uploader->status();
    std::this_thread::sleep_for(kSettleTime);
  }

  void stop_with(int signal) {
    uploader->signal(signal);
    ASSERT_TRUE(wait_until([this] { return uploader->ended(); }, kExitWait))
        << "the program did not end on signal " << signal;
    ASSERT_TRUE(WIFEXITED(uploader->status())) << "status " << uploader->status();
    EXPECT_EQ(WEXITSTATUS(uploader->status()), 0);
  }

  static std::string without_leak_check() {
    // libdbus, which Qt loads, keeps allocations to the end of the process; the leak check
    // would fail the exit status for them.
    const char* const options = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS=" + std::string(options ? options : "") + ":detect_leaks=0";
  }

  ProgramDir dir;
  const std::filesystem::path program = dir.path() / "tablo-uploader";
  const std::filesystem::path ini = dir.path() / "Universal_tablo.ini";
  const std::filesystem::path output = dir.path() / "uploader.log";
  std::optional<SimProcess> tablo;
  std::optional<ChildProcess> uploader;
};

const std::vector<std::string> kDefaultSettings = {
    "Port_Number=COM1",   "Auto_Load=0", "Auto_Load_Intvl=5000",
    "Send_If_Changed=0",  "Attempts=1",  "Timeout_for_command=1000",
    "Manage_Checksumms=1"};

const std::vector<std::string> kDefaultTablo = {"Products=10",
                                                "Valutas=5",
                                                "Show_B_L=1",
                                                "Show_Brig=1",
                                                "1st_Currency=1",
                                                "2st_Currency=1",
                                                "3st_Currency=1",
                                                "4st_Currency=1",
                                                "5st_Currency=0",
                                                "1a_st_Currency=1",
                                                "2a_st_Currency=1",
                                                "3a_st_Currency=1",
                                                "4a_st_Currency=1",
                                                "5a_st_Currency=0",
                                                "Replys=0",
                                                "Name_1=PREMIUM",
                                                "Name_2=EURO REGULAR",
                                                "Name_3=REGULAR",
                                                "Name_4=EURO DIESEL",
                                                "Name_5=DIESEL",
                                                "Name_6=SUPER",
                                                "Name_7=",
                                                "Name_8=",
                                                "Name_9=",
                                                "Name_10=",
                                                "VAL_1=USD",
                                                "VAL_2=EUR",
                                                "VAL_3=GBP",
                                                "VAL_4=RUR",
                                                "VAL_5=FRF",
                                                "Board_type=1",
                                                "Digits=3"};

const std::vector<std::string> kControllerKeys = {"Morning_Time",
                                                  "Evening_Time",
                                                  "OFF_Time",
                                                  "ON_Time",
                                                  "Enable_Events",
                                                  "Timer_Used",
                                                  "Temperature_Used",
                                                  "Back_light_Mode",
                                                  "Brightness_Mode",
                                                  "Morning_Time_Correction",
                                                  "Evening_Time_Correction",
                                                  "OFF_Time_Correction",
                                                  "ON_Time_Correction",
                                                  "Morning_Brightness",
                                                  "Evening_Brightness",
                                                  "Shedule_Backlight",
                                                  "Shedule_Brightness",
                                                  "Inverse",
                                                  "Flash",
                                                  "Time_Temp_Dispalay",
                                                  "Modem_Used"};

TEST_F(ProgramBinary, HoldsItsPortAfterStartUpAndSavesTheDefaultConfigurationOnSigterm) {
  start();
  ASSERT_NO_FATAL_FAILURE(wait_for_start_up());
  EXPECT_FALSE(can_lock(tablo->slave_path()));
  EXPECT_FALSE(std::filesystem::exists(ini)) << "written during the start-up";
  EXPECT_EQ(run_to_end({"import", "-window", "root", TABLO_E2E_SCREENSHOT}), 0)
      << "no screenshot at " << TABLO_E2E_SCREENSHOT;

  ASSERT_NO_FATAL_FAILURE(stop_with(SIGTERM));

  const std::vector<Section> sections = sections_of(read_file(ini));
  ASSERT_EQ(sections.size(), 3u) << read_file(ini);
  EXPECT_EQ(sections[0].name, "Settings");
  EXPECT_EQ(sections[0].lines, kDefaultSettings);
  EXPECT_EQ(sections[1].name, "Tablo");
  EXPECT_EQ(sections[1].lines, kDefaultTablo);
  EXPECT_EQ(sections[2].name, "Controller");
  EXPECT_EQ(keys_of(sections[2]), kControllerKeys);
  ASSERT_FALSE(sections[2].lines.empty());
  EXPECT_EQ(sections[2].lines[0], "Morning_Time=00:00:00");
}

TEST_F(ProgramBinary, SigintSavesAsWell) {
  start();
  ASSERT_NO_FATAL_FAILURE(wait_for_start_up());
  ASSERT_NO_FATAL_FAILURE(stop_with(SIGINT));
  const std::vector<Section> sections = sections_of(read_file(ini));
  ASSERT_FALSE(sections.empty()) << "no configuration saved";
  EXPECT_EQ(sections[0].lines, kDefaultSettings);
}

TEST_F(ProgramBinary, AStopRequestDoesNotWaitForTheFirstRunSettingsDialog) {
  const std::filesystem::path data = dir.path() / "Tablo_data.tbl";
  std::filesystem::remove(data);
  start();
  // Without a data file the start-up shows the settings dialog modally, which writes the file.
  ASSERT_TRUE(
      wait_until([&] { return uploader->ended() || std::filesystem::exists(data); }, kStartWait));
  std::this_thread::sleep_for(kSettleTime);
  ASSERT_NO_FATAL_FAILURE(stop_with(SIGTERM));
  EXPECT_EQ(read_file(data).substr(0, 7), "0.000\r\n");
}

// Where the operator clicks, in the main window's client area below its menu bar, as the window
// lays out ten product rows: the rows' panel at (8, 8), each row 30 px apart with its edit at
// x 232, then the lower panel 5 px below the rows' 324 px, its two buttons 24 px into it.
struct Spot {
  int x;
  int y;
};
constexpr Spot kFirstPrice{8 + 232 + 40, 8 + 10 + 16};
constexpr Spot kWriteButton{8 + 8 + 79, 8 + 324 + 5 + 24 + 12};
constexpr Spot kReadButton{8 + 186 + 79, 8 + 324 + 5 + 24 + 12};
// The client area of that layout; the rest of the window's height is Qt's menu bar.
constexpr int kClientHeight = 522;

struct Placement {
  int x = 0;
  int y = 0;
  int menu_height = 0;
};

std::optional<Placement> main_window_placement() {
  const std::string shell =
      output_of("xdotool search --name 'Tesmar Transport' getwindowgeometry --shell");
  std::istringstream in(shell);
  Placement placement;
  int height = -1;
  for (std::string line; std::getline(in, line);) {
    const auto value = [&line](const char* name) -> std::optional<int> {
      const std::string prefix = std::string(name) + "=";
      if (!line.starts_with(prefix))
        return std::nullopt;
      return std::atoi(line.c_str() + prefix.size());
    };
    if (auto x = value("X"))
      placement.x = *x;
    if (auto y = value("Y"))
      placement.y = *y;
    if (auto h = value("HEIGHT"))
      height = *h;
  }
  if (height < kClientHeight)
    return std::nullopt;
  placement.menu_height = height - kClientHeight;
  return placement;
}

void click(const Placement& window, Spot spot) {
  const std::string command = "xdotool mousemove " + std::to_string(window.x + spot.x) + " " +
                              std::to_string(window.y + window.menu_height + spot.y) + " click 1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(ProgramBinary, TheOperatorReadsTheTabloTypesAPriceAndWritesItWithTheRealButtons) {
  const std::filesystem::path wire = dir.path() / "wire.log";
  SimProcess board({"--link", (dir.ports() / "COM3").string(), "--log", wire.string()});
  start();
  ASSERT_NO_FATAL_FAILURE(wait_for_start_up());
  const std::optional<Placement> window = main_window_placement();
  ASSERT_TRUE(window) << "no main window on the display";
  const auto status_shown = [this](const std::string& text) {
    return read_file(output).find("tablo-uploader: " + text + "\n") != std::string::npos;
  };

  ASSERT_NO_FATAL_FAILURE(click(*window, kReadButton));
  ASSERT_TRUE(wait_until([&] { return status_shown("Reading Ok"); }, kStartWait))
      << read_file(output);

  ASSERT_NO_FATAL_FAILURE(click(*window, kFirstPrice));
  ASSERT_EQ(std::system("xdotool key ctrl+a type 4.56"), 0);
  // Every keystroke is saved.
  ASSERT_TRUE(wait_until(
      [this] { return read_file(dir.path() / "Tablo_data.tbl").starts_with("4.56\r\n"); },
      kStartWait));

  ASSERT_NO_FATAL_FAILURE(click(*window, kWriteButton));
  ASSERT_TRUE(wait_until([&] { return status_shown("Sent OK"); }, kStartWait)) << read_file(output);
  std::this_thread::sleep_for(kSettleTime);
  EXPECT_EQ(run_to_end({"import", "-window", "root", TABLO_E2E_SCREENSHOT}), 0);
  ASSERT_NO_FATAL_FAILURE(stop_with(SIGTERM));

  board.stop();
  std::vector<std::string> commands;
  std::string sent;
  std::istringstream lines(read_file(wire));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("< ")) {
      commands.push_back(line.substr(2, 5));
      if (line.starts_with("< SEND="))
        sent = line;
    }
  }
  EXPECT_EQ(commands,
            (std::vector<std::string>{"WHO=;", "READ=", "WHO=;", "SEND=", "SETS=", "READ="}));
  EXPECT_TRUE(sent.starts_with("< SEND=4.5600,")) << sent;
  // Nothing went wrong on the way: the last word of the status bar is the write's.
  const std::string log = read_file(output);
  EXPECT_EQ(log.find("error"), std::string::npos) << log;
  EXPECT_EQ(log.find("No transport device"), std::string::npos) << log;
}

// A window of that exact title (no menu bar): where it is and how wide; nothing while there is
// none.
struct Frameless {
  int x = 0;
  int y = 0;
  int width = 0;
};

std::optional<Frameless> window_named(const std::string& title) {
  const std::string shell = output_of("xdotool search --onlyvisible --name '^" + title +
                                      "$' getwindowgeometry --shell 2>/dev/null");
  std::istringstream in(shell);
  std::optional<Frameless> found;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("X="))
      found.emplace().x = std::atoi(line.c_str() + 2);
    else if (found && line.starts_with("Y="))
      found->y = std::atoi(line.c_str() + 2);
    else if (found && line.starts_with("WIDTH="))
      found->width = std::atoi(line.c_str() + 6);
  }
  return found;
}

// How many pixels of the screenshot have exactly this colour ("#RRGGBB").
long pixels_of_colour(const std::filesystem::path& image, const std::string& colour) {
  const std::string histogram =
      output_of("convert '" + image.string() + "' -depth 8 -format %c histogram:info:-");
  std::istringstream in(histogram);
  for (std::string line; std::getline(in, line);) {
    if (line.find(colour) != std::string::npos)
      return std::atol(line.c_str());
  }
  return 0;
}

// Two writes from the window, one that the tablo keeps and one that it refuses, then
// Tools → "History": both are in the history, the refused one marked, and the chart draws the
// verified prices.
TEST_F(ProgramBinary, TheHistoryWindowShowsAVerifiedWriteAndARefusedOne) {
  // It takes no new values. It holds 2.59 and 2.79 and, in the other slots, what writing them
  // again sends (zeros, and the unchecked slots' zeros in 9 and 10), so that this is verified;
  // 4.56 is not.
  const std::filesystem::path wire = dir.path() / "wire.log";
  SimProcess board({"--link", (dir.ports() / "COM3").string(), "--keep-values", "--values",
                    "2.59,2.79,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,00000,00000", "--log",
                    wire.string()});
  start();
  ASSERT_NO_FATAL_FAILURE(wait_for_start_up());
  const std::optional<Placement> window = main_window_placement();
  ASSERT_TRUE(window) << "no main window on the display";
  const auto status_count = [this](const std::string& text) {
    const std::string log = read_file(output);
    long count = 0;
    for (std::size_t at = log.find("tablo-uploader: " + text + "\n"); at != std::string::npos;
         at = log.find("tablo-uploader: " + text + "\n", at + 1))
      ++count;
    return count;
  };

  ASSERT_NO_FATAL_FAILURE(click(*window, kReadButton));
  ASSERT_TRUE(wait_until([&] { return status_count("Reading Ok") == 1; }, kStartWait))
      << read_file(output);
  ASSERT_NO_FATAL_FAILURE(click(*window, kWriteButton));
  ASSERT_TRUE(wait_until([&] { return status_count("Sent OK") == 1; }, kStartWait))
      << read_file(output) << read_file(wire);

  ASSERT_NO_FATAL_FAILURE(click(*window, kFirstPrice));
  ASSERT_EQ(std::system("xdotool key ctrl+a type 4.56"), 0);
  ASSERT_NO_FATAL_FAILURE(click(*window, kWriteButton));
  ASSERT_TRUE(wait_until([&] { return status_count("Data error") == 1; }, kStartWait))
      << read_file(output);
  // The sending-error notice waits for its "Ok", in the middle under its lines.
  std::optional<Frameless> notice;
  ASSERT_TRUE(wait_until([&] { return (notice = window_named("Error")).has_value(); }, kStartWait));
  ASSERT_NO_FATAL_FAILURE(click(Placement{notice->x, notice->y, 0}, {notice->width / 2, 82 + 12}));
  ASSERT_TRUE(wait_until([&] { return !window_named("Error"); }, kStartWait));

  // A script lists the history while the window runs.
  const std::string listed =
      output_of("'" + program.string() + "' --history --csv --dir '" + dir.path().string() + "'");
  EXPECT_NE(listed.find(",read,verified,COM3,,"), std::string::npos) << listed;
  EXPECT_NE(listed.find(",write,verified,COM3,2.59,2.79,"), std::string::npos) << listed;
  EXPECT_NE(listed.find(",write,data error,COM3,4.56,2.79,"), std::string::npos) << listed;

  // Tools, then its last item.
  ASSERT_NO_FATAL_FAILURE(click(*window, {59, -window->menu_height / 2}));
  std::this_thread::sleep_for(kSettleTime);
  ASSERT_EQ(std::system("xdotool key Up Return"), 0);
  ASSERT_TRUE(wait_until([] { return window_named("History").has_value(); }, kStartWait))
      << "no history window";
  std::this_thread::sleep_for(2 * kSettleTime);
  const std::filesystem::path shot =
      std::filesystem::path(TABLO_E2E_SCREENSHOT).parent_path() / "history_e2e.png";
  ASSERT_EQ(run_to_end({"import", "-window", "root", shot.string()}), 0);
  // The refused write's row is pale red across its cells. The first product's price is a line in
  // the chart's first colour: more of it than the two legend marks of that colour (the first and
  // the sixth product) could make.
  EXPECT_GT(pixels_of_colour(shot, "#FFC0C0"), 300);
  EXPECT_GT(pixels_of_colour(shot, "#209FDF"), 200);
  ASSERT_NO_FATAL_FAILURE(stop_with(SIGTERM));
}

// A stop request in the middle of the operator's work: whatever waits (a notice, a tablo that
// does not answer), the program saves, lets go of the port and ends.
struct StopCase {
  const char* name;
  std::vector<std::string> tablo_options;
  const char* settings;  // the configuration file laid down first
  bool read_first;       // writing is offered only after a read
  Spot press;            // the button the operator presses then
  const char* status;    // shown once the program is waiting
  int signal;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

class StopWhileWaiting : public ProgramBinary, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopWhileWaiting, EndsTheProgramAfterItsSaves) {
  const StopCase& c = GetParam();
  write_file(ini, c.settings);
  SimProcess board([&c, this] {
    std::vector<std::string> options = c.tablo_options;
    options.insert(options.end(), {"--link", (dir.ports() / "COM3").string()});
    return options;
  }());
  start();
  ASSERT_NO_FATAL_FAILURE(wait_for_start_up());
  const std::optional<Placement> window = main_window_placement();
  ASSERT_TRUE(window);
  const auto shown = [this](const std::string& status) {
    return read_file(output).find("tablo-uploader: " + status + "\n") != std::string::npos;
  };
  if (c.read_first) {
    ASSERT_NO_FATAL_FAILURE(click(*window, kReadButton));
    ASSERT_TRUE(wait_until([&] { return shown("Reading Ok"); }, kStartWait)) << read_file(output);
  }
  ASSERT_NO_FATAL_FAILURE(click(*window, c.press));
  ASSERT_TRUE(wait_until([&] { return shown(c.status); }, kStartWait)) << read_file(output);
  std::this_thread::sleep_for(kSettleTime);

  // A transaction of ten attempts of ten seconds, or a notice waiting for "Ok", would outlast
  // the wait for the end by far.
  ASSERT_NO_FATAL_FAILURE(stop_with(c.signal));
  EXPECT_TRUE(can_lock(board.slave_path())) << "the port is still held";
  // Every section saved, whichever step of the exchange wrote which last.
  std::vector<std::string> names;
  for (const Section& section : sections_of(read_file(ini)))
    names.push_back(section.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Controller", "Settings", "Tablo"})) << read_file(ini);
}

INSTANTIATE_TEST_SUITE_P(
    , StopWhileWaiting,
    ::testing::Values(StopCase{"DataErrorNoticeUp",
                               {"--reply", "READ=:ERROR"},
                               "[Settings]\r\nTimeout_for_command=500\r\n",
                               false,
                               kReadButton,
                               "Data error",
                               SIGTERM},
                      StopCase{"ConnectionErrorNoticeUp",
                               {"--reply", "SEND=:"},
                               "[Settings]\r\nTimeout_for_command=500\r\n",
                               true,
                               kWriteButton,
                               "Connection error",
                               SIGTERM},
                      StopCase{"TabloNotAnswering",
                               {"--reply", "READ=:"},
                               "[Settings]\r\nAttempts=10\r\nTimeout_for_command=10000\r\n",
                               false,
                               kReadButton,
                               "Reading",
                               SIGINT}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tablo::testing
