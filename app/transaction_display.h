#pragma once

#include <chrono>
#include <string_view>

#include "controls/controls.h"
#include "controls/services.h"
#include "link/transaction.h"

namespace tablo::app {

class Program;

// What the command link reports, shown in the windows: the command in the settings and
// auto-controls dialogs' status bars, the progress in the main window's bar and every line
// received in the protocol log. While a transaction runs the reader of unsolicited lines and the
// auto-load stand still.
class TransactionDisplay : public link::TransactionObserver {
 public:
  explicit TransactionDisplay(Program& program) : program_(program) {}

  void transaction_started() override;
  void transaction_ended() override;
  void attempt_started(int attempt, std::string_view command) override;
  void progress_changed(int position) override;
  void line_received(std::string_view line) override;

 private:
  Program& program_;
};

// The command link's wait on the services, with a window's timer as its time-out tick.
class ServicesWaiter : public link::TransactionWaiter {
 public:
  ServicesWaiter(controls::Services& services, controls::Timer& tick)
      : services_(services), tick_(tick) {}

  void process_events() override { services_.process_events(); }
  bool wait_for_input(int descriptor) override { return services_.wait_for_input(descriptor); }
  void set_ticking(bool ticking) override { tick_.set_enabled(ticking); }
  std::chrono::milliseconds tick_interval() const override { return tick_.interval(); }

 private:
  controls::Services& services_;
  controls::Timer& tick_;
};

}  // namespace tablo::app
