#include "ui/mirror.h"

#include <QEvent>
#include <QObject>
#include <QSignalBlocker>
#include <QWidget>

#include "ui/conversions.h"
#include "ui/qt_services.h"
#include "ui/widgets.h"

namespace tablo::ui {

// What a widget that only shows has still to show: a change made while something around it was
// hidden. A change within the refresh period waits in the services' refresh schedule.
class WindowBinding::Mirror::Pending : public QObject {
 public:
  explicit Pending(Mirror& mirror) : mirror_(mirror) { mirror_.widget()->installEventFilter(this); }

  bool while_hidden = false;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    // Sent before the first paint that shows the widget.
    if (event->type() == QEvent::Show && while_hidden)
      mirror_.sync();
    return false;
  }

 private:
  Mirror& mirror_;
};

WindowBinding::Mirror::Mirror(controls::Control& model, QtServices& services)
    : model_(model), services_(services) {}

WindowBinding::Mirror::~Mirror() {
  stop();
}

void WindowBinding::Mirror::start() {
  if (throttled_)
    pending_ = std::make_unique<Pending>(*this);
  observer_ = model_.add_observer([this] { model_changed(); });
  sync();
}

void WindowBinding::Mirror::stop() {
  if (stopped_)
    return;
  stopped_ = true;
  model_.remove_observer(observer_);
  if (pending_)
    services_.refresh_schedule().cancel(this);
}

void WindowBinding::Mirror::sync() {
  if (stopped_)
    return;
  if (pending_) {
    last_sync_ = std::chrono::steady_clock::now();
    services_.refresh_schedule().cancel(this);
    pending_->while_hidden = false;
  }
  const QSignalBlocker blocker(widget_);
  update_widget();
}

void WindowBinding::Mirror::flush() {
  if (pending_ && (services_.refresh_schedule().due(this) != nullptr || pending_->while_hidden))
    sync();
}

void WindowBinding::Mirror::model_changed() {
  if (!pending_) {
    sync();
    return;
  }
  // Shown by its model, but not on the screen: nobody sees it before it shows. A widget its model
  // hides follows at once, since the change may be the one that shows it.
  if (!widget_->isHidden() && !widget_->isVisible()) {
    pending_->while_hidden = true;
    return;
  }
  const auto since = std::chrono::steady_clock::now() - last_sync_;
  const auto hold = hold_for();
  if (since >= hold) {
    sync();
    return;
  }
  // A change that may not wait as long as the one before it brings the time forward.
  const auto due = last_sync_ + hold;
  detail::RefreshSchedule& schedule = services_.refresh_schedule();
  if (const auto* held = schedule.due(this); held != nullptr && *held <= due)
    return;
  schedule.schedule(this, due, [this] { sync(); });
}

std::chrono::milliseconds WindowBinding::Mirror::hold_for() const {
  return detail::kRefreshInterval;
}

void WindowBinding::Mirror::update_control(controls::Color background, bool button_face) {
  widget_->setEnabled(model_.enabled());
  const QRect geometry = detail::to_qrect(model_.geometry());
  if (widget_->geometry() != geometry)
    widget_->setGeometry(geometry);
  const Look look{model_.font(), background, button_face};
  if (applied_look_ != look) {
    detail::apply_font(*widget_, look.font);
    detail::paint(*widget_, look.font.color, background, button_face);
    applied_look_ = look;
  }
  const QString tooltip = detail::from_utf8(model_.tooltip());
  if (widget_->toolTip() != tooltip)
    widget_->setToolTip(tooltip);
  detail::apply_visible(*widget_, model_.visible());
}

bool WindowBinding::Mirror::act(const std::function<void()>& action) {
  if (stopped_)
    return false;
  bool finished = false;
  services_.run_guarded([&action, &finished] {
    action();
    finished = true;
  });
  sync();
  return finished;
}

}  // namespace tablo::ui
