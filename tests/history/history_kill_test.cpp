// A program killed while it records: the file stays whole and keeps every entry whose record()
// had returned.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "history/history.h"
#include "tests/history/history_files.h"
#include "tests/support/program_dir.h"

// Declared here so posix_spawn hands the writer this test's own environment.
extern char** environ;

namespace tablo::history {
namespace {

using testing::query_column;

// Each round spawns a new writer on the same file, so every later round opens a file that earlier
// kills left behind.
constexpr int kKills = 8;
// Reading twenty ids before the kill means the writer has finished at least twenty records and is
// deep inside its loop when it dies.
constexpr std::size_t kIdsBeforeKill = 20;

// history_writer on the file, its standard output on a pipe.
class WriterProcess {
 public:
  explicit WriterProcess(const std::filesystem::path& file) {
    // The pipe is made close-on-exec so the child keeps only the copy that dup2 places on its
    // standard output.
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    output_ = pipe_ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    std::string program = TABLO_HISTORY_WRITER_PATH;
    std::string argument = file.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    // After the spawn, the parent closes its copy of the write end; otherwise read_line would
    // block forever after the child dies instead of seeing end of file.
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (error != 0)
      throw std::runtime_error("cannot start history_writer");
  }
  // Kills any writer still running, so an ASSERT that leaves the test early does not leave a
  // process writing the file.
  ~WriterProcess() {
    kill_now();
    ::close(output_);
  }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  // The next whole line of its output; false at its end.
  bool read_line(std::string& line) {
    // Hands out lines already in buffer_ first, then reads 256-byte chunks until a newline
    // arrives; text after the last newline is dropped when read returns 0 or fails.
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      char chunk[256];
      const ssize_t got = ::read(output_, chunk, sizeof chunk);
      if (got <= 0)
        return false;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // SIGKILL and wait; the wait status.
  int kill_now() {
    // Zeroing pid_ makes a second call return the saved status without signalling again; status_
    // stays -1 if nothing was ever waited for.
    if (pid_ != 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      pid_ = 0;
    }
    return status_;
  }

 private:
  pid_t pid_ = 0;
  int status_ = -1;
  int output_ = -1;
  std::string buffer_;
};

TEST(HistoryKill, AKilledWriterLeavesAWholeFileWithEveryRecordedEntry) {
  testing::ProgramDir dir;
  const std::filesystem::path file = dir.path() / kHistoryFileName;
  std::set<std::string> printed;
  for (int kill = 1; kill <= kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    WriterProcess writer(file);
    std::string id;
    for (std::size_t seen = 0; seen < kIdsBeforeKill; ++seen) {
      ASSERT_TRUE(writer.read_line(id)) << "the writer ended by itself";
      printed.insert(id);
    }
    // Somewhere in the middle of a record, a different place each time.
    std::this_thread::sleep_for(std::chrono::microseconds(kill * 397 % 3000));
    // The sleep above lasts kill * 397 % 3000 microseconds: 397 for the first kill, 794 for the
    // second, 176 for the eighth.
    const int status = writer.kill_now();
    // The writer exits with 1 on a failed record, so this also catches a writer that stopped by
    // itself.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    // What it printed before it died.
    while (writer.read_line(id))
      printed.insert(id);

    // The file is checked through SQLite directly, before the next writer or the Store opens it.
    EXPECT_EQ(query_column(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    const std::vector<std::string> ids = query_column(file, "SELECT id FROM entries");
    const std::set<std::string> stored(ids.begin(), ids.end());
    // printed grows across rounds, so every round checks again the ids of all earlier rounds.
    for (const std::string& printed_id : printed)
      EXPECT_TRUE(stored.contains(printed_id)) << "entry " << printed_id << " is lost";
  }
  Store store(file);
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_FALSE(store.moved_aside());
  // At least, not exactly: a record can commit before the kill while its id is never printed.
  EXPECT_GE(store.count({}), static_cast<std::int64_t>(printed.size()));
}

}  // namespace
}  // namespace tablo::history
