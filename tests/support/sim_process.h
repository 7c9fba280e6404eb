#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tablo::testing {

// The virtual tablo (tablo-sim) as a child process on a pseudo-terminal.
class SimProcess {
 public:
  // Starts tablo-sim with the arguments and waits until it reports its pseudo-terminal; throws
  // std::runtime_error if it cannot start or does not report within the wait.
  explicit SimProcess(std::vector<std::string> arguments,
                      std::chrono::milliseconds ready_wait = std::chrono::seconds{10});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The pseudo-terminal the host opens.
  const std::string& slave_path() const { return slave_path_; }
  // 0 once the process has ended.
  pid_t pid() const { return pid_; }

  // Asks it to end (SIGTERM) and waits: it removes its link and finishes its log.
  void stop();
  // Ends it at once (SIGKILL) and waits, as an unplugged adapter vanishes.
  void kill();
  // The status from waitpid of the ended process; -1 while it runs.
  int wait_status() const { return wait_status_; }

 private:
  void end(int signal);

  pid_t pid_ = 0;
  int output_ = -1;  // read end of its stdout, kept open so that a late write cannot kill it
  std::string slave_path_;
  int wait_status_ = -1;
};

}  // namespace tablo::testing
