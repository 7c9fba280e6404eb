#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"
#include "controls/testing/virtual_clock.h"

namespace tablo::controls::testing {

// Services on virtual time: timers tick when the clock has moved past their period, and every
// dialog, box, beep and viewer call is recorded instead of shown.
class VirtualServices : public Services {
 public:
  VirtualServices();
  ~VirtualServices() override;

  VirtualClock& clock() { return clock_; }

  // Fires every enabled timer whose period has passed (each at most once per call, as a
  // message queue coalesces timer messages), then runs on_process_events.
  void process_events() override;
  // Only pumps, unless input_due is set: then it sleeps as the real services do, moving the clock
  // on to the next timer tick or to the input on the descriptor, whichever comes first.
  bool wait_for_input(int descriptor) override;
  std::chrono::system_clock::time_point now() const override;
  void show_modal(Window& window) override;
  void error_box(std::string_view text) override;
  // Records the text in error_boxes and the detail in error_box_details.
  void error_box_with_detail(std::string_view text, std::string_view detail) override;
  void diagnostic(std::string_view line) override;
  void standard_error(std::string_view text) override;
  void beep() override;
  void open_in_viewer(const std::filesystem::path& file) override;
  void show_history(const std::filesystem::path& file, const ProductNames& product_names) override;

  // Moves the clock on in 1 ms steps, pumping after each.
  void run_for(std::chrono::milliseconds duration);

  // What the program showed, in order.
  std::vector<std::string> modal_windows;  // captions
  std::vector<std::string> error_boxes;
  std::vector<std::string> error_box_details;  // one per error box; empty when it had none
  std::vector<std::string> diagnostics;
  std::vector<std::string> standard_errors;
  std::vector<std::filesystem::path> viewer_files;
  struct HistoryRequest {
    std::filesystem::path file;
    ProductNames product_names;
  };
  std::vector<HistoryRequest> history_requests;
  int beeps = 0;
  int pumps = 0;

  // For tests of a reader that sleeps: when the descriptor next has input; nothing when never.
  std::function<std::optional<VirtualClock::duration>(int descriptor)> input_due;

  // Runs inside every pump, after the timers: a test's operator acting mid-operation.
  std::function<void()> on_process_events;
  // Runs while a window is shown modally; by default the window is simply closed again.
  std::function<void(Window&)> on_modal;
  // The wall-clock time at virtual time zero.
  std::chrono::system_clock::time_point wall_origin{};
  // For tests over real devices: every pump first moves the clock to the real time that passed.
  void follow_real_time();

 protected:
  void timer_added(Timer& timer) override;
  void timer_changed(Timer& timer) override;
  void timer_removed(Timer& timer) override;

 private:
  VirtualClock clock_;
  std::optional<std::chrono::steady_clock::time_point> real_origin_;
  std::map<Timer*, VirtualClock::duration> due_;  // enabled timers and when they tick next
  std::vector<Timer*> order_;                     // creation order, so ticks are deterministic
};

}  // namespace tablo::controls::testing
