#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "controls/controls.h"
#include "controls/services.h"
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

// The controls of the windows that a transaction drives or reads.
struct TransactionControls {
  controls::ProgressBar& progress;             // main window progress_bar, 0 to 1000
  controls::Timer& timeout_timer;              // main window timeout_timer, 10 ms
  controls::Timer& auto_load_timer;            // main window auto_load_timer
  controls::Timer& event_timer;                // main window clock_timer
  controls::Memo& protocol_log;                // settings dialog protocol_log
  controls::StatusBar& settings_status;        // settings dialog status_bar
  controls::StatusBar& auto_status;            // auto-controls dialog status_bar
  const controls::CheckBox& checksum_switch;   // settings dialog checksums_check
  const controls::CheckBox& one_way_switch;    // settings dialog one_way_check
  const controls::CheckBox& auto_load_switch;  // settings dialog auto_load_check
};

// One command line out, one classified reply back, with retries and the time-out counted by the
// main window's 10 ms timer. Runs on the user-interface thread and pumps messages between reads;
// where the port and the services allow, it sleeps between them until a byte or a message comes.
class CommandLink {
 public:
  // A hand-edited configuration can hold values the settings dialog never allows; those would
  // loop forever or time out at once.
  static constexpr int kMinimumAttempts = 1;
  static constexpr std::chrono::milliseconds kSmallestTimeout{500};
  static constexpr int kProgressMaximum = 1000;
  static constexpr int kProgressGrowthLimit = 850;

  CommandLink(SerialPorts& ports, PortHandle& port_handle, const LinkSettings& settings,
              TransactionControls controls, controls::Services& services);

  // The outgoing command: the caller stores it bare, run_command frames it in place.
  std::string command_text;
  // The last received line that is not the echo of the command.
  std::string reply_line;
  ReplyOutcome outcome;
  // The line being received; the reader of unsolicited lines shares it.
  LineAssembler line;

  // One transaction of command_text. A call while one runs (from a message pumped by its wait)
  // does nothing at all: two commands must never share the line.
  void run_command();
  void receive_reply();
  void write_command();
  // The handler of the 10 ms timer.
  void timeout_tick();

  bool running() const { return running_; }
  // The program is ending: the running attempt ends as unanswered, without retries, and every
  // later transaction ends so at once, writing nothing.
  void abandon() { abandoned_ = true; }

 private:
  void take_byte(std::uint8_t byte);
  void classify_reply();
  // Pumps messages, sleeping until input or a message where it can; false when no input came.
  bool wait_for_input();

  SerialPorts& ports_;
  PortHandle& port_handle_;
  const LinkSettings& settings_;
  TransactionControls controls_;
  controls::Services& services_;
  // The port is gone (hung up, or not open): nothing can answer, so the attempt ends unanswered
  // now instead of after its time-out.
  bool line_gone() const;
  void end_unanswered();

  int attempt_timeout_ms_ = 0;
  int elapsed_ms_ = 0;
  bool modem_marker_ = false;
  bool running_ = false;
  bool abandoned_ = false;
};

}  // namespace tablo::link
