#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"

namespace tablo::app {

// The services for a run without a window: timers on the real clock, fired from a loop that
// sleeps in poll() until the next one is due or the port has input; modal windows and message
// boxes are not shown but written to standard error and kept for the result.
class HeadlessServices : public controls::Services {
 public:
  HeadlessServices();
  ~HeadlessServices() override;
  HeadlessServices(const HeadlessServices&) = delete;
  HeadlessServices& operator=(const HeadlessServices&) = delete;

  void process_events() override;
  bool wait_for_input(int descriptor) override;
  std::chrono::system_clock::time_point now() const override;
  void show_modal(controls::Window& window) override;
  void error_box(std::string_view text) override;
  void diagnostic(std::string_view line) override;
  void beep() override {}
  void open_in_viewer(const std::filesystem::path& file) override;

  // Whether what a window would have shown also goes to standard error as it comes.
  bool verbose = false;
  // What a window would have shown, in order: a modal window as its caption and text lines.
  std::vector<std::string> shown;
  // The error boxes and standard errors alone.
  std::vector<std::string> errors;

 protected:
  void timer_added(controls::Timer& timer) override;
  void timer_changed(controls::Timer& timer) override;
  void timer_removed(controls::Timer& timer) override;

 private:
  using Clock = std::chrono::steady_clock;
  void report(std::string text);

  std::map<controls::Timer*, Clock::time_point> due_;  // enabled timers and their next tick
  std::vector<controls::Timer*> order_;                // creation order, for a stable tick order
};

}  // namespace tablo::app
