/*
 * Services on virtual time for tests: nothing is drawn, and each request is appended to a public
 * record (error boxes, diagnostics, beeps, viewer files, history requests, modal captions) that a
 * test reads back. Timers are kept in creation order in order_, with their next due times in due_;
 * process_events fires the ones that are due, and wait_for_input or run_for move the clock forward
 * to make them due. follow_real_time ties the clock to the steady clock instead.
 */
#include "controls/testing/virtual_services.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace tablo::controls::testing {

VirtualServices::VirtualServices() = default;
VirtualServices::~VirtualServices() = default;

void VirtualServices::process_events() {
  ++pumps;
  // After follow_real_time, every pump catches the virtual clock up to the real time elapsed;
  // advance_to never moves it back.
  if (real_origin_)
    clock_.advance_to(std::chrono::steady_clock::now() - *real_origin_);
  const auto now = clock_.now();
  // A tick may create, stop or start timers; walk a copy and re-check each one.
  const auto timers = order_;
  for (Timer* timer : timers) {
    auto due = due_.find(timer);
    if (due == due_.end() || due->second > now)
      continue;
    // The next period counts from now, not from the old due time, so a pump after a long gap fires
    // a timer once.
    due->second = now + timer->interval();
    // As the toolkit does, a failure in a tick is shown and the pump goes on.
    run_guarded([timer] { timer->fire(); });
  }
  if (on_process_events)
    on_process_events();
}

bool VirtualServices::wait_for_input(int descriptor) {
  if (!input_due)
    return Services::wait_for_input(descriptor);
  std::optional<VirtualClock::duration> wake;
  // The wait ends at the earliest of the timers' due times and the input time that input_due
  // gives: a timer due at 50 ms and input at 30 ms wake at 30 ms and return true, while the timer
  // alone wakes at 50 ms and returns false.
  for (const auto& [timer, due] : due_)
    wake = wake ? std::min(*wake, due) : due;
  const auto input = descriptor >= 0 ? input_due(descriptor) : std::nullopt;
  if (input && (!wake || *input < *wake))
    wake = input;
  // The real services would sleep for ever.
  if (!wake)
    throw std::logic_error("a wait that nothing can end");
  clock_.advance_to(*wake);
  process_events();
  return input && *input <= clock_.now();
}

std::chrono::system_clock::time_point VirtualServices::now() const {
  // Wall time is wall_origin plus the virtual time elapsed, so it moves only with the clock.
  return wall_origin +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(clock_.now());
}

void VirtualServices::show_modal(Window& window) {
  // As the real services: an ending program shows nothing more.
  if (quit_requested())
    return;
  // The caption is recorded before on_modal runs, and the window is hidden afterwards even if
  // on_modal left it shown.
  modal_windows.push_back(window.caption());
  window.show();
  if (on_modal) {
    on_modal(window);
  }
  window.hide();
}

void VirtualServices::error_box(std::string_view text) {
  error_boxes.emplace_back(text);
  // An empty detail keeps error_box_details in step with error_boxes, index for index.
  error_box_details.emplace_back();
}

void VirtualServices::error_box_with_detail(std::string_view text, std::string_view detail) {
  error_boxes.emplace_back(text);
  error_box_details.emplace_back(detail);
}

void VirtualServices::diagnostic(std::string_view line) {
  diagnostics.emplace_back(line);
}

void VirtualServices::standard_error(std::string_view text) {
  standard_errors.emplace_back(text);
}

void VirtualServices::beep() {
  ++beeps;
}

void VirtualServices::open_in_viewer(const std::filesystem::path& file) {
  viewer_files.push_back(file);
}

void VirtualServices::show_history(const std::filesystem::path& file,
                                   const ProductNames& product_names) {
  history_requests.push_back({file, product_names});
}

void VirtualServices::follow_real_time() {
  // The origin is chosen so that the current virtual time is kept and real time advances it from
  // here.
  real_origin_ = std::chrono::steady_clock::now() - clock_.now();
}

void VirtualServices::run_for(std::chrono::milliseconds duration) {
  const auto end = clock_.now() + duration;
  while (clock_.now() < end) {
    if (real_origin_) {
      // In real time the loop sleeps and process_events catches up; otherwise it steps one
      // millisecond, so timers fire at most one millisecond past their due time.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      clock_.advance(std::chrono::milliseconds(1));
    }
    process_events();
  }
}

void VirtualServices::timer_added(Timer& timer) {
  order_.push_back(&timer);
  timer_changed(timer);
}

void VirtualServices::timer_changed(Timer& timer) {
  // A disabled timer, or one without a positive interval, is dropped from due_, so no pump or wait
  // considers it.
  if (timer.enabled() && timer.interval().count() > 0) {
    // A fresh period starts whenever a timer is enabled or its interval changes.
    due_[&timer] = clock_.now() + timer.interval();
  } else {
    due_.erase(&timer);
  }
}

void VirtualServices::timer_removed(Timer& timer) {
  due_.erase(&timer);
  std::erase(order_, &timer);
}

}  // namespace tablo::controls::testing
