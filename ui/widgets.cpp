#include "ui/widgets.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/conversions.h"

namespace tablo::ui::detail {

WindowWidget::WindowWidget() {
  paint_timer_.setSingleShot(true);
  QObject::connect(&paint_timer_, &QTimer::timeout, this, [this] { paint_pending(); });
}

bool WindowWidget::event(QEvent* event) {
  // Qt asks for a paint of the window's dirty region with this event, posted for update() and
  // sent at once for repaint(); the region stays dirty until the paint that comes.
  if (event->type() == QEvent::UpdateRequest) {
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - last_paint_;
    if (since < kRefreshInterval) {
      if (!paint_timer_.isActive()) {
        paint_timer_.start(std::chrono::ceil<std::chrono::milliseconds>(kRefreshInterval - since));
      }
      return true;
    }
    last_paint_ = now;
    paint_timer_.stop();
  }
  return QMainWindow::event(event);
}

void WindowWidget::paint_pending() {
  // Qt posts no further request until this one is served, so it must always come.
  last_paint_ = std::chrono::steady_clock::now();
  QEvent request(QEvent::UpdateRequest);
  QMainWindow::event(&request);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The model decides; its visibility hides the widget.
  event->ignore();
  if (on_close_box)
    on_close_box();
}

bool StatusBar::event(QEvent* event) {
  if (event->type() != QEvent::LayoutRequest)
    return QStatusBar::event(event);
  // The layout has placed the panels by now; a panel that only shows a new text draws itself.
  std::vector<Item> items = layout();
  const int font_height = fontMetrics().height();
  if (items == laid_out_ && font_height == font_height_)
    return QWidget::event(event);
  laid_out_ = std::move(items);
  font_height_ = font_height;
  return QStatusBar::event(event);
}

// What QStatusBar's own handling looks at: where the panels are and the heights they ask for.
std::vector<StatusBar::Item> StatusBar::layout() const {
  std::vector<Item> items;
  for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    items.push_back({child->geometry(), child->isVisible(), child->minimumHeight(),
                     child->maximumHeight(), child->minimumSizeHint().height()});
  }
  return items;
}

void PanelFrame::set_caption(const QString& caption) {
  if (caption_ == caption)
    return;
  caption_ = caption;
  update();
}

void PanelFrame::paintEvent(QPaintEvent* event) {
  // A child drawn again (a progress bar's next frame) asks for its own area only, where the
  // frame would be clipped away whole.
  if (!contentsRect().contains(event->rect()))
    QFrame::paintEvent(event);
  if (caption_.isEmpty())
    return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
  // The model sees the key before the edit applies it.
  if (const auto key = typed_character(*event); key && on_typed && !on_typed(*key))
    return;
  QLineEdit::keyPressEvent(event);
}

void LineEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  pressed_ = event->button() == Qt::LeftButton;
}

void LineEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  // A click ends where it began; a double click is still one click.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click && on_click)
    on_click();
}

void SpinBox::stepBy(int steps) {
  if (on_step)
    on_step(steps);
}

void SpinBox::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  // Switching to another program or opening a popup does not leave the field.
  const bool left =
      event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
  if (left && on_leave)
    on_leave();
}

}  // namespace tablo::ui::detail
