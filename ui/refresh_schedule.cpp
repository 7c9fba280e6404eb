#include "ui/refresh_schedule.h"

#include <algorithm>
#include <utility>

namespace tablo::ui::detail {

namespace {

// A tick comes a little later than its interval says.
constexpr std::chrono::milliseconds kTickLateness{2};

}  // namespace

RefreshSchedule::RefreshSchedule() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    armed_for_.reset();
    run_due();
  });
}

void RefreshSchedule::schedule(const void* owner, Clock::time_point due,
                               std::function<void()> work) {
  const auto found =
      std::find_if(held_.begin(), held_.end(), [owner](const Held& h) { return h.owner == owner; });
  if (found != held_.end()) {
    found->due = due;
    found->work = std::move(work);
  } else {
    held_.push_back({owner, due, std::move(work)});
  }
  arm();
}

void RefreshSchedule::cancel(const void* owner) {
  const auto found =
      std::find_if(held_.begin(), held_.end(), [owner](const Held& h) { return h.owner == owner; });
  if (found == held_.end())
    return;
  held_.erase(found);
  arm();
}

const RefreshSchedule::Clock::time_point* RefreshSchedule::due(const void* owner) const {
  const auto found =
      std::find_if(held_.begin(), held_.end(), [owner](const Held& h) { return h.owner == owner; });
  return found == held_.end() ? nullptr : &found->due;
}

void RefreshSchedule::run_due() {
  if (held_.empty())
    return;
  const Clock::time_point now = Clock::now();
  std::vector<const void*> owners;
  for (const Held& held : held_) {
    if (held.due <= now)
      owners.push_back(held.owner);
  }
  // The work may hold or release other work, its own included: each piece is taken out before it
  // runs, and only what was due when this began is done.
  for (const void* owner : owners) {
    const auto found = std::find_if(held_.begin(), held_.end(),
                                    [owner](const Held& h) { return h.owner == owner; });
    if (found == held_.end() || found->due > now)
      continue;
    const std::function<void()> work = std::move(found->work);
    held_.erase(found);
    work();
  }
  arm();
}

void RefreshSchedule::set_tick(std::chrono::milliseconds tick) {
  if (tick_ == tick)
    return;
  tick_ = tick;
  arm();
}

void RefreshSchedule::arm() {
  if (held_.empty()) {
    if (armed_for_) {
      timer_.stop();
      armed_for_.reset();
    }
    return;
  }
  const auto first = std::min_element(held_.begin(), held_.end(),
                                      [](const Held& a, const Held& b) { return a.due < b.due; });
  const auto wake = first->due + (tick_.count() > 0 ? tick_ + kTickLateness : tick_);
  // Setting a timer costs more than the rest of a schedule: it is set again only for a new time.
  if (armed_for_ == wake && timer_.isActive())
    return;
  armed_for_ = wake;
  const auto wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()),
                             std::chrono::milliseconds(0));
  timer_.start(wait);
}

}  // namespace tablo::ui::detail
