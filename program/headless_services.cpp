/*
 * Runs the program's timers and modal windows without a display. Timers live in a creation-ordered
 * list and in a map of next due times, and the timer_added, timer_changed and timer_removed hooks
 * keep the two in step, so a disabled or zero-interval timer stays listed but is never due.
 * wait_for_input sleeps in poll() until the earliest due time, input on the descriptor, or 200 ms,
 * then fires what is due. Modal windows, error boxes and viewer requests become text lines kept in
 * shown, and errors for error boxes; with verbose set they are also echoed to standard error.
 */
#include "program/headless_services.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <poll.h>

#include "base/text.h"
#include "settings/notice_dialogs.h"

namespace tablo::app {

namespace {

// With no timer and no descriptor nothing could end a wait; it is cut short instead.
constexpr std::chrono::milliseconds kLongestSleep{200};

}  // namespace

HeadlessServices::HeadlessServices() = default;
HeadlessServices::~HeadlessServices() = default;

// Each due timer fires once per call, in creation order. Its next tick is counted from now, not
// from the old due time, so a late loop fires one tick rather than a burst of catch-up ticks.
void HeadlessServices::process_events() {
  const auto now = Clock::now();
  // A tick may create, stop or start timers; walk a copy and look each one up again.
  const auto timers = order_;
  for (controls::Timer* timer : timers) {
    const auto due = due_.find(timer);
    if (due == due_.end() || due->second > now)
      continue;
    due->second = now + timer->interval();
    run_guarded([timer] { timer->fire(); });
  }
}

bool HeadlessServices::wait_for_input(int descriptor) {
  std::optional<Clock::time_point> wake;
  for (const auto& [timer, due] : due_)
    wake = wake ? std::min(*wake, due) : due;
  auto sleep = kLongestSleep;
  if (wake) {
    // The wait is rounded up so it never ends just before the tick; for example, 12.3 ms left
    // sleeps 13 ms. A due time already past clamps to 0, and poll returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now());
    sleep = std::clamp(left, std::chrono::milliseconds(0), kLongestSleep);
  }
  bool readable = false;
  pollfd watch{descriptor, POLLIN, 0};
  // With a negative descriptor no file is watched and poll only sleeps; a hang-up or an error on
  // the descriptor counts as readable too.
  const int ready = ::poll(descriptor >= 0 ? &watch : nullptr, descriptor >= 0 ? 1 : 0,
                           static_cast<int>(sleep.count()));
  if (ready > 0)
    readable = (watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  process_events();
  return readable;
}

std::chrono::system_clock::time_point HeadlessServices::now() const {
  return std::chrono::system_clock::now();
}

void HeadlessServices::show_modal(controls::Window& window) {
  if (quit_requested())
    return;
  std::string text = window.caption();
  if (const auto* notice = dynamic_cast<const settings::NoticeDialog*>(&window)) {
    for (const controls::Label* line : {&notice->line_1, &notice->line_2, &notice->line_3}) {
      if (line->visible() && !line->caption().empty())
        text += (text.empty() ? "" : ": ") + line->caption();
    }
  }
  report("window: " + text);
  // What showing does (a dialog's set-up when it opens) still happens; nobody is there to wait for.
  window.show();
  window.hide();
}

void HeadlessServices::error_box(std::string_view text) {
  errors.emplace_back(text);
  report(std::string(text));
}

void HeadlessServices::diagnostic(std::string_view line) {
  if (verbose)
    std::fprintf(stderr, "tablo-uploader: %s\n", base::terminal_safe(line).c_str());
}

void HeadlessServices::open_in_viewer(const std::filesystem::path& file) {
  report("not opened without a window: " + file.string());
}

void HeadlessServices::report(std::string text) {
  if (verbose)
    std::fprintf(stderr, "tablo-uploader: %s\n", base::terminal_safe(text).c_str());
  shown.push_back(std::move(text));
}

void HeadlessServices::timer_added(controls::Timer& timer) {
  order_.push_back(&timer);
  timer_changed(timer);
}

void HeadlessServices::timer_changed(controls::Timer& timer) {
  if (timer.enabled() && timer.interval().count() > 0) {
    due_[&timer] = Clock::now() + timer.interval();
  } else {
    due_.erase(&timer);
  }
}

void HeadlessServices::timer_removed(controls::Timer& timer) {
  due_.erase(&timer);
  std::erase(order_, &timer);
}

}  // namespace tablo::app
