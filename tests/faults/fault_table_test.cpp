// Every fault the field has shown us, one row each: what the operator sees, and that nothing the
// operator typed is lost. Devices are virtual tablos on real pseudo-terminals.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/data_file.h"
#include "app/program.h"
#include "controls/testing/virtual_services.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/permissions.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"
#include "tests/upload/data_file_writer_values.h"

// Handed to posix_spawn in the "killed during a save" row so the data-file writer inherits this
// process's environment unchanged.
extern char** environ;

namespace tablo::app {
namespace {

using namespace std::chrono_literals;
using tablo::testing::read_file;
using tablo::testing::write_file;

// Ten CRLF price lines, one per product row. start_program lays them down when no data file
// exists, and the common check expects both the file and the edits to still hold them afterwards.
constexpr const char* kOperatorsFile =
    "1.11\r\n2.22\r\n3.33\r\n4.44\r\n5.55\r\n6.66\r\n7.77\r\n8.88\r\n9.99\r\n0.12\r\n";
// Bounds the event-pumping loop in start_program; past it the fatal assert fails the row instead
// of hanging.
constexpr auto kStartUpWait = 10s;

// Declared ahead so FaultRow's step function can take the fixture by reference.
class FaultTable;

// One field fault. The fault text names the row in output and, through the suite's name generator,
// in the test name.
struct FaultRow {
  const char* fault;
  // The row's own steps and what the operator sees; the common checks follow it.
  std::function<void(FaultTable&)> run;
  // Whether the row itself changes what the data file should hold.
  bool changes_data_file = false;
};

// Lets gtest print a row by its fault text; the std::function member has no printable form.
void PrintTo(const FaultRow& row, std::ostream* out) {
  *out << row.fault;
}

class FaultTable : public ::testing::TestWithParam<FaultRow> {
 public:
  // Each row gets its own program directory, and start_tablo links the virtual tablo into its
  // ports/ folder, so that folder must exist before any row runs.
  FaultTable() { std::filesystem::create_directories(dir.ports()); }

  MainWindow& main() { return program->main_window; }

  // The program as the operator starts it, on the files laid out so far.
  void start_program() {
    // A data file a row laid down first (damaged, or left by a killed writer) is kept; only a
    // missing one gets the operator's values.
    if (!std::filesystem::exists(data_file()))
      write_file(data_file(), kOperatorsFile);
    program = std::make_unique<Program>(services, ports, dir.path() / "tablo-uploader");
    // Set before show so discovery during start-up waits 500 ms per command, and set again after
    // start-up so the row's own exchanges use 500 ms whatever start-up left there.
    main().link_settings.timeout_ms = 500;
    main().show();
    const auto deadline = std::chrono::steady_clock::now() + kStartUpWait;
    // Start-up runs on the pumped event loop; the loop ends when starting_up clears or the
    // deadline passes, whichever comes first.
    while (main().starting_up && std::chrono::steady_clock::now() < deadline)
      services.process_events();
    ASSERT_FALSE(main().starting_up);
    main().link_settings.timeout_ms = 500;
  }

  // A virtual tablo at COM3, where discovery starts.
  void start_tablo(std::vector<std::string> options = {}) {
    // The row's options come first and the link last; {"--reply", "SEND=:ERROR"} becomes
    // {"--reply", "SEND=:ERROR", "--link", "<dir>/ports/COM3"}.
    options.insert(options.end(), {"--link", (dir.ports() / "COM3").string()});
    tablo.emplace(std::move(options));
  }

  // The operator presses "write" and sees the outcome.
  void write_and_expect(const std::string& status, const controls::Window* notice) {
    const controls::Window* shown = nullptr;
    // Stands in for the operator closing a modal notice: the shown window is recorded and hidden
    // so the click returns. shown stays null when nothing modal appears, which is what a nullptr
    // notice expects.
    services.on_modal = [&shown](controls::Window& window) {
      shown = &window;
      window.hide();
    };
    // Enabled by hand so the click starts a write without a read first.
    main().write_button.set_enabled(true);
    main().write_button.click();
    // Checked at once after click, so the whole exchange, notice included, has run within the
    // click call.
    EXPECT_EQ(main().status_bar.panel_text(0), status);
    EXPECT_EQ(shown, notice);
  }

  // A failed discovery shows the status, no modal notice, and exactly one error box.
  void expect_no_tablo_found() {
    write_and_expect("No transport device", nullptr);
    EXPECT_EQ(services.error_boxes, (std::vector<std::string>{"Please check transport device"}));
  }

  std::filesystem::path data_file() const { return dir.path() / MainWindow::kDataFileName; }
  std::filesystem::path ini_file() const { return dir.path() / MainWindow::kSettingsFileName; }

  std::vector<std::string> edits() {
    std::vector<std::string> texts;
    for (const app::MainWindow::PriceRow& row : main().price_rows)
      texts.push_back(row.edit.text());
    return texts;
  }

  tablo::testing::ProgramDir dir;
  tablo::testing::ProgramDir no_devices;  // only the ports/ folder names a port
  controls::testing::VirtualServices services;
  // Declared after dir and no_devices so both directories exist when the ports object is built
  // from their paths.
  link::PosixSerialPorts ports{dir.path(), no_devices.path()};
  std::optional<tablo::testing::SimProcess> tablo;
  // Declared last so the program is destroyed before the ports, services and tablo it was built
  // on.
  std::unique_ptr<Program> program;
};

TEST_P(FaultTable, TheOperatorIsToldAndNothingIsLost) {
  // The virtual services track wall-clock time, so timeouts run against a real tablo process.
  services.follow_real_time();
  const FaultRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(row.run(*this));
  // Rows that rewrite the data file themselves skip the "nothing lost" comparison; the control
  // checks below apply to every row.
  if (!row.changes_data_file) {
    EXPECT_EQ(read_file(data_file()), kOperatorsFile);
    EXPECT_EQ(edits(), (std::vector<std::string>{"1.11", "2.22", "3.33", "4.44", "5.55", "6.66",
                                                 "7.77", "8.88", "9.99", "0.12"}));
  }
  // Whatever happened, the controls that start an exchange are the operator's again.
  EXPECT_TRUE(main().read_button.enabled());
  EXPECT_FALSE(main().exchange_running());
}

const FaultRow kRows[] = {
    {"unplugged mid-transaction",
     [](FaultTable& t) {
       t.start_tablo();
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       // Runs on each pumped event. The tablo process is killed once the status reads "Sending",
       // in the middle of the write's transaction.
       t.services.on_process_events = [&t] {
         if (t.main().status_bar.panel_text(0) == "Sending" && t.tablo->pid() != 0)
           t.tablo->kill();
       };
       t.write_and_expect("Connection error", &t.program->connection_error);
     }},
    {"endless line",
     [](FaultTable& t) {
       t.start_tablo({"--endless-line"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.expect_no_tablo_found();
     }},
    {"garbage flood",
     [](FaultTable& t) {
       t.start_tablo({"--garbage"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.expect_no_tablo_found();
     }},
    {"echo of every command",
     [](FaultTable& t) {
       // Echoed commands must not spoil the exchange: the write still ends in "Sent OK".
       t.start_tablo({"--echo"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write_and_expect("Sent OK", nullptr);
     }},
    {"modem lines",
     [](FaultTable& t) {
       t.start_tablo({"--modem-lines"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.expect_no_tablo_found();
     }},
    {"ERROR storm",
     [](FaultTable& t) {
       t.start_tablo({"--reply", "SEND=:ERROR"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       // Set after start-up so the three attempts apply to the write, not to discovery.
       t.main().link_settings.attempts = 3;
       t.write_and_expect("Data error", &t.program->sending_error);
     }},
    {"bad reply checksum",
     [](FaultTable& t) {
       t.start_tablo({"--corrupt-checksum"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.write_and_expect("Connection error", &t.program->connection_error);
       // Read on its own, the tablo's values are not taken: the data file's come back.
       t.main().read_tablo();
       EXPECT_EQ(t.main().status_bar.panel_text(0), "Connection error, data loaded from file");
     }},
    {"silent device",
     [](FaultTable& t) {
       t.start_tablo({"--silent"});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       t.expect_no_tablo_found();
     }},
    {"permission denied",
     [](FaultTable& t) {
       t.start_tablo();
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       // The port loses all permissions after start-up; the override guard is held to the end of
       // the row so discovery meets the denial.
       std::filesystem::permissions(t.tablo->slave_path(), std::filesystem::perms::none);
       const tablo::testing::WithoutPermissionOverride as_a_user;
       t.expect_no_tablo_found();
     }},
    {"port held by another program",
     [](FaultTable& t) {
       t.start_tablo();
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       // Opened and locked exclusively as another program would; the lock is held across the whole
       // discovery and released after it.
       const int holder = ::open(t.tablo->slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
       ASSERT_GE(holder, 0);
       ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
       t.expect_no_tablo_found();
       ::close(holder);
     }},
    {"killed during a save",
     [](FaultTable& t) {
       constexpr std::uint32_t kRun = 4;
       std::string folder = t.dir.path().string();
       std::string run = std::to_string(kRun);
       char* argv[] = {const_cast<char*>(TABLO_DATA_FILE_WRITER_PATH), folder.data(), run.data(),
                       nullptr};
       pid_t writer = 0;
       ASSERT_EQ(posix_spawn(&writer, argv[0], nullptr, nullptr, argv, environ), 0);
       // Waits for the writer's first save, then 30 ms more, so the kill lands while it keeps
       // saving.
       while (!std::filesystem::exists(t.data_file()))
         std::this_thread::sleep_for(1ms);
       std::this_thread::sleep_for(30ms);
       ::kill(writer, SIGKILL);
       ::waitpid(writer, nullptr, 0);
       // The next start finds one whole save of the killed program.
       const std::string whole = read_file(t.data_file());
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       const DataFileLines lines = read_data_file_lines(whole);
       EXPECT_TRUE(lines.damaged.empty()) << whole;
       EXPECT_EQ(lines.lines[0], tablo::testing::five_digits(kRun));
       EXPECT_EQ(t.main().status_bar.panel_text(0), "Loaded");
       // Nothing of the killed save is left lying about.
       for (const auto& entry : std::filesystem::directory_iterator(t.dir.path()))
         EXPECT_FALSE(entry.path().filename().string().starts_with(".Tablo_data.tbl."))
             << entry.path();
     },
     true},
    {"full disk during a save",
     [](FaultTable& t) {
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       {
         // The limit lives only in this block, so the checks below write and read with no limit.
         tablo::testing::FileSizeLimit full_disk(5);
         t.services.run_guarded([&t] {
           t.main().price_rows[0].edit.operator_key('4');
           t.main().price_rows[0].edit.operator_edit("4" + t.main().price_rows[0].edit.text(), 1);
         });
       }
       EXPECT_EQ(t.services.standard_errors,
                 (std::vector<std::string>{"Unable to write to " + t.data_file().string()}));
       // The typed value stays on screen; the file keeps the last whole save.
       EXPECT_EQ(t.main().price_rows[0].edit.text(), "41.1");
       EXPECT_EQ(read_file(t.data_file()), kOperatorsFile);
       // Puts the first edit back so the common check of the edits still finds the operator's
       // values.
       t.main().price_rows[0].edit.set_text("1.11");
     }},
    {"damaged configuration file",
     [](FaultTable& t) {
       // The length argument keeps the embedded NUL, which a plain string literal would cut the
       // text at.
       const std::string damaged = std::string("\x00\xff[Settings\r\nAttempts=\x01\x02\r\n=", 24) +
                                   "\r\nTimeout_for_command=-7\r\n[Tablo]\r\nDigits=99\r\n";
       write_file(t.ini_file(), damaged);
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       // Damaged values fall back to the defaults (one attempt, three digits), and the file is
       // left byte for byte as it was.
       EXPECT_EQ(t.main().link_settings.attempts, 1);
       EXPECT_EQ(t.program->settings_dialog.digit_count.value(), 3);
       EXPECT_EQ(read_file(t.ini_file()), damaged);
     }},
    {"damaged data file",
     [](FaultTable& t) {
       // Length given so the embedded NUL stays in the file content.
       const std::string damaged = std::string(
           "\x7f"
           "ELF\x02\x01\x01\x00\r\n4\x00 5\r\n",
           14);
       write_file(t.data_file(), damaged);
       // Send_If_Changed=1 makes a load one that could send, so the empty wire log shows the
       // damaged data never went out.
       write_file(t.ini_file(), "[Settings]\r\nSend_If_Changed=1\r\n");
       const std::filesystem::path wire = t.dir.path() / "wire.log";
       t.start_tablo({"--log", wire.string()});
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       EXPECT_EQ(t.main().status_bar.panel_text(0), "Damaged line 1 in Tablo_data.tbl");
       t.main().load_data_file();  // a later load does not send it either
       EXPECT_EQ(t.main().status_bar.panel_text(0), "Damaged line 1 in Tablo_data.tbl");
       EXPECT_EQ(read_file(t.data_file()), damaged);
       // Stopped before reading the log so everything the tablo saw is in it.
       t.tablo->stop();
       EXPECT_EQ(read_file(wire), "");  // nothing went to the tablo
     },
     true},
    {"damaged schedule file",
     [](FaultTable& t) {
       const std::string damaged = "date  mo:rn  ev:en\r\nxx.yy ab:cd  12:\x01\r\n\r\n";
       write_file(t.dir.path() / "Shedule.shd", damaged);
       ASSERT_NO_FATAL_FAILURE(t.start_program());
       // Switching brightness to the schedule reads the damaged file: one standard-error line, and
       // the file is untouched.
       t.program->auto_controls.brightness_mode.set_item_index(1);  // brightness by schedule
       ASSERT_EQ(t.services.standard_errors.size(), 1u);
       EXPECT_EQ(read_file(t.dir.path() / "Shedule.shd"), damaged);
     }},
};

// gtest names allow only letters, digits and underscores, so every other character becomes '_':
// "ERROR storm" becomes "ERROR_storm".
INSTANTIATE_TEST_SUITE_P(, FaultTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.fault))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace tablo::app
