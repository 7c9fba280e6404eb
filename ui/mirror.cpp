#include "ui/mirror.h"

#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include "ui/conversions.h"
#include "ui/qt_services.h"
#include "ui/widgets.h"

namespace tablo::ui {

WindowBinding::Mirror::~Mirror() {
  stop();
}

void WindowBinding::Mirror::start() {
  observer_ = model_.add_observer([this] { model_changed(); });
  sync();
}

void WindowBinding::Mirror::stop() {
  if (stopped_)
    return;
  stopped_ = true;
  model_.remove_observer(observer_);
  if (pending_)
    pending_->stop();
}

void WindowBinding::Mirror::sync() {
  if (stopped_)
    return;
  last_sync_ = std::chrono::steady_clock::now();
  if (pending_)
    pending_->stop();
  const QSignalBlocker blocker(widget_);
  update_widget();
}

void WindowBinding::Mirror::flush() {
  if (pending_ && pending_->isActive())
    sync();
}

void WindowBinding::Mirror::model_changed() {
  if (!throttled_) {
    sync();
    return;
  }
  if (pending_ && pending_->isActive())
    return;
  const auto since = std::chrono::steady_clock::now() - last_sync_;
  if (since >= detail::kRefreshInterval) {
    sync();
    return;
  }
  if (!pending_) {
    pending_ = std::make_unique<QTimer>();
    pending_->setSingleShot(true);
    QObject::connect(pending_.get(), &QTimer::timeout, pending_.get(), [this] { sync(); });
  }
  pending_->start(std::chrono::ceil<std::chrono::milliseconds>(detail::kRefreshInterval - since));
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
