// The data file under a program killed in the middle of its saves: whenever it dies, the file is
// one whole save, the last one or an earlier one, never a part of one.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "link/value_slots.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "tests/upload/data_file_writer_values.h"

extern char** environ;

namespace tablo::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRuns = 40;
constexpr auto kPollStep = 1ms;

// data_file_writer saving in a folder until it is killed.
class WriterProcess {
 public:
  WriterProcess(const std::filesystem::path& folder, std::uint32_t run) {
    std::vector<std::string> arguments = {TABLO_DATA_FILE_WRITER_PATH, folder.string(),
                                          std::to_string(run)};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int error = posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
      throw std::runtime_error("cannot start data_file_writer");
  }
  ~WriterProcess() { kill_now(); }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  // True while it runs; a writer that ended by itself has failed.
  bool running() {
    if (pid_ == 0)
      return false;
    if (waitpid(pid_, &status_, WNOHANG) == 0)
      return true;
    pid_ = 0;  // reaped: its id may be reused
    return false;
  }

  // SIGKILL and wait; the wait status.
  int kill_now() {
    if (pid_ != 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      pid_ = 0;
    }
    return status_;
  }

 private:
  pid_t pid_ = 0;
  int status_ = -1;
};

std::string printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

// The run of a whole save, or a failure that says what is wrong with the file.
::testing::AssertionResult is_whole_save(const std::string& contents, std::uint32_t& run) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < contents.size();) {
    const std::size_t end = contents.find("\r\n", start);
    if (end == std::string::npos)
      return ::testing::AssertionFailure()
             << "a line without CR LF in \"" << printable(contents) << "\"";
    lines.push_back(contents.substr(start, end - start));
    start = end + 2;
  }
  if (lines.size() != kWrittenSlots)
    return ::testing::AssertionFailure()
           << lines.size() << " lines in \"" << printable(contents) << "\"";
  for (const std::string& line : lines) {
    // A value the program would load unchanged with as many digits as it has.
    const auto digits = static_cast<int>(line.size() - std::count(line.begin(), line.end(), '.'));
    if (digits < 1 || digits > link::kMaxDigits || link::format_value(line, digits) != line)
      return ::testing::AssertionFailure()
             << "not a value: \"" << line << "\" in \"" << printable(contents) << "\"";
  }
  run = static_cast<std::uint32_t>(std::stoul(lines[0]));
  const auto round = static_cast<std::uint32_t>(std::stoul(lines[1]));
  if (contents != written_file(run, round))
    return ::testing::AssertionFailure() << "not the save of run " << run << " round " << round
                                         << ": \"" << printable(contents) << "\"";
  return ::testing::AssertionSuccess();
}

std::size_t leftover_temporary_files(const std::filesystem::path& folder) {
  const std::string prefix = std::string(".") + app::MainWindow::kDataFileName + ".";
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix))
      ++count;
  }
  return count;
}

TEST(DataFileKillTest, AKilledSaveLeavesOneWholeSaveBehind) {
  ProgramDir dir;
  const std::filesystem::path data_file = dir.path() / app::MainWindow::kDataFileName;
  write_file(data_file, written_file(0, 0));

  for (std::uint32_t run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    WriterProcess writer(dir.path(), run);
    // Kill only once this run has saved, so that every kill lands in the save loop, not in the
    // start-up. Readers meanwhile see whole saves too.
    for (std::uint32_t seen_run = 0; seen_run != run;) {
      ASSERT_TRUE(is_whole_save(read_file(data_file), seen_run)) << "read while saving";
      ASSERT_TRUE(writer.running()) << "the writer ended by itself";
      std::this_thread::sleep_for(kPollStep);
    }
    // From at once to several saves later, at a different point of a save each time.
    const auto delay = std::chrono::microseconds((run * 7919) % 12000);
    std::this_thread::sleep_for(delay);
    const int status = writer.kill_now();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself, status " << status;

    std::uint32_t saved_run = 0;
    ASSERT_TRUE(is_whole_save(read_file(data_file), saved_run)) << "after the kill";
    EXPECT_EQ(saved_run, run);
  }

  // A save killed between creating its temporary file and renaming it leaves that file; the next
  // saves do not collect it. Reported, not failed.
  const std::size_t leftovers = leftover_temporary_files(dir.path());
  RecordProperty("leftover_temporary_files", static_cast<int>(leftovers));
  std::printf("leftover temporary files after %u kills: %zu\n", kRuns, leftovers);
}

}  // namespace
}  // namespace tablo::testing
