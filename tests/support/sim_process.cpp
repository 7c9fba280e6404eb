/*
 * Runs tablo-sim as a child whose stdout is a pipe, takes the first line it prints as its
 * pseudo-terminal path, and ends it on request or on destruction. The constructor spawns the child
 * and then reads one byte at a time until a newline or the ready deadline. stop and kill both go
 * through end, which signals, polls waitpid and sends SIGKILL after kStopWait. A pid_ of 0 marks
 * an ended process, so end acts only once per child.
 */
#include "tests/support/sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tablo::testing {

namespace {

// How long a stopped tablo gets to clean up before it is killed.
constexpr std::chrono::seconds kStopWait{10};
constexpr std::chrono::milliseconds kWaitStep{5};

std::runtime_error failure(const std::string& what, int error) {
  return std::runtime_error("tablo-sim: " + what + ": " + std::strerror(error));
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> arguments, std::chrono::milliseconds ready_wait) {
  arguments.insert(arguments.begin(), TABLO_SIM_PATH);
  // argv points into the strings of arguments, so that vector must outlive the spawn call.
  std::vector<char*> argv;
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe_ends[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the child, except for the copy that dup2 makes its
  // stdout.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0)
    throw failure("pipe", errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  output_ = pipe_ends[0];
  if (spawned != 0) {
    pid_ = 0;
    ::close(output_);
    throw failure(std::string("cannot start ") + argv[0], spawned);
  }

  // The first line on its stdout is the slave's path: it is listening from then on.
  const auto deadline = std::chrono::steady_clock::now() + ready_wait;
  std::string line;
  while (!line.ends_with('\n')) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{output_, POLLIN, 0};
    // With no time left, ready stays 0 and start-up fails, rather than passing poll a negative and
    // so unlimited wait.
    const int ready = left.count() > 0 ? ::poll(&watched, 1, static_cast<int>(left.count())) : 0;
    char c = 0;
    if (ready < 0 && errno == EINTR)
      continue;
    // A read of 0 means the child closed stdout or exited before finishing the line.
    if (ready <= 0 || ::read(output_, &c, 1) != 1) {
      kill();
      ::close(output_);
      throw std::runtime_error("tablo-sim did not report its pseudo-terminal: " + line);
    }
    line.push_back(c);
  }
  // Drops the newline; the rest of the line is the slave path.
  line.pop_back();
  slave_path_ = line;
}

SimProcess::~SimProcess() {
  stop();
  if (output_ >= 0)
    ::close(output_);
}

void SimProcess::stop() {
  end(SIGTERM);
}

void SimProcess::kill() {
  end(SIGKILL);
}

void SimProcess::end(int signal) {
  if (pid_ == 0)
    return;
  ::kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    // Any error other than EINTR, such as ECHILD, leaves nothing to reap, so the loop stops.
    if (ended == pid_ || (ended < 0 && errno != EINTR))
      break;
    // Past kStopWait a child that ignored SIGTERM is killed, and the blocking waitpid then reaps
    // it.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kWaitStep);
  }
  wait_status_ = status;
  pid_ = 0;
}

}  // namespace tablo::testing
