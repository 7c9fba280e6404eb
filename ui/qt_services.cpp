#include "ui/qt_services.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <optional>
#include <string>

#include "ui/conversions.h"
#include "ui/history_window.h"
#include "ui/window_binding.h"

// Resources of a static library must be registered by name before first use.
static void register_resources() {
  Q_INIT_RESOURCE(resources);
}

namespace tablo::ui {

using detail::from_utf8;

QtServices::QtServices(QString application_title)
    : application_title_(std::move(application_title)),
      error_box_([](const QString& title, const QString& text) {
        QMessageBox::critical(QApplication::activeWindow(), title, text, QMessageBox::Ok);
      }) {
  register_resources();
}

// The notifier of a waiting reader. Switching a notifier on or off wakes the event loop once more,
// and a reader waits once per byte, so it stays on from one wait to the next while nothing else
// runs in between. Since poll reports input until it is read, it goes off as soon as anything
// else would sleep or pump with it on: a loop that nobody reads the input in (a dialog opened by a
// handler during the wait, the main loop) must not spin on it.
struct QtServices::InputWaiter {
  InputWaiter() {
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [this] {
      readable = true;
      if (!waiting)
        notifier.setEnabled(false);
    });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &notifier, [this] {
                       if (!waiting || QThread::currentThread()->loopLevel() != loop_level ||
                           depth != *current_depth) {
                         notifier.setEnabled(false);
                       }
                     });
  }

  QSocketNotifier notifier{QSocketNotifier::Read};
  bool readable = false;
  // While its own sleep runs: the event loop level and the depth of waits it runs at.
  bool waiting = false;
  int loop_level = 0;
  int depth = 0;
  const int* current_depth = nullptr;
};

QtServices::~QtServices() {
  delete history_window_.data();
}

void QtServices::process_events() {
  // Nobody reads the port while this pumps.
  if (input_waiter_)
    input_waiter_->notifier.setEnabled(false);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  refresh_schedule_.run_due();
}

bool QtServices::wait_for_input(int descriptor) {
  if (descriptor < 0) {
    if (input_waiter_)
      input_waiter_->notifier.setEnabled(false);
    // A deeper wait: any waiter's notifier goes off should the loop sleep.
    ++wait_depth_;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --wait_depth_;
    refresh_schedule_.run_due();
    return false;
  }
  // A wait started by a handler during this one gets a notifier of its own, for that wait alone.
  std::unique_ptr<InputWaiter> nested;
  InputWaiter* waiter = nullptr;
  if (wait_depth_ > 0) {
    nested = std::make_unique<InputWaiter>();
    waiter = nested.get();
  } else {
    if (!input_waiter_)
      input_waiter_ = std::make_unique<InputWaiter>();
    waiter = input_waiter_.get();
  }
  struct Sleep {
    InputWaiter& waiter;
    int& depth;
    Sleep(InputWaiter& w, int& d) : waiter(w), depth(d) {
      waiter.waiting = true;
      waiter.loop_level = QThread::currentThread()->loopLevel();
      waiter.depth = ++depth;
      waiter.current_depth = &depth;
    }
    ~Sleep() {
      waiter.waiting = false;
      --depth;
    }
  };

  if (waiter->notifier.socket() != descriptor) {
    waiter->notifier.setEnabled(false);
    waiter->notifier.setSocket(descriptor);
  }
  waiter->readable = false;
  waiter->notifier.setEnabled(true);
  {
    const Sleep sleep(*waiter, wait_depth_);
    // Returns at once after pending messages, or after the first message or input that comes.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  refresh_schedule_.run_due();
  // The program is ending: its ports close without another wait.
  if (quit_requested())
    waiter->notifier.setEnabled(false);
  return waiter->readable;
}

std::chrono::system_clock::time_point QtServices::now() const {
  return std::chrono::system_clock::now();
}

void QtServices::show_modal(controls::Window& window) {
  if (quit_requested())
    return;
  std::optional<WindowBinding> own_binding;
  WindowBinding* binding = binding_for(window);
  if (binding == nullptr)
    binding = &own_binding.emplace(window, *this);
  QWidget* widget = binding->widget_for(window);

  // Qt takes a new modality only while the window is hidden.
  widget->hide();
  widget->setWindowModality(Qt::ApplicationModal);
  if (QWidget* owner = QApplication::activeWindow(); owner != nullptr && owner != widget) {
    widget->winId();
    widget->windowHandle()->setTransientParent(owner->windowHandle());
  }

  QEventLoop loop;
  const int observer = window.add_observer([&window, &loop] {
    if (!window.visible())
      loop.quit();
  });
  struct Restore {
    controls::Window& window;
    QWidget* widget;
    int observer;
    ~Restore() {
      window.remove_observer(observer);
      widget->hide();
      widget->setWindowModality(Qt::NonModal);
    }
  } restore{window, widget, observer};

  window.show();
  widget->setVisible(window.visible());
  if (window.visible())
    loop.exec(QEventLoop::DialogExec);
}

void QtServices::error_box(std::string_view text) {
  if (quit_requested())
    std::fprintf(stderr, "%s\n", std::string(text).c_str());
  else
    error_box_(application_title_, from_utf8(text));
}

void QtServices::error_box_with_detail(std::string_view text, std::string_view detail) {
  if (detail.empty() || error_box_replaced_ || quit_requested()) {
    Services::error_box_with_detail(text, detail);
    return;
  }
  QMessageBox box(QMessageBox::Critical, application_title_, from_utf8(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setInformativeText(from_utf8(detail));
  box.exec();
}

void QtServices::diagnostic(std::string_view line) {
  std::fprintf(stderr, "%s\n", std::string(line).c_str());
}

void QtServices::request_quit() {
  Services::request_quit();
  QCoreApplication::exit(0);
}

void QtServices::beep() {
  QApplication::beep();
}

void QtServices::open_in_viewer(const std::filesystem::path& file) {
  // A URL, not a command line: no quoting to get wrong for names with spaces.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
}

void QtServices::show_history(const std::filesystem::path& file,
                              const controls::ProductNames& product_names) {
  if (quit_requested())
    return;
  if (history_window_) {
    history_window_->show_history(file, product_names);
  } else {
    history_window_ = new HistoryWindow(file, product_names);
    history_window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  history_window_->show();
  history_window_->raise();
  history_window_->activateWindow();
}

HistoryWindow* QtServices::history_window() const {
  return history_window_.data();
}

void QtServices::set_error_box(ErrorBox box) {
  error_box_ = std::move(box);
  error_box_replaced_ = true;
}

WindowBinding* QtServices::binding_for(const controls::Window& window) const {
  const auto found = bindings_.find(&window);
  return found == bindings_.end() ? nullptr : found->second;
}

void QtServices::attach(const controls::Window& window, WindowBinding& binding) {
  bindings_[&window] = &binding;
}

void QtServices::detach(const controls::Window& window) {
  bindings_.erase(&window);
}

void QtServices::timer_added(controls::Timer& timer) {
  auto qtimer = std::make_unique<QTimer>();
  QObject::connect(qtimer.get(), &QTimer::timeout, qtimer.get(), [this, &timer] { tick(timer); });
  timers_[&timer] = std::move(qtimer);
  timer_changed(timer);
}

// A timer this short wakes the program often enough for what waits for the end of a refresh
// period to wait for it.
void QtServices::note_ticking() {
  constexpr std::chrono::milliseconds kLongestTick{20};
  std::chrono::milliseconds tick{0};
  for (const auto& [timer, qtimer] : timers_) {
    const auto interval = timer->interval();
    if (timer->enabled() && interval.count() > 0 && interval <= kLongestTick &&
        (tick.count() == 0 || interval < tick)) {
      tick = interval;
    }
  }
  refresh_schedule_.set_tick(tick);
}

void QtServices::timer_changed(controls::Timer& timer) {
  QTimer& qtimer = *timers_.at(&timer);
  const auto interval = timer.interval().count();
  if (timer.enabled() && interval > 0) {
    // Only a real change reaches here, so a start is always a fresh period.
    qtimer.start(static_cast<int>(interval));
  } else {
    qtimer.stop();
  }
  note_ticking();
}

void QtServices::timer_removed(controls::Timer& timer) {
  const auto found = timers_.find(&timer);
  if (found == timers_.end())
    return;
  found->second->stop();
  found->second->disconnect();
  if (tick_depth_ > 0)
    retired_timers_.push_back(std::move(found->second));
  timers_.erase(found);
  note_ticking();
}

void QtServices::tick(controls::Timer& timer) {
  if (tick_depth_ == 0)
    retired_timers_.clear();
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(++d) {}
    ~Depth() { --depth; }
  } depth(tick_depth_);
  run_guarded([&timer] { timer.fire(); });
  refresh_schedule_.run_due();
}

}  // namespace tablo::ui
