#include "ui/widgets.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/conversions.h"

namespace tablo::ui::detail {

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The model decides; its visibility hides the widget.
  event->ignore();
  if (on_close_box)
    on_close_box();
}

void PanelFrame::set_caption(const QString& caption) {
  if (caption_ == caption)
    return;
  caption_ = caption;
  update();
}

void PanelFrame::paintEvent(QPaintEvent* event) {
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
