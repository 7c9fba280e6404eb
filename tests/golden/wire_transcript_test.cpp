// Golden wire transcripts: each scenario drives the program against virtual tablos that log every
// line they receive ("< ") and send ("> "), and the log must equal the committed transcript
// transcripts/<scenario>.log byte for byte. The transcripts guard restructuring and renames: what
// goes over the line must not change by accident.
//
// A transcript holds one section per tablo, in the order they were started: a header
// "# COMn options" and that tablo's log, whole lines ended by CR LF with other control bytes
// escaped. No line carries the PC's clock (the settings frame holds the controller's times, not
// the time of day), so nothing is normalised.
//
// Re-record only for a deliberate change of the wire, and read the diff before committing it:
//   TABLO_RECORD_GOLDEN=1 ctest -R GoldenWire
// writes the transcripts into the source tree instead of comparing.
//
// Rows of the fault table left out: a save killed or on a full disk, and damaged configuration
// or schedule files have no tablo on the line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <list>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/program.h"
#include "controls/testing/virtual_services.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/permissions.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

extern char** environ;

namespace tablo {
namespace {

using namespace std::chrono_literals;
using tablo::testing::read_file;
using tablo::testing::write_file;

constexpr const char* kPrices =
    "1.11\r\n2.22\r\n3.33\r\n4.44\r\n5.55\r\n6.66\r\n7.77\r\n8.88\r\n9.99\r\n0.12\r\n";
// Two attempts, so that retries show on the wire; a time-out long enough for a loaded machine.
constexpr const char* kSettings = "[Settings]\r\nAttempts=2\r\nTimeout_for_command=500\r\n";
constexpr auto kStartUpWait = 10s;
constexpr auto kRunLimit = 60s;

bool recording() {
  const char* record = std::getenv("TABLO_RECORD_GOLDEN");
  return record != nullptr && std::string_view(record) == "1";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Where two transcripts first part, both sides shown.
std::string first_difference(const std::string& golden, const std::string& recorded) {
  const std::vector<std::string> want = lines_of(golden);
  const std::vector<std::string> got = lines_of(recorded);
  std::size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line])
    ++line;
  const auto shown = [line](const std::vector<std::string>& lines) {
    return line < lines.size() ? "\"" + lines[line] + "\"" : std::string("(end of transcript)");
  };
  std::ostringstream out;
  if (line == want.size() && line == got.size())
    out << "the lines agree; the line ends differ\n";
  else
    out << "first difference at line " << line + 1 << ":\n  golden:   " << shown(want)
        << "\n  recorded: " << shown(got) << "\n";
  out << "recorded transcript:\n" << recorded;
  return out.str();
}

class GoldenWire;

struct Scenario {
  const char* name;  // the transcript's file name, without ".log"
  std::function<void(GoldenWire&)> run;
  // The tablo streams bytes that never end a line: only what the program sent is compared, so
  // that a line end turning up in the stream cannot make the row fail.
  bool program_side_only = false;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

class GoldenWire : public ::testing::TestWithParam<Scenario> {
 public:
  GoldenWire() {
    std::filesystem::create_directories(dir.ports());
    services.follow_real_time();
    write_file(dir.path() / app::MainWindow::kDataFileName, kPrices);
    write_file(dir.path() / app::MainWindow::kSettingsFileName, kSettings);
  }

  app::MainWindow& main() { return program->main_window; }

  // A virtual tablo reachable as `port` through ports/, logging to a file of its own.
  void start_tablo(const std::string& port, std::vector<std::string> options = {}) {
    std::string header = "# " + port;
    for (const std::string& option : options)
      header += " " + option;
    headers.push_back(header + "\n");
    logs.push_back(dir.path() / ("wire-" + port + ".log"));
    options.insert(options.end(),
                   {"--link", (dir.ports() / port).string(), "--log", logs.back().string()});
    tablos.emplace_back(std::move(options));
  }

  // The program in the window's logic, after its start-up on the files laid out so far.
  void start_program() {
    program = std::make_unique<app::Program>(services, ports, dir.path() / "tablo-uploader");
    main().show();
    const auto deadline = std::chrono::steady_clock::now() + kStartUpWait;
    while (main().starting_up && std::chrono::steady_clock::now() < deadline)
      services.process_events();
    ASSERT_FALSE(main().starting_up);
  }

  // The operator presses "write"; the rows leave out the read that offers it.
  void write() {
    main().write_button.set_enabled(true);
    main().write_button.click();
  }

  std::string status() { return main().status_bar.panel_text(0); }

  // The real program run by a script from a copy in the program folder; its exit code.
  int run_program(std::vector<std::string> arguments) {
    const std::filesystem::path copy = dir.path() / "tablo-uploader";
    if (!std::filesystem::exists(copy))
      std::filesystem::copy_file(TABLO_UPLOADER_PATH, copy);
    arguments.insert(arguments.begin(), copy.string());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string output = (dir.path() / "output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string program_output() const { return read_file(dir.path() / "output.txt"); }

  // Every tablo's section; the tablos are stopped first, so that their logs are complete.
  std::string transcript(bool program_side_only) {
    for (tablo::testing::SimProcess& tablo : tablos)
      tablo.stop();
    std::string text;
    for (std::size_t i = 0; i < logs.size(); ++i) {
      text += headers[i];
      for (const std::string& line : lines_of(read_file(logs[i]))) {
        if (!(program_side_only && line.starts_with("> ")))
          text += line + "\n";
      }
    }
    return text;
  }

  tablo::testing::ProgramDir dir;
  tablo::testing::ProgramDir no_devices;  // only the ports/ folder names a port
  controls::testing::VirtualServices services;
  link::PosixSerialPorts ports{dir.path(), no_devices.path()};
  std::unique_ptr<app::Program> program;
  std::list<tablo::testing::SimProcess> tablos;  // ended before the program lets its port go
  std::vector<std::string> headers;
  std::vector<std::filesystem::path> logs;
};

TEST_P(GoldenWire, TheWireIsAsRecorded) {
  const Scenario& scenario = GetParam();
  ASSERT_NO_FATAL_FAILURE(scenario.run(*this));
  const std::string recorded = transcript(scenario.program_side_only);
  const std::filesystem::path golden =
      std::filesystem::path(TABLO_GOLDEN_TRANSCRIPTS) / (std::string(scenario.name) + ".log");
  if (recording()) {
    // A scenario that did not do what it says leaves its transcript alone.
    ASSERT_FALSE(HasFailure()) << "not recorded";
    std::filesystem::create_directories(golden.parent_path());
    write_file(golden, recorded);
    std::cout << "recorded " << golden.string() << "\n";
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(golden))
      << golden << " is missing; record it with TABLO_RECORD_GOLDEN=1\n"
      << recorded;
  const std::string expected = read_file(golden);
  EXPECT_TRUE(recorded == expected) << first_difference(expected, recorded);
}

// Each row's driving code, and the outcome that shows the scenario did what it says.
const Scenario kScenarios[] = {
    // ---- Discovery ----
    {"discovery_past_a_silent_port",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--silent"});
       t.start_tablo("COM4");
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       // The operator's read searches from COM3 on; the dialog's "Refresh" is hidden.
       t.main().read_button.click();
       EXPECT_EQ(t.status(), "Reading Ok");
       EXPECT_EQ(t.main().link_settings.port_name, "COM4");
       EXPECT_TRUE(t.main().transport_present);
     }},

    // ---- The operator at the window ----
    {"window_read_then_write",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--values", "2.59,2.79,,1.5"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.main().read_button.click();
       ASSERT_EQ(t.status(), "Reading Ok");
       t.main().price_rows[0].edit.set_text("3.19");
       t.main().price_rows[2].edit.set_text("0.5");
       t.main().write_button.click();
       EXPECT_EQ(t.status(), "Sent OK");
     }},
    {"window_settings_frame",
     [](GoldenWire& t) {
       t.start_tablo("COM3");
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.main().read_button.click();
       ASSERT_EQ(t.status(), "Reading Ok");
       t.main().brightness.set_item_index(2);                    // brightness 50 %
       t.main().back_light.set_item_index(1);                    // back-light on
       t.program->settings_dialog.flash_mode.set_item_index(1);  // flashing
       const auto sent = t.program->settings_dialog.send_controller_settings();
       ASSERT_TRUE(sent);
       EXPECT_EQ(sent->outcome, app::ExchangeOutcome::SettingsTaken);
     }},
    {"window_test_pattern",
     [](GoldenWire& t) {
       t.start_tablo("COM3");
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.program->test_dialog.show();                      // Tools -> Test
       t.program->test_dialog.pattern.set_item_index(17);  // each row its own digit
       EXPECT_EQ(t.status(), "Sent OK");
       t.program->test_dialog.close_button.click();
       EXPECT_EQ(t.status(), app::MainWindow::kTestPatternShown);
     }},

    // ---- A script ----
    {"scripted_send_file_then_read",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--values", "2.59,2.79,3.09,1.5,4.19,5.29,6.39,7.49,8.59,9.69"});
       // Started on COM3, the program opens no port of this machine.
       write_file(t.dir.path() / app::MainWindow::kSettingsFileName,
                  std::string(kSettings) + "Port_Number=COM3\r\n");
       const std::filesystem::path prices = t.dir.path() / "prices.tbl";
       // An empty line and the lines missing keep the tablo's prices.
       write_file(prices, "3.19\n2.89\n\n1.5\n");
       EXPECT_EQ(t.run_program({"--send", prices.string()}), 0) << t.program_output();
       EXPECT_EQ(t.run_program({"--read"}), 0) << t.program_output();
     }},

    // ---- The fault table's rows with a tablo on the line ----
    {"fault_unplugged_mid_transaction",
     [](GoldenWire& t) {
       t.start_tablo("COM3");
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       // Pulled out before "SEND=" leaves: the identification is all the tablo saw.
       t.services.on_process_events = [&t] {
         if (t.status() == "Sending" && t.tablos.front().pid() != 0)
           t.tablos.front().kill();
       };
       t.write();
       EXPECT_EQ(t.status(), "Connection error");
     }},
    {"fault_endless_line",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--endless-line"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write();
       EXPECT_EQ(t.status(), "No transport device");
     },
     true},
    {"fault_garbage_flood",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--garbage"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write();
       EXPECT_EQ(t.status(), "No transport device");
     },
     true},
    {"fault_echo_of_every_command",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--echo"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write();
       EXPECT_EQ(t.status(), "Sent OK");
     }},
    {"fault_modem_lines",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--modem-lines"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write();
       EXPECT_EQ(t.status(), "No transport device");
     }},
    {"fault_error_storm",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--reply", "SEND=:ERROR"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write();
       EXPECT_EQ(t.status(), "Data error");
     }},
    {"fault_bad_reply_checksum",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--corrupt-checksum"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write();
       EXPECT_EQ(t.status(), "Connection error");
       t.main().read_button.click();
       EXPECT_EQ(t.status(), "Connection error, data loaded from file");
     }},
    {"fault_silent_device",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--silent"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write();
       EXPECT_EQ(t.status(), "No transport device");
     }},
    {"fault_values_not_kept",
     [](GoldenWire& t) {
       t.start_tablo("COM3", {"--keep-values"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write();
       EXPECT_EQ(t.status(), "Data error");
     }},
    {"fault_permission_denied",
     [](GoldenWire& t) {
       t.start_tablo("COM3");
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       std::filesystem::permissions(t.tablos.front().slave_path(), std::filesystem::perms::none);
       const tablo::testing::WithoutPermissionOverride as_a_user;
       t.write();
       EXPECT_EQ(t.status(), "No transport device");
     }},
    {"fault_port_held_by_another_program",
     [](GoldenWire& t) {
       t.start_tablo("COM3");
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       const int holder =
           ::open(t.tablos.front().slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
       ASSERT_GE(holder, 0);
       ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
       t.write();
       ::close(holder);
       EXPECT_EQ(t.status(), "No transport device");
     }},
    {"fault_damaged_data_file",
     [](GoldenWire& t) {
       write_file(t.dir.path() / app::MainWindow::kDataFileName,
                  "1.11\r\n\x7f"
                  "ELF\x02\r\n");
       write_file(t.dir.path() / app::MainWindow::kSettingsFileName,
                  std::string(kSettings) + "Send_If_Changed=1\r\n");
       t.start_tablo("COM3");
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.main().load_data_file();
       EXPECT_EQ(t.status(), "Damaged line 2 in Tablo_data.tbl");
       t.write();  // refused while the row is damaged
       EXPECT_EQ(t.status(), "Row 2: damaged line, type its price");
     }},
};

INSTANTIATE_TEST_SUITE_P(, GoldenWire, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tablo
