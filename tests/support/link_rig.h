#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"
#include "link/transaction.h"

namespace tablo::testing {

// Everything a transaction reports, as it comes.
struct RecordingObserver : link::TransactionObserver {
  void transaction_started() override {
    ++started;
    in_transaction = true;
  }
  void transaction_ended() override {
    ++ended;
    in_transaction = false;
  }
  void attempt_started(int attempt, std::string_view command) override {
    attempts = attempt;
    commands.emplace_back(command);
  }
  void progress_changed(int position) override { progress = position; }
  void line_received(std::string_view line) override { lines.emplace_back(line); }

  int started = 0;
  int ended = 0;
  bool in_transaction = false;
  int attempts = 0;                   // of the last transaction
  std::vector<std::string> commands;  // shown, one per attempt
  int progress = 0;
  std::vector<std::string> lines;  // received
};

// The transaction's wait on the services' pump, with a 10 ms timer as its time-out tick, as the
// main window gives it: on virtual time, or on any other services such as the real Qt ones.
class TimerWaiter : public link::TransactionWaiter {
 public:
  explicit TimerWaiter(controls::Services& services) : services(services) {}

  void process_events() override { services.process_events(); }
  bool wait_for_input(int descriptor) override { return services.wait_for_input(descriptor); }
  void set_ticking(bool ticking) override { tick.set_enabled(ticking); }
  std::chrono::milliseconds tick_interval() const override { return tick.interval(); }

  controls::Services& services;
  controls::Timer tick{services, std::chrono::milliseconds(10), false};
};

// A command link with a recording observer and a timer waiter.
struct LinkRig {
  LinkRig(link::SerialPorts& ports, controls::Services& services)
      : waiter(services), link(ports, handle, settings, waiter, observer) {
    waiter.tick.on_tick = [this] {
      ++ticks;
      progress_after_tick.push_back(observer.progress);
      link.timeout_tick();
    };
  }

  link::ReplyOutcome run(std::string command) {
    last = link.run(std::move(command), options);
    return last.outcome;
  }

  link::PortHandle handle = link::kNoPort;
  link::LinkSettings settings;
  link::CommandOptions options{.checksums = true, .one_way = false};
  RecordingObserver observer;
  TimerWaiter waiter;
  link::CommandLink link;
  link::CommandResult last;  // of the last run
  int ticks = 0;
  std::vector<int> progress_after_tick;  // the progress as each tick came, before it counted
};

}  // namespace tablo::testing
