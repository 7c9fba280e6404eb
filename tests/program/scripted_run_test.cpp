// The real program run by a script: --send and --read without a display, against the virtual
// tablo on a pseudo-terminal, judged by their exit codes, their output and the lines on the wire.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/posix/posix_serial_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

// Declared here so that run_program can build the child's environment from the test's own,
// filtered.
extern char** environ;

namespace tablo {
namespace {

using tablo::testing::read_file;
using tablo::testing::write_file;

// Upper bound on one run of the program; past it the child is killed with SIGKILL, reaped, and the
// test is marked failed.
constexpr auto kRunLimit = std::chrono::seconds(60);
// One value per board slot, ten in all; the fixture writes them as the default data file and
// several tests compare the wire and the history against them.
const char* const kValues[] = {"1.23", "2.34", "3.45", "4.56", "5.67",
                               "6.78", "7.89", "8.91", "9.12", "1.11"};

// What run_program collects from one finished run: the exit code (or 128 plus the signal number),
// and the whole of standard output and standard error as read back from their files.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Ends every value with CRLF, the last one included; for example {"1.23", "2.34"} gives
// "1.23\r\n2.34\r\n", and an empty list gives an empty string.
std::string data_lines(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values)
    text += value + "\r\n";
  return text;
}

// Runs the program with no display in its environment; `uid` other than -1 runs it as that user.
Outcome run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& output_dir,
                    const std::vector<std::string>& extra_env, uid_t uid = static_cast<uid_t>(-1)) {
  std::vector<std::string> environment;
  // Display variables are dropped so the program cannot open a window; any variable that extra_env
  // also names is dropped here and appended afterwards, so the extra value replaces the inherited
  // one.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") ||
        text.starts_with("QT_QPA_PLATFORM="))
      continue;
    bool replaced = false;
    for (const std::string& extra : extra_env)
      replaced = replaced || text.starts_with(extra.substr(0, extra.find('=') + 1));
    if (!replaced)
      environment.emplace_back(text);
  }
  environment.insert(environment.end(), extra_env.begin(), extra_env.end());
  // argv[0] is the full program path, used both as the process name and as the path handed to
  // execve.
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The char pointers point into argv_text and environment, which are not resized after this, so
  // they stay valid until execve.
  for (std::string& text : argv_text)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& text : environment)
    envp.push_back(text.data());
  envp.push_back(nullptr);

  const std::filesystem::path out = output_dir / "stdout.txt";
  const std::filesystem::path err = output_dir / "stderr.txt";
  // The child sends its standard output and standard error into files in output_dir, truncating
  // them; 126 means setup failed, 127 means execve returned.
  const pid_t pid = fork();
  if (pid == 0) {
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
      _exit(126);
    // setgid comes before setuid because once root has given up its user id it may no longer
    // change its group; the group id reused is the same number as the user id.
    if (uid != static_cast<uid_t>(-1) && (setgid(uid) != 0 || setuid(uid) != 0))
      _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  Outcome run;
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  int status = 0;
  // Polls with WNOHANG every 10 ms so that a hung program is noticed at the deadline instead of
  // blocking the test forever.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A run killed by a signal is reported shell-style: SIGKILL (9) gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The files are read only after the child has been reaped, so they hold all it wrote.
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

// python3's own parser judges the JSON.
bool parses_as_json(const std::string& text, const std::filesystem::path& scratch) {
  // The text goes through a scratch file into python3's standard input; std::system returns 0 only
  // when json.load succeeded and python3 exited cleanly.
  const std::filesystem::path file = scratch / "result.json";
  write_file(file, text);
  const std::string command =
      "python3 -c 'import json,sys; json.load(sys.stdin)' < '" + file.string() + "'";
  return std::system(command.c_str()) == 0;
}

// The value of "name=value" in the output of --read.
std::optional<std::string> field(const std::string& output, const std::string& name) {
  // Returns the first matching line; the '=' in the prefix keeps a name from matching a longer
  // name that starts with it.
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(name + "="))
      return line.substr(name.size() + 1);
  }
  return std::nullopt;
}

// Each test gets a fresh ProgramDir holding a copy of the built program, a ports folder and the
// default data file of kValues; every run uses that folder as its working place for output files.
class ScriptedRun : public ::testing::Test {
 protected:
  ScriptedRun() {
    std::filesystem::copy_file(TABLO_UPLOADER_PATH, program());
    std::filesystem::create_directories(dir.ports());
    write_file(data_file(), data_lines({std::begin(kValues), std::end(kValues)}));
  }

  std::filesystem::path program() const { return dir.path() / "tablo-uploader"; }
  std::filesystem::path data_file() const { return dir.path() / "Tablo_data.tbl"; }
  std::filesystem::path wire_log() const { return dir.path() / "wire.log"; }

  // The caller's options come first; the appended ones put the virtual tablo on ports/COM3 and log
  // every line to wire.log. emplace replaces any tablo already running.
  void start_tablo(std::vector<std::string> options = {}) {
    options.insert(options.end(),
                   {"--link", (dir.ports() / "COM3").string(), "--log", wire_log().string()});
    tablo.emplace(std::move(options));
  }

  Outcome run(const std::vector<std::string>& arguments) {
    // Each run passes the current ASAN_OPTIONS explicitly, so the child gets that value even if it
    // is empty.
    return run_program(program(), arguments, dir.path(), {without_leak_check_of_children()});
  }

  // What the program sent, in order; the tablo is stopped first so that its log is complete.
  std::vector<std::string> host_lines() {
    // Stopping the tablo also means later runs in the same test find no tablo unless start_tablo
    // is called again.
    if (tablo)
      tablo->stop();
    std::vector<std::string> lines;
    std::istringstream in(read_file(wire_log()));
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("< "))
        lines.push_back(line.substr(2, line.find(';') - 2));
    }
    return lines;
  }

  // Reduces each line to its command name, up to and including the first '='; for example
  // "SEND=1.2300,..." gives "SEND=", and a line without '=' gives an empty string (npos + 1 wraps
  // to 0).
  static std::vector<std::string> commands(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines)
      names.push_back(line.substr(0, line.find('=') + 1));
    return names;
  }

  static std::string without_leak_check_of_children() {
    const char* const options = std::getenv("ASAN_OPTIONS");
    // An unset variable yields "ASAN_OPTIONS=" with an empty value.
    return "ASAN_OPTIONS=" + std::string(options ? options : "");
  }

  tablo::testing::ProgramDir dir;
  // Empty until start_tablo or a test emplaces one; host_lines stops it when present.
  std::optional<tablo::testing::SimProcess> tablo;
};

// ---- Every exit code ----

struct ExitRow {
  const char* name;
  std::vector<std::string> arguments;
  // An engaged but empty vector starts a tablo with only the default link and log options.
  std::optional<std::vector<std::string>> tablo;  // no tablo at all when empty
  // DamageLine4 replaces the fourth value with "4.5x"; Remove deletes the data file before the
  // run.
  enum class FileChange { None, DamageLine4, Remove } file_change = FileChange::None;
  int exit_code;
  const char* says;  // on standard error
};

// Lets gtest print a row by its name alone in failure messages.
void PrintTo(const ExitRow& row, std::ostream* out) {
  *out << row.name;
}

class ExitCodes : public ScriptedRun, public ::testing::WithParamInterface<ExitRow> {};

TEST_P(ExitCodes, TheOutcomeDecidesTheCodeAndNothingIsWrittenOnAFailure) {
  const ExitRow& row = GetParam();
  if (row.tablo)
    start_tablo(*row.tablo);
  if (row.file_change == ExitRow::FileChange::DamageLine4) {
    std::vector<std::string> values(std::begin(kValues), std::end(kValues));
    values[3] = "4.5x";
    write_file(data_file(), data_lines(values));
  } else if (row.file_change == ExitRow::FileChange::Remove) {
    std::filesystem::remove(data_file());
  }
  // Taken after the file change, so the later comparison checks that the run itself altered
  // nothing.
  const std::string data_before = read_file(data_file());

  const Outcome result = run(row.arguments);
  EXPECT_EQ(result.exit_code, row.exit_code) << result.out << result.err;
  // The "read" row expects "", which find always reports at position 0.
  EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
  // Quiet: a failure is one line, and so at most is a success.
  EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;

  if (row.tablo) {
    const std::vector<std::string> sent = commands(host_lines());
    // An upload is any SEND= frame in the tablo's log, whatever its content.
    const bool upload = std::find(sent.begin(), sent.end(), "SEND=") != sent.end();
    // Only an upload that reached the tablo's answer may have gone out at all.
    if (row.arguments.front() == "--read" || row.exit_code == 2 || row.exit_code == 3) {
      EXPECT_FALSE(upload);
    }
  }
  // The operator's data file stays as it was, unless a verified upload wrote it.
  if (row.exit_code != 0 || row.arguments.front() == "--read") {
    EXPECT_EQ(read_file(data_file()), data_before);
  }
}

// Across these rows: 0 success, 2 bad arguments or data file, 3 no reachable tablo, 4 no valid
// answer, 5 the tablo answered but the values did not stay.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExitCodes,
    ::testing::Values(
        ExitRow{"written and verified", {"--send"}, std::vector<std::string>{}, {}, 0, "Sent OK"},
        ExitRow{"read", {"--read"}, std::vector<std::string>{}, {}, 0, ""},
        ExitRow{"a line that is no number",
                {"--send"},
                std::vector<std::string>{},
                ExitRow::FileChange::DamageLine4,
                2,
                "line 4"},
        ExitRow{"no data file",
                {"--send"},
                std::vector<std::string>{},
                ExitRow::FileChange::Remove,
                2,
                "no data file"},
        ExitRow{"both modes", {"--send", "--read"}, std::nullopt, {}, 2, "exclude"},
        ExitRow{"no tablo anywhere", {"--send"}, std::nullopt, {}, 3, "no tablo found"},
        ExitRow{"the named port has no tablo",
                {"--send", "--port", "COM3"},
                std::vector<std::string>{"--silent"},
                {},
                3,
                "No tablo answered on COM3"},
        ExitRow{"the named port does not exist",
                {"--read", "--port", "/nonexistent/tty"},
                std::nullopt,
                {},
                3,
                "/nonexistent/tty"},
        ExitRow{"no answer to the upload",
                {"--send"},
                std::vector<std::string>{"--reply", "SEND=:"},
                {},
                4,
                "Connection error"},
        ExitRow{"a bad checksum",
                {"--read"},
                std::vector<std::string>{"--corrupt-checksum"},
                {},
                4,
                "Connection error"},
        ExitRow{"ERROR to the read",
                {"--send"},
                std::vector<std::string>{"--reply", "READ=:ERROR"},
                {},
                5,
                "Data error"},
        ExitRow{"values not kept",
                {"--send"},
                std::vector<std::string>{"--keep-values"},
                {},
                5,
                "Data error"}));

// ---- The upload on the wire ----

TEST_F(ScriptedRun, SendWritesTheDataFileAndLeavesTheControllerSettingsAsTheTabloHasThem) {
  start_tablo();
  // The read's output carries one name=value line per controller setting, which the SETS check
  // below rebuilds from.
  const Outcome before = run({"--read"});
  ASSERT_EQ(before.exit_code, 0) << before.err;
  EXPECT_EQ(before.err, "");

  const Outcome sent = run({"--send", "--json"});
  ASSERT_EQ(sent.exit_code, 0) << sent.out << sent.err;
  EXPECT_TRUE(parses_as_json(sent.out, dir.path())) << sent.out;
  EXPECT_NE(sent.out.find("\"ok\":true"), std::string::npos) << sent.out;
  EXPECT_NE(sent.out.find("\"status\":\"Sent OK\""), std::string::npos) << sent.out;
  // The board's text in every array; an unchecked slot (9 and 10 by default) sent nothing of its
  // own.
  EXPECT_NE(sent.out.find("\"sent\":[\"1.23\",\"2.34\",\"3.45\",\"4.56\",\"5.67\",\"6.78\","
                          "\"7.89\",\"8.91\",null,null]"),
            std::string::npos)
      << sent.out;
  EXPECT_NE(sent.out.find("\"values\":[\"1.23\",\"2.34\""), std::string::npos) << sent.out;

  const std::vector<std::string> lines = host_lines();
  // The first read, then the upload: one discovery, a read, the values, the settings, the check.
  EXPECT_EQ(commands(lines), (std::vector<std::string>{
                                 "WHO=", "READ=", "WHO=", "READ=", "SEND=", "SETS=", "READ="}));
  ASSERT_EQ(lines.size(), 7u);
  // Each value is padded to five characters, so "1.23" becomes "1.2300", and the two unchecked
  // slots go out as "00000".
  EXPECT_EQ(lines[4], "SEND=1.2300,2.3400,3.4500,4.5600,5.6700,6.7800,7.8900,8.9100,00000,00000,");
  // The settings frame carries what the tablo held, not the configuration's defaults.
  std::string expected_settings = "SETS=";
  // The names are listed in the order the SETS frame carries them, each value followed by a comma;
  // starts_with leaves anything after the thirteenth field unchecked.
  for (const char* name :
       {"brightness_mode", "back_light_mode", "flash", "morning_minutes", "evening_minutes",
        "morning_correction", "evening_correction", "morning_brightness", "evening_brightness",
        "off_minutes", "on_minutes", "off_correction", "on_correction"}) {
    const std::optional<std::string> value = field(before.out, name);
    ASSERT_TRUE(value) << name << " missing in\n" << before.out;
    expected_settings += *value + ",";
  }
  EXPECT_TRUE(lines[5].starts_with(expected_settings)) << lines[5] << "\n" << expected_settings;
}

// ---- A price file is read as numbers ----

TEST_F(ScriptedRun, APriceFilesNumbersReachTheWireAsTheNumbersTheyAre) {
  // This first send puts kValues on the tablo, so the empty sixth line of the price file keeps
  // 6.78.
  start_tablo();
  // What the tablo holds before: the data file's values.
  ASSERT_EQ(run({"--send"}).exit_code, 0);

  // Blanks, leading zeros, a bare point, an empty line (the tablo's price stays) and two lines
  // missing (slots 9 and 10, unchecked, go out as zeros).
  const std::filesystem::path file = dir.path() / "prices.tbl";
  // Traced slot by slot: " 2 " gives 2.0000, ".5" gives 0.5000, "12.5" gives 12.500, "123" gives
  // 12300, "2.590" gives 2.5900, "" keeps 6.7800, "02.50" gives 2.5000 and "2." gives 2.0000.
  write_file(file, " 2 \r\n.5\n12.5\n123\n2.590\n\n02.50\n2.\n");
  const Outcome sent = run({"--send", file.string()});
  ASSERT_EQ(sent.exit_code, 0) << sent.err;
  EXPECT_EQ(sent.out, "");
  EXPECT_EQ(sent.err, "tablo-uploader: Sent OK on COM3\n");

  // Four digits for a board that has them.
  write_file(file, "2.599\n1234\n");
  // Only slots 1 and 2 change: "2.599" becomes 2.5990 and "1234" becomes 12340; slots 3 to 8
  // repeat what the board held after the previous upload.
  const Outcome four = run({"--send", file.string(), "--digits", "4", "--json"});
  ASSERT_EQ(four.exit_code, 0) << four.out << four.err;
  EXPECT_NE(four.out.find("\"sent\":[\"2.599\",\"1234\",\"12.50\""), std::string::npos) << four.out;

  std::vector<std::string> uploads;
  for (const std::string& line : host_lines()) {
    if (line.starts_with("SEND="))
      uploads.push_back(line);
  }
  // One SEND= frame each from the setup send, the first price file and the four-digit file.
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(uploads[1], "SEND=2.0000,0.5000,12.500,12300,2.5900,6.7800,2.5000,2.0000,00000,00000,");
  EXPECT_EQ(uploads[2], "SEND=2.5990,12340,12.500,12300,2.5900,6.7800,2.5000,2.0000,00000,00000,");
}

TEST_F(ScriptedRun, AFileTheBoardCannotShowSendsNothingAndNamesEveryBadLine) {
  start_tablo();
  const std::string data_before = read_file(data_file());
  // A line with escape sequences and NUL bytes must not reach the terminal as it is.
  const std::filesystem::path file = dir.path() / "prices.tbl";
  // The fifth line holds control bytes and two NUL bytes; sizeof - 1 drops only the array's final
  // NUL, and the length-taking string constructor keeps the embedded ones.
  constexpr char kLines[] = "2.599\n1.5\n1234\n-2\n\x1b]0;owned\x07\x1b[2J\0\0x\n";
  write_file(file, std::string(kLines, sizeof kLines - 1));
  const std::string shown = file.string();

  const Outcome refused = run({"--send", shown});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.out, "");
  // Every bad line gets its own message, control bytes appear as \xNN escapes, and only the last
  // message adds "; nothing was sent"; 2.599 and 1234 fail only because the default board shows 3
  // digits.
  EXPECT_EQ(refused.err,
            "tablo-uploader: " + shown +
                " line 1: \"2.599\" needs 4 digits; the board shows 3 (use --digits 4)\n"
                "tablo-uploader: " +
                shown +
                " line 3: \"1234\" needs 4 digits; the board shows 3 (use --digits 4)\n"
                "tablo-uploader: " +
                shown +
                " line 4: \"-2\" is not a number (digits with at most one point)\n"
                "tablo-uploader: " +
                shown +
                " line 5: \"\\x1b]0;owned\\x07\\x1b[2J\\x00\\x00x\" is not a number (digits "
                "with at most one point); nothing was sent\n");

  const Outcome as_json = run({"--send", shown, "--json"});
  EXPECT_EQ(as_json.exit_code, 2);
  EXPECT_TRUE(parses_as_json(as_json.out, dir.path())) << as_json.out;
  EXPECT_NE(as_json.out.find("\"status\":\"File error\""), std::string::npos) << as_json.out;
  // The raw escape byte must not appear in the JSON either.
  EXPECT_EQ(as_json.out.find('\x1b'), std::string::npos);

  // The log holds no host line at all, so the file was refused before the port was used.
  EXPECT_TRUE(host_lines().empty());
  EXPECT_EQ(read_file(data_file()), data_before);
}

TEST_F(ScriptedRun, WhatIsNoPriceFileIsRefusedBeforeItIsRead) {
  start_tablo();
  const std::filesystem::path big = dir.path() / "big.tbl";
  // 65537 bytes, one past 64 KiB.
  write_file(big, std::string(64 * 1024 + 1, '1'));
  const std::filesystem::path eleven = dir.path() / "eleven.tbl";
  write_file(eleven, "1\n2\n3\n4\n5\n6\n7\n8\n9\n1\n2\n\n");
  const std::filesystem::path blank_end = dir.path() / "blank_end.tbl";
  // Ten prices followed by an empty line and a line of blanks, which must be accepted.
  write_file(blank_end, "1\n2\n3\n4\n5\n6\n7\n8\n9\n1\n\n  \n");
  struct Row {
    std::string file;
    int exit_code;
    std::string says;
  };
  const Row rows[] = {
      {"/dev/zero", 2, "/dev/zero: not a regular file; nothing was sent"},
      {dir.path().string(), 2, ": a folder, not a price file"},
      {big.string(), 2, "big.tbl: larger than 64 KiB"},
      {(dir.path() / "none.tbl").string(), 2, "none.tbl: No such file or directory"},
      {eleven.string(), 2, "eleven.tbl line 11: \"2\" is past the ten prices of the board"},
      // Blank lines after the tenth are no prices.
      {blank_end.string(), 0, "Sent OK"},
  };
  for (const Row& row : rows) {
    const Outcome result = run({"--send", row.file});
    EXPECT_EQ(result.exit_code, row.exit_code) << row.file << result.err;
    EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
    // Refusal and success alike write exactly one line to standard error.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  std::vector<std::string> uploads;
  for (const std::string& line : host_lines()) {
    if (line.starts_with("SEND="))
      uploads.push_back(line);
  }
  // Only the blank_end row may have uploaded.
  EXPECT_EQ(uploads.size(), 1u);
}

// ---- A command line that speaks Linux ----

TEST_F(ScriptedRun, FailuresAreOneLineAndJsonAlwaysCarriesAStatus) {
  // With --keep-values the tablo does not keep new values, so the verifying read fails and the run
  // ends with 5.
  start_tablo({"--keep-values"});
  const Outcome kept = run({"--send"});
  EXPECT_EQ(kept.exit_code, 5);
  EXPECT_EQ(kept.err,
            "tablo-uploader: the prices were not written and verified on COM3 (Data error)\n");

  // Told all the window would have shown, a write that did not stay is never "Sent OK".
  const Outcome told = run({"--send", "--verbose"});
  EXPECT_EQ(told.exit_code, 5);
  EXPECT_NE(told.err.find("tablo-uploader: Data error\n"), std::string::npos) << told.err;
  EXPECT_EQ(told.err.find("Sent OK"), std::string::npos) << told.err;

  // No tablo needs to answer here: the named device is absent, so the run stops at opening it.
  const Outcome no_port = run({"--read", "--port", "/nonexistent/tty"});
  EXPECT_EQ(no_port.exit_code, 3);
  EXPECT_EQ(
      no_port.err,
      "tablo-uploader: /nonexistent/tty: the device does not exist; check that the adapter is "
      "plugged in\n");

  struct Row {
    std::vector<std::string> arguments;
    int exit_code;
    std::string status;
  };
  // Each row checks that --json prints a parseable object with a status even on failure; no link
  // named COM9 exists in ports, and /dev/null is not a folder, so /dev/null/x cannot be opened.
  const Row rows[] = {
      {{"--read", "--json", "--port", "COM9"}, 3, "No transport device"},
      {{"--send", "/dev/null/x", "--json"}, 2, "File error"},
      {{"--send", "--json", "--digits", "9"}, 2, "Usage error"},
      {{"--json", "bogus"}, 2, "Usage error"},
  };
  for (const Row& row : rows) {
    const Outcome result = run(row.arguments);
    EXPECT_EQ(result.exit_code, row.exit_code) << result.err;
    EXPECT_TRUE(parses_as_json(result.out, dir.path())) << result.out;
    EXPECT_NE(result.out.find("\"status\":\"" + row.status + "\""), std::string::npos)
        << result.out;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST_F(ScriptedRun, VersionWrongWordsAndAMissingDisplayEndAtOnce) {
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "tablo-uploader " TABLO_VERSION "\n");
  EXPECT_EQ(version.err, "");

  // A leading '-' selects "unknown option", anything else "unexpected argument".
  for (const char* word : {"-x", "-V", "bogus"}) {
    const Outcome wrong = run({word});
    EXPECT_EQ(wrong.exit_code, 2) << word;
    EXPECT_EQ(wrong.err, std::string("tablo-uploader: ") +
                             (word[0] == '-' ? "unknown option " : "unexpected argument ") + word +
                             "; see --help\n");
  }
  // The environment of these runs has no display.
  const Outcome window = run({});
  EXPECT_EQ(window.exit_code, 2);
  EXPECT_EQ(window.err,
            "tablo-uploader: cannot open the window: no display (DISPLAY and WAYLAND_DISPLAY are "
            "not set); --send, --read and --list-ports run without one\n");
}

TEST_F(ScriptedRun, ListPortsNamesEachPortItsDeviceAndWhetherATabloAnswers) {
  // A virtual tablo at COM5, a line where nothing answers at COM3, a name pinned to nothing at
  // COM4.
  tablo.emplace(std::vector<std::string>{"--link", (dir.ports() / "COM5").string()});
  // A second simulator, held locally, that never answers; the fixture's tablo member runs the one
  // at COM5.
  const tablo::testing::SimProcess silent({"--link", (dir.ports() / "COM3").string(), "--silent"});
  dir.pin("COM4", "/nonexistent/ttyX");
  // read_symlink gives the device each port name links to, which the listing must print.
  const std::string com3 = std::filesystem::read_symlink(dir.ports() / "COM3").string();
  const std::string com5 = std::filesystem::read_symlink(dir.ports() / "COM5").string();
  const std::string missing =
      "COM4\t/nonexistent/ttyX (ports/COM4)\tthe device does not exist; check that the adapter "
      "is plugged in\n";

  const Outcome listed = run({"--list-ports"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  // Ports are expected in name order COM3, COM4, COM5; starts_with leaves any further lines
  // unchecked.
  EXPECT_TRUE(listed.out.starts_with("COM3\t" + com3 + " (ports/COM3)\topens\n" + missing +
                                     "COM5\t" + com5 + " (ports/COM5)\topens\n"))
      << listed.out;

  // --probe adds, after "opens", whether a tablo answered on that port.
  const Outcome probed = run({"--list-ports", "--probe"});
  EXPECT_EQ(probed.exit_code, 0) << probed.err;
  EXPECT_TRUE(probed.out.starts_with("COM3\t" + com3 + " (ports/COM3)\topens; no tablo answers\n" +
                                     missing + "COM5\t" + com5 +
                                     " (ports/COM5)\topens; a tablo answers: Roror Eviro"))
      << probed.out;

  const Outcome as_json = run({"--list-ports", "--json"});
  EXPECT_TRUE(parses_as_json(as_json.out, dir.path())) << as_json.out;
  EXPECT_NE(as_json.out.find("\"status\":\"Listed\""), std::string::npos) << as_json.out;
}

// ---- The history ----

TEST_F(ScriptedRun, EveryScriptedExchangeIsInTheHistoryListedAsCsvAndJson) {
  start_tablo();
  ASSERT_EQ(run({"--send"}).exit_code, 0);
  // After this no tablo answers on COM3 until the next start_tablo.
  tablo.reset();
  // A tablo that holds the data file's prices and takes no new ones.
  std::string held;
  for (const char* value : kValues)
    held += std::string(held.empty() ? "" : ",") + value;
  start_tablo({"--keep-values", "--values", held});
  const std::filesystem::path prices = dir.path() / "prices.tbl";
  write_file(prices, "3.19\n");
  // The new price 3.19 does not stay on a --keep-values tablo, so this write is a data error (5).
  ASSERT_EQ(run({"--send", prices.string()}).exit_code, 5);
  tablo.reset();
  // With no tablo left, this read records "no tablo" and exits 3.
  ASSERT_EQ(run({"--read"}).exit_code, 3);

  const Outcome csv = run({"--history", "--csv"});
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  std::vector<std::string> rows;
  std::istringstream in(csv.out);
  for (std::string line; std::getline(in, line);)
    rows.push_back(line);
  // A header plus five exchanges: read and write of the first send, read and write of the refused
  // send, and the failed read.
  ASSERT_EQ(rows.size(), 6u) << csv.out;
  EXPECT_TRUE(rows[0].starts_with("time,action,outcome,port,sent_1,")) << rows[0];
  // The --send reads first, then writes; the second write's prices were not kept.
  const char* const starts[] = {"read,verified,COM3,,,", "write,verified,COM3,1.23,2.34,",
                                "read,verified,COM3,,,", "write,data error,COM3,3.19,2.34,",
                                "read,no tablo,,,,"};
  for (std::size_t i = 0; i < std::size(starts); ++i) {
    const std::string& row = rows[i + 1];
    // Skips the time column and compares the start of the rest, since the time differs on each
    // run.
    EXPECT_EQ(row.substr(row.find(',') + 1, std::string(starts[i]).size()), starts[i]) << row;
  }
  // What the refused write found on the board: the prices it held.
  EXPECT_TRUE(rows[4].ends_with(",1.23,2.34,3.45,4.56,5.67,6.78,7.89,8.91,9.12,1.11")) << rows[4];

  const Outcome json = run({"--history", "--json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_TRUE(parses_as_json(json.out, dir.path())) << json.out;
  EXPECT_NE(json.out.find("\"outcome\":\"data error\""), std::string::npos) << json.out;

  // From tomorrow on there is nothing yet; a day that does not exist is refused.
  const auto tomorrow = std::chrono::system_clock::now() + std::chrono::hours(48);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(tomorrow);
  char day[16];
  // "%Y-%m-%d" needs 10 characters plus the NUL, well within 16.
  std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&seconds));
  const Outcome later = run({"--history", "--json", "--since", day});
  EXPECT_EQ(later.exit_code, 0);
  EXPECT_EQ(later.out, "[]\n");
  // Month 13 does not exist, so the date is refused as a usage error.
  EXPECT_EQ(run({"--history", "--since", "2026-13-01"}).exit_code, 2);
}

TEST_F(ScriptedRun, AHistoryThatCannotBeKeptIsOneLineAndTheSendStillSucceeds) {
  start_tablo();
  // A folder where the history database would go, so neither exchange can be recorded.
  std::filesystem::create_directory(dir.path() / "Tablo_history.sqlite");
  const Outcome sent = run({"--send"});
  EXPECT_EQ(sent.exit_code, 0) << sent.err;
  EXPECT_NE(sent.err.find("tablo-uploader: Sent OK on COM3\n"), std::string::npos) << sent.err;
  // Said once, though the read and the write both failed to be kept.
  const std::string said = "tablo-uploader: History not saved: ";
  const std::size_t at = sent.err.find(said);
  ASSERT_NE(at, std::string::npos) << sent.err;
  EXPECT_EQ(sent.err.find(said, at + 1), std::string::npos) << sent.err;
  // Exactly two lines: the success and one history notice.
  EXPECT_EQ(std::count(sent.err.begin(), sent.err.end(), '\n'), 2) << sent.err;
  // Listing it is a file that cannot be used.
  EXPECT_EQ(run({"--history"}).exit_code, 2);
}

TEST_F(ScriptedRun, ReadPrintsTheTenValuesAndTheControllerAsJson) {
  start_tablo();
  const Outcome result = run({"--read", "--json", "--port", "COM3"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(parses_as_json(result.out, dir.path())) << result.out;
  EXPECT_NE(result.out.find("\"port\":\"COM3\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"morning_minutes\":"), std::string::npos) << result.out;
  // Only the named port was probed, once.
  EXPECT_EQ(commands(host_lines()), (std::vector<std::string>{"WHO=", "READ="}));
}

TEST_F(ScriptedRun, APortHeldByAnotherProgramIsReportedAndNothingIsWritten) {
  start_tablo();
  // The test process itself opens COM3 through the same port class, at 9600 baud without parity,
  // and keeps it open during both runs.
  link::PosixSerialPorts holder(dir.path());
  const link::PortHandle held = holder.open("COM3", 9600, link::Parity::None);
  ASSERT_TRUE(link::is_open(held));
  // Both the named port and discovery must report the port as in use.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--send", "--port", "COM3"}, std::vector<std::string>{"--send"}}) {
    const Outcome result = run(arguments);
    EXPECT_EQ(result.exit_code, 3) << arguments.size() << result.err;
    EXPECT_NE(result.err.find("in use"), std::string::npos) << result.err;
  }
  holder.close(held);
  // Neither run put a line on the wire.
  EXPECT_TRUE(host_lines().empty());
}

// ---- Where the files are kept ----

TEST_F(ScriptedRun, TheProgramFolderIsTheChosenOneAndPortsAreFoundThere) {
  start_tablo();
  // --dir: created when missing; its ports/ folder is the one used.
  const std::filesystem::path chosen = dir.path() / "chosen" / "here";
  std::filesystem::create_directories(chosen / "ports");
  // The link moves to the chosen folder, so the read can succeed only if --dir's ports folder is
  // the one used.
  std::filesystem::copy_symlink(dir.ports() / "COM3", chosen / "ports" / "COM3");
  std::filesystem::remove(dir.ports() / "COM3");
  const Outcome with_dir = run({"--read", "--dir", chosen.string()});
  EXPECT_EQ(with_dir.exit_code, 0) << with_dir.err;
  EXPECT_TRUE(std::filesystem::exists(chosen / "Universal_tablo.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Universal_tablo.ini"));

  // A --dir that cannot be made.
  const Outcome bad_dir = run({"--read", "--dir", (data_file() / "sub").string()});
  EXPECT_EQ(bad_dir.exit_code, 2);
  EXPECT_NE(bad_dir.err.find("cannot create the program folder"), std::string::npos) << bad_dir.err;
}

TEST_F(ScriptedRun, AnInstalledProgramKeepsItsFilesInTheUsersDataFolder) {
  // Root writes any folder whatever its mode: the program runs as another user.
  const uid_t user = getuid() == 0 ? 65534 : getuid();
  const std::filesystem::path installed = dir.path() / "bin";
  const std::filesystem::path home = dir.path() / "home";
  std::filesystem::create_directories(installed);
  std::filesystem::create_directories(home);
  std::filesystem::copy_file(program(), installed / "tablo-uploader");
  // 0755 lets the other user pass through the test folder; 0555 keeps the program from writing
  // beside itself.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(installed.c_str(), 0555), 0);
  ASSERT_EQ(chown(home.c_str(), user, user), 0);

  // An empty XDG_DATA_HOME makes the program fall back to HOME/.local/share; /none does not exist,
  // so the run exits 3 after setting up its folder.
  const Outcome result = run_program(installed / "tablo-uploader", {"--read", "--port", "/none"},
                                     home, {"HOME=" + home.string(), "XDG_DATA_HOME="},
                                     getuid() == 0 ? user : static_cast<uid_t>(-1));
  // Makes the folder writable again before the checks, so an early failure does not leave it
  // read-only.
  ASSERT_EQ(chmod(installed.c_str(), 0755), 0);
  EXPECT_EQ(result.exit_code, 3) << result.err;
  const std::filesystem::path data_dir = home / ".local" / "share" / "tablo-uploader";
  EXPECT_TRUE(std::filesystem::is_directory(data_dir)) << result.err;
  // A first start creates the default data file there.
  EXPECT_TRUE(std::filesystem::exists(data_dir / "Tablo_data.tbl")) << result.err;
  EXPECT_FALSE(std::filesystem::exists(installed / "Tablo_data.tbl"));
}

}  // namespace
}  // namespace tablo
