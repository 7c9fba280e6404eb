/*
 * Links the three typing fields to their models: a line edit, a spin box and a time edit. Each
 * constructor builds the Qt widget, sends the operator's keys, clicks, edits and steps into the
 * model through act(), and hands the widget over with set_widget. Each update_widget writes the
 * model's state back, and sets a property only where the widget differs from the model.
 */
#include "ui/text_mirrors.h"

#include <QLineEdit>
#include <QTime>
#include <QTimeEdit>

#include "ui/conversions.h"
#include "ui/widgets.h"

namespace tablo::ui::detail {

// ---- Edit ----

EditMirror::EditMirror(controls::Edit& edit, QWidget* parent, QtServices& services)
    : Mirror(edit, services), edit_(edit) {
  auto* widget = new LineEdit(parent);
  // The value act returns goes back to LineEdit::keyPressEvent, which drops the key when it is
  // false.
  widget->on_typed = [this](char key) { return act([this, key] { edit_.operator_key(key); }); };
  widget->on_click = [this] { act([this] { edit_.operator_click(); }); };
  QObject::connect(widget, &QLineEdit::textEdited, widget, [this, widget](const QString& text) {
    act([this, widget, text] {
      // model_caret turns the widget's caret in this text into the model's caret.
      edit_.operator_edit(to_utf8(text), model_caret(text, caret_of(*widget)));
    });
  });
  // The handlers read the caret, so the model follows every move the operator makes.
  QObject::connect(widget, &QLineEdit::cursorPositionChanged, widget, [this, widget] {
    const QString text = widget->text();
    const std::string model_text = to_utf8(text);
    if (model_text != edit_.text())
      return;  // a text change reports its own caret
    act([this, widget, text, model_text] {
      edit_.operator_edit(model_text, model_caret(text, caret_of(*widget)));
    });
  });
  set_widget(widget);
}

void EditMirror::update_widget() {
  auto& widget = static_cast<QLineEdit&>(*this->widget());
  const QString text = from_utf8(edit_.text());
  if (widget.text() != text)
    widget.setText(text);
  // widget_caret maps the model's caret into the widget's positions; comparing first keeps
  // cursorPositionChanged from firing when nothing moved.
  const int caret = widget_caret(edit_.text(), edit_.caret());
  if (caret_of(widget) != caret)
    widget.setCursorPosition(caret);
  update_control(edit_.color());
}

// ---- SpinEdit ----

SpinEditMirror::SpinEditMirror(controls::SpinEdit& spin, QWidget* parent, QtServices& services)
    : Mirror(spin, services), spin_(spin) {
  auto* widget = new SpinBox(parent);
  widget->setKeyboardTracking(true);
  // SpinBox::stepBy only calls on_step, so an arrow or wheel step changes the model, and the
  // widget shows the new value at its next update.
  widget->on_step = [this](int steps) {
    act([this, steps] { spin_.set_value(spin_.value() + steps); });
  };
  // LineEdit's sibling SpinBox calls this only when focus leaves for a reason other than a window
  // switch or a popup.
  widget->on_leave = [this] { act([this] { spin_.operator_leave(); }); };
  QObject::connect(widget->editor(), &QLineEdit::textEdited, widget, [this](const QString& text) {
    act([this, text] { spin_.operator_edit(to_utf8(text)); });
  });
  set_widget(widget);
}

void SpinEditMirror::update_widget() {
  // Only the editor's text is written: the model's text is what the box shows.
  QLineEdit& editor = *static_cast<SpinBox&>(*widget()).editor();
  const QString text = from_utf8(spin_.text());
  if (editor.text() != text)
    editor.setText(text);
  update_control();
}

// ---- TimePicker ----

TimePickerMirror::TimePickerMirror(controls::TimePicker& picker, QWidget* parent,
                                   QtServices& services)
    : Mirror(picker, services), picker_(picker) {
  auto* widget = new QTimeEdit(parent);
  // Qt emits timeChanged for setTime too, so the time set in update_widget also comes back here.
  QObject::connect(widget, &QTimeEdit::timeChanged, widget, [this](QTime time) {
    act([this, time] { picker_.operator_set_time({time.hour(), time.minute(), time.second()}); });
  });
  set_widget(widget);
}

void TimePickerMirror::update_widget() {
  auto& widget = static_cast<QTimeEdit&>(*this->widget());
  const QString format = from_utf8(picker_.display_format());
  if (widget.displayFormat() != format)
    widget.setDisplayFormat(format);
  const controls::TimeOfDay time = picker_.time();
  const QTime qtime(time.hour, time.minute, time.second);
  if (widget.time() != qtime)
    widget.setTime(qtime);
  update_control();
}

}  // namespace tablo::ui::detail
