#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tablo::ui::detail {

// When what waits for the end of a refresh period is done: a window's held paint, a change a
// widget that only shows has still to show. Each wake-up of the program costs far more than the
// little work done in it, and during an exchange the program wakes anyway, for the time-out's
// tick every 10 ms and for each byte of a reply. So held work is done at the first such wake-up
// at or after its time, and a timer wakes the program for it only when none comes: at its time
// when nothing ticks, a tick later otherwise.
class RefreshSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  RefreshSchedule();
  RefreshSchedule(const RefreshSchedule&) = delete;
  RefreshSchedule& operator=(const RefreshSchedule&) = delete;

  // Does `work` at `due` or at the first wake-up after it. An owner has one time at most: a new
  // one replaces it.
  void schedule(const void* owner, Clock::time_point due, std::function<void()> work);
  void cancel(const void* owner);
  // When the owner's work is due, if it is held.
  const Clock::time_point* due(const void* owner) const;

  // A wake-up of the program: what is due is done.
  void run_due();
  // The longest time between wake-ups that come anyway (a periodic timer's interval), or zero
  // when none is sure to come.
  void set_tick(std::chrono::milliseconds tick);

 private:
  struct Held {
    const void* owner = nullptr;
    Clock::time_point due;
    std::function<void()> work;
  };

  void arm();

  std::vector<Held> held_;
  std::chrono::milliseconds tick_{0};
  QTimer timer_;
  std::optional<Clock::time_point> armed_for_;  // when the timer wakes the program
};

}  // namespace tablo::ui::detail
