// The scripted upload as a script runs it: `tablo-uploader --send` started as a process, against
// the virtual tablo paced at 9600 baud. Its wall time, process start included, against the time
// its bytes take on the wire, and its peak memory. Prints figures, asserts nothing.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

// The child is started with execve, so its environment is built by hand from this process's own.
extern char** environ;

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kBaud = 9600;
constexpr int kBitsPerByte = 10;  // start, 8 data, stop
// An odd count, so index kRuns / 2 of a sorted vector is the true median: with 7 runs, index 3 is
// the fourth of seven.
constexpr int kRuns = 7;

// Bytes both ways so far: each logged line plus its CR LF.
std::size_t wire_bytes(const std::filesystem::path& log) {
  std::istringstream in(tablo::testing::read_file(log));
  std::size_t bytes = 0;
  for (std::string line; std::getline(in, line);) {
    // Only direction-marked lines count: the two-character prefix is dropped and CR LF added, so
    // "< READ=" (7 chars) counts 5 + 2 = 7 bytes.
    if (line.size() >= 2 && (line[0] == '<' || line[0] == '>'))
      bytes += line.size() - 2 + 2;
  }
  return bytes;
}

// Returns the child's exit code, or -1 if it did not exit normally, such as when killed by a
// signal.
int run_send(const std::filesystem::path& program) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The child gets no display settings; every other variable is passed through.
    if (!text.starts_with("DISPLAY=") && !text.starts_with("QT_QPA_PLATFORM="))
      environment.emplace_back(text);
  }
  // These pointers point into `environment`, which must stay alive until execve; execve needs the
  // null at the end.
  std::vector<char*> envp;
  for (std::string& text : environment)
    envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  std::string send = "--send";
  char* argv[] = {path.data(), send.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, output goes to /dev/null; exit code 126 means the redirect failed, and 127
    // means execve returned, i.e. the program did not start.
    if (freopen("/dev/null", "w", stdout) == nullptr ||
        freopen("/dev/null", "w", stderr) == nullptr)
      _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
  tablo::testing::ProgramDir dir;
  const std::filesystem::path program = dir.path() / "tablo-uploader";
  // The run uses a copy in the scratch directory, beside the data file written below.
  std::filesystem::copy_file(TABLO_UPLOADER_PATH, program);
  std::string data;
  // Ten slots, "1.25" to "10.25", each ending in CR LF.
  for (int slot = 1; slot <= 10; ++slot)
    data += std::to_string(slot) + ".25\r\n";
  tablo::testing::write_file(dir.path() / "Tablo_data.tbl", data);
  std::filesystem::create_directories(dir.ports());
  const std::filesystem::path log = dir.path() / "wire.log";
  tablo::testing::SimProcess tablo({"--link", (dir.ports() / "COM3").string(), "--baud",
                                    std::to_string(kBaud), "--log", log.string()});

  std::vector<double> ratios;
  std::vector<double> walls;
  std::size_t bytes_per_run = 0;
  int failures = 0;
  for (int run = 0; run < kRuns; ++run) {
    // The log grows across runs, so each run's bytes are the difference in the log before and
    // after it.
    const std::size_t before = wire_bytes(log);
    const auto start = std::chrono::steady_clock::now();
    const int code = run_send(program);
    const Milliseconds wall = std::chrono::steady_clock::now() - start;
    if (code != 0)
      ++failures;
    bytes_per_run = wire_bytes(log) - before;
    // For example, 200 bytes take 200 × 10 / 9600 s, which is about 208.3 ms.
    const Milliseconds wire(1000.0 * static_cast<double>(bytes_per_run * kBitsPerByte) / kBaud);
    walls.push_back(wall.count());
    ratios.push_back(wall.count() / wire.count());
  }
  rusage children{};
  // This covers only children that have ended and been waited for; ru_maxrss is the largest among
  // them.
  getrusage(RUSAGE_CHILDREN, &children);

  std::sort(ratios.begin(), ratios.end());
  std::sort(walls.begin(), walls.end());
  // Figured from the last run's byte count.
  const Milliseconds wire(1000.0 * static_cast<double>(bytes_per_run * kBitsPerByte) / kBaud);
  std::printf("scripted --send at %d baud, %d runs (%d failed)\n", kBaud, kRuns, failures);
  std::printf("bytes on the wire per run    %zu (%.1f ms)\n", bytes_per_run, wire.count());
  std::printf("wall time, median            %.1f ms (min %.1f, max %.1f)\n", walls[kRuns / 2],
              walls.front(), walls.back());
  std::printf("wall / wire time, median     %.3f (min %.3f, max %.3f; target <= 1.10)\n",
              ratios[kRuns / 2], ratios.front(), ratios.back());
  std::printf("peak memory (max RSS)        %ld KiB\n", children.ru_maxrss);
  // Returns 0 even when runs failed; failures are only printed.
  return 0;
}
