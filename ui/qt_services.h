#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"
#include "ui/refresh_schedule.h"

class QTimer;

namespace tablo::ui {

class HistoryWindow;
class WindowBinding;

// The services on Qt: QTimers, the Qt event loop, message boxes and the desktop's viewer.
class QtServices : public controls::Services {
 public:
  // Shows an error message box and returns when the operator has dismissed it.
  using ErrorBox = std::function<void(const QString& title, const QString& text)>;

  // The title heads every message box. Needs a QApplication.
  explicit QtServices(QString application_title);
  ~QtServices() override;
  QtServices(const QtServices&) = delete;
  QtServices& operator=(const QtServices&) = delete;

  void process_events() override;
  // Sleeps in the Qt event loop, with a socket notifier on the descriptor.
  bool wait_for_input(int descriptor) override;
  std::chrono::system_clock::time_point now() const override;
  // Uses the window's binding, or binds it for as long as it is shown.
  void show_modal(controls::Window& window) override;
  void error_box(std::string_view text) override;
  // The detail goes into the box as its informative text.
  void error_box_with_detail(std::string_view text, std::string_view detail) override;
  void diagnostic(std::string_view line) override;
  void beep() override;
  void open_in_viewer(const std::filesystem::path& file) override;
  // One history window, beside the others and not modal; asked again, it is read afresh and
  // raised.
  void show_history(const std::filesystem::path& file,
                    const controls::ProductNames& product_names) override;
  // The history window while it is open, or nullptr.
  HistoryWindow* history_window() const;
  // Also ends every event loop that runs, the modal ones and the main one.
  void request_quit() override;

  // Tests put a recorder here instead of the modal QMessageBox.
  void set_error_box(ErrorBox box);

  // The binding that shows the window, or nullptr.
  WindowBinding* binding_for(const controls::Window& window) const;

  // When the windows do what waits for the end of a refresh period: at the wake-ups of the
  // services' own timers and waits where those come often enough.
  detail::RefreshSchedule& refresh_schedule() { return refresh_schedule_; }

 protected:
  void timer_added(controls::Timer& timer) override;
  void timer_changed(controls::Timer& timer) override;
  void timer_removed(controls::Timer& timer) override;

 private:
  friend class WindowBinding;
  void attach(const controls::Window& window, WindowBinding& binding);
  void detach(const controls::Window& window);

  void tick(controls::Timer& timer);
  void note_ticking();

  struct InputWaiter;

  QString application_title_;
  ErrorBox error_box_;
  bool error_box_replaced_ = false;  // a test records the boxes: details go with their text
  std::map<const controls::Window*, WindowBinding*> bindings_;
  std::map<controls::Timer*, std::unique_ptr<QTimer>> timers_;
  // A timer removed while ticks run may be the one whose tick is on the stack; it is freed
  // once no tick is.
  std::vector<std::unique_ptr<QTimer>> retired_timers_;
  int tick_depth_ = 0;
  // Kept from one wait to the next: a reader waits once per byte.
  std::unique_ptr<InputWaiter> input_waiter_;
  int wait_depth_ = 0;
  // Deletes itself when the operator closes it.
  QPointer<HistoryWindow> history_window_;
  detail::RefreshSchedule refresh_schedule_;
};

}  // namespace tablo::ui
