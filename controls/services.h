#pragma once

// What the logic needs of the desktop: timers and a clock, the message pump, modal windows,
// message boxes, the beep, a text viewer and the history window. One implementation on Qt (ui/),
// one on virtual time for tests (controls/testing/).

#include <array>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tablo::controls {

class Services;
class Window;

// The products' names as the main window's labels show them, one per value slot.
using ProductNames = std::array<std::string, 10>;

// A periodic timer whose ticks arrive through the message pump, as a window's timer does.
class Timer {
 public:
  Timer(Services& services, std::chrono::milliseconds interval, bool enabled);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  std::chrono::milliseconds interval() const { return interval_; }
  void set_interval(std::chrono::milliseconds interval);
  bool enabled() const { return enabled_; }
  // Enabling a stopped timer starts a fresh period; enabling a running one changes nothing.
  void set_enabled(bool enabled);

  // Called by the services when a period has passed; runs on_tick if the timer is enabled.
  void fire();

  std::function<void()> on_tick;

 private:
  Services& services_;
  std::chrono::milliseconds interval_;
  bool enabled_;
};

class Services {
 public:
  virtual ~Services() = default;

  // The message pump: lets timers tick and the operator act, then returns.
  virtual void process_events() = 0;
  // The pump for a reader waiting for input: pumps messages, and when none were pending sleeps
  // until one comes or the descriptor polls readable (-1: until a message). Returns false when no
  // input has come, so that a read would find nothing. Services that cannot sleep on a descriptor
  // only pump and return true: the port's read then paces the reader with its own short wait.
  virtual bool wait_for_input([[maybe_unused]] int descriptor) {
    process_events();
    return true;
  }
  // The PC's wall clock.
  virtual std::chrono::system_clock::time_point now() const = 0;

  // Shows the window modally; returns when it has been hidden.
  virtual void show_modal(Window& window) = 0;
  // A message box of the error type with one OK button.
  virtual void error_box(std::string_view text) = 0;
  // The same with a line that says why, or what to do; the base puts it below the text.
  virtual void error_box_with_detail(std::string_view text, std::string_view detail) {
    error_box(detail.empty() ? std::string(text)
                             : std::string(text) + "\n\n" + std::string(detail));
  }
  // The program's standard error box, for failures that stop an operation (file errors). It is
  // the error box; services on virtual time keep it apart to tell which a test saw.
  virtual void standard_error(std::string_view text) { error_box(text); }
  // A line for whoever watches the program from outside (standard error on a desktop).
  virtual void diagnostic(std::string_view /*line*/) {}
  virtual void beep() = 0;
  // Opens the file in the desktop's text viewer and returns without waiting for it.
  virtual void open_in_viewer(const std::filesystem::path& file) = 0;
  // Shows the record of prices kept in `file` beside the windows, without waiting; the operator
  // keeps working. Services without a desktop show nothing.
  virtual void show_history(const std::filesystem::path& /*file*/,
                            const ProductNames& /*product_names*/) {}

  // Runs an operator's action; a failure it raises is shown in the standard error box, as the
  // toolkit does for an event handler.
  void run_guarded(const std::function<void()>& action);

  // The program is ending: modal windows and boxes that are up end, and later ones are not shown,
  // so that nothing keeps the program from ending. Their texts still reach standard error.
  virtual void request_quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

 private:
  bool quit_requested_ = false;

 protected:
  friend class Timer;
  virtual void timer_added(Timer& timer) = 0;
  virtual void timer_changed(Timer& timer) = 0;
  virtual void timer_removed(Timer& timer) = 0;
};

}  // namespace tablo::controls
