#include "ui/mirror.h"

#include <QSignalBlocker>
#include <QWidget>

#include "ui/conversions.h"
#include "ui/qt_services.h"

namespace tablo::ui {

void WindowBinding::Mirror::start() {
  observer_ = model_.add_observer([this] { sync(); });
  sync();
}

void WindowBinding::Mirror::stop() {
  if (stopped_)
    return;
  stopped_ = true;
  model_.remove_observer(observer_);
}

void WindowBinding::Mirror::sync() {
  if (stopped_)
    return;
  const QSignalBlocker blocker(widget_);
  update_widget();
}

void WindowBinding::Mirror::update_control(controls::Color background, bool button_face) {
  widget_->setEnabled(model_.enabled());
  const QRect geometry = detail::to_qrect(model_.geometry());
  if (widget_->geometry() != geometry)
    widget_->setGeometry(geometry);
  detail::apply_font(*widget_, model_.font());
  detail::paint(*widget_, model_.font().color, background, button_face);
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
