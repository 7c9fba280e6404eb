#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/line_protocol.h"
#include "link/serial_port.h"

namespace tablo::link {

// The run-time link settings that the main window holds and the configuration file keeps.
struct LinkSettings {
  std::string port_name = "COM1";
  std::string baud = "9600";
  std::string parity = "None";
  int attempts = 1;
  int timeout_ms = 1000;  // per attempt
  bool send_if_changed = false;
  int auto_load_interval_ms = 5000;
};

// The switches of the settings dialog that shape one command.
struct CommandOptions {
  bool checksums = false;  // the command carries its checksum
  bool one_way = false;    // nothing comes back: a command counts as acknowledged once written
};

// What one transaction came to.
struct CommandResult {
  ReplyOutcome outcome = ReplyOutcome::NotSent;
  // The last received line that is not the echo of the command.
  std::string reply_line;
};

// What a transaction needs of the program's message loop. The owner of the tick delivers each one
// to CommandLink::timeout_tick through the pump, as a window's timer does.
class TransactionWaiter {
 public:
  virtual ~TransactionWaiter() = default;
  // Lets timers tick and the operator act, then returns.
  virtual void process_events() = 0;
  // Pumps, and when nothing was pending sleeps until a message comes or the descriptor polls
  // readable (-1: until a message). False when no input has come.
  virtual bool wait_for_input(int descriptor) = 0;
  // Starts or stops the periodic tick that counts the time-out.
  virtual void set_ticking(bool ticking) = 0;
  virtual std::chrono::milliseconds tick_interval() const = 0;
};

// What a transaction tells whoever shows it.
class TransactionObserver {
 public:
  virtual ~TransactionObserver() = default;
  // Before the first byte goes out and after the last attempt: nothing else may read the line in
  // between.
  virtual void transaction_started() = 0;
  virtual void transaction_ended() = 0;
  // Attempt `attempt` (from 1) begins; `command` is the framed line it sends, shown while it waits.
  virtual void attempt_started(int attempt, std::string_view command) = 0;
  // From 0 to CommandLink::kProgressMaximum.
  virtual void progress_changed(int position) = 0;
  // Every line that came in, the echo of the command included.
  virtual void line_received(std::string_view line) = 0;
};

// One command line out, one classified reply back, with retries and the time-out counted by the
// waiter's tick (the main window's 10 ms timer). Runs on the user-interface thread and pumps
// messages between reads; where the port and the waiter allow, it sleeps between them until a byte
// or a message comes.
class CommandLink {
 public:
  // A hand-edited configuration can hold values the settings dialog never allows; those would
  // loop forever or time out at once.
  static constexpr int kMinimumAttempts = 1;
  static constexpr std::chrono::milliseconds kSmallestTimeout{500};
  static constexpr int kProgressMaximum = 1000;
  static constexpr int kProgressGrowthLimit = 850;

  CommandLink(SerialPorts& ports, PortHandle& port_handle, const LinkSettings& settings,
              TransactionWaiter& waiter, TransactionObserver& observer);

  // One transaction of the bare command, framed as the options say. A call while one runs (from a
  // message pumped by its wait) sends nothing and ends NotSent: two commands must never share the
  // line.
  CommandResult run(std::string command, CommandOptions options);
  // The handler of the waiter's tick.
  void timeout_tick();

  bool running() const { return running_; }
  // The program is ending: the running attempt ends as unanswered, without retries, and every
  // later transaction ends so at once, writing nothing.
  void abandon() { abandoned_ = true; }

  // The line being received; the reader of unsolicited lines shares it between transactions.
  LineAssembler line;

 private:
  void write_command();
  void receive_reply();
  void take_byte(std::uint8_t byte);
  void classify_reply();
  // Pumps messages, sleeping until input or a message where it can; false when no input came.
  bool wait_for_input();
  // The port is gone (hung up, or not open): nothing can answer, so the attempt ends unanswered
  // now instead of after its time-out.
  bool line_gone() const;
  void end_attempt(ReplyOutcome outcome);
  void set_progress(int position);

  SerialPorts& ports_;
  PortHandle& port_handle_;
  const LinkSettings& settings_;
  TransactionWaiter& waiter_;
  TransactionObserver& observer_;

  // The running transaction.
  std::string command_;
  CommandOptions options_;
  std::string reply_line_;
  std::optional<ReplyOutcome> outcome_;  // nothing while the attempt waits
  int progress_ = 0;
  int attempt_timeout_ms_ = 0;
  int elapsed_ms_ = 0;
  bool modem_marker_ = false;
  bool running_ = false;
  bool abandoned_ = false;
};

}  // namespace tablo::link
