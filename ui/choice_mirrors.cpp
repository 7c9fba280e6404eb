/*
 * Keeps Qt widgets in step with four operator-facing controls: a push button, a check box, a combo
 * box and a radio group. Each constructor creates the widget under the given parent, routes the
 * widget's user signal through act() to the control model, and hands the widget to set_widget().
 * update_widget() then copies the model's state back into the widget, setting a property only when
 * it differs, and ends with update_control(). The combo and radio mirrors keep the items last
 * shown, so the widget's item list is rebuilt only when the model's list changes.
 */
#include "ui/choice_mirrors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>

#include "ui/conversions.h"
#include "ui/widgets.h"

namespace tablo::ui::detail {

// ---- Button ----

ButtonMirror::ButtonMirror(controls::Button& button, QWidget* parent, QtServices& services)
    : Mirror(button, services), button_(button) {
  auto* widget = new PushButton(parent);
  // With auto-default off, the button never becomes a dialog's default button when it has focus,
  // so Enter does not click it.
  widget->setAutoDefault(false);
  QObject::connect(widget, &QPushButton::clicked, widget,
                   [this] { act([this] { button_.click(); }); });
  set_widget(widget);
}

void ButtonMirror::update_widget() {
  auto& widget = static_cast<QPushButton&>(*this->widget());
  const QString caption = from_utf8(button_.caption());
  if (widget.text() != caption)
    widget.setText(caption);
  update_control();
}

// ---- CheckBox ----

CheckBoxMirror::CheckBoxMirror(controls::CheckBox& box, QWidget* parent, QtServices& services)
    : Mirror(box, services), box_(box) {
  auto* widget = new CheckBox(parent);
  // clicked fires only for the operator's click, not for the setChecked in update_widget(), so
  // writing the model's state back never toggles the model again.
  QObject::connect(widget, &QCheckBox::clicked, widget, [this] { act([this] { box_.toggle(); }); });
  set_widget(widget);
}

void CheckBoxMirror::update_widget() {
  auto& widget = static_cast<QCheckBox&>(*this->widget());
  const QString caption = from_utf8(box_.caption());
  if (widget.text() != caption)
    widget.setText(caption);
  widget.setChecked(box_.checked());
  update_control();
}

// ---- ComboBox ----

ComboBoxMirror::ComboBoxMirror(controls::ComboBox& combo, QWidget* parent, QtServices& services)
    : Mirror(combo, services), combo_(combo) {
  auto* widget = new QComboBox(parent);
  // activated fires only for the operator's choice, not for setCurrentIndex, clear or addItems, so
  // refreshing the widget never selects in the model.
  QObject::connect(widget, &QComboBox::activated, widget,
                   [this](int index) { act([this, index] { combo_.operator_select(index); }); });
  set_widget(widget);
}

void ComboBoxMirror::update_widget() {
  auto& widget = static_cast<QComboBox&>(*this->widget());
  // Comparing with the copy last shown avoids clearing the list, which would also drop the current
  // index, on every update.
  if (shown_items_ != combo_.items()) {
    shown_items_ = combo_.items();
    QStringList items;
    for (const auto& item : shown_items_)
      items.append(from_utf8(item));
    widget.clear();
    widget.addItems(items);
  }
  // A text that is no item shows while no item is selected.
  const QString text = from_utf8(combo_.text());
  if (widget.placeholderText() != text)
    widget.setPlaceholderText(text);
  if (widget.currentIndex() != combo_.item_index())
    widget.setCurrentIndex(combo_.item_index());
  // A count below 1 is raised to 1, so the popup shows at least one row.
  widget.setMaxVisibleItems(std::max(combo_.drop_down_count(), 1));
  update_control(combo_.color(), true);
}

// ---- RadioGroup ----

RadioGroupMirror::RadioGroupMirror(controls::RadioGroup& group, QWidget* parent,
                                   QtServices& services)
    : Mirror(group, services), group_(group) {
  auto* widget = new GroupBox(parent);
  // The button group is a child of the group box, so it goes with the box; rebuild() fills it.
  buttons_ = new QButtonGroup(widget);
  // The id that idClicked carries is the item's index given in rebuild(), so it passes straight to
  // the model.
  QObject::connect(buttons_, &QButtonGroup::idClicked, widget,
                   [this](int index) { act([this, index] { group_.set_item_index(index); }); });
  set_widget(widget);
}

void RadioGroupMirror::update_widget() {
  auto& widget = static_cast<QGroupBox&>(*this->widget());
  const QString caption = from_utf8(group_.caption());
  if (widget.title() != caption)
    widget.setTitle(caption);
  // A change to either the items or the number of columns replaces every button.
  if (shown_items_ != group_.items() || shown_columns_ != group_.columns())
    rebuild(widget);

  // The group's signals stay blocked while the model's index is written back to the buttons.
  const QSignalBlocker blocker(buttons_);
  const int index = group_.item_index();
  if (index >= 0) {
    // Index 2 with five items checks the third button, and exclusivity unchecks the one checked
    // before.
    buttons_->button(index)->setChecked(true);
  } else if (buttons_->checkedButton() != nullptr) {
    // An exclusive group never unchecks its last button.
    buttons_->setExclusive(false);
    buttons_->checkedButton()->setChecked(false);
    buttons_->setExclusive(true);
  }
  update_control();
}

// Items fill the columns top to bottom, as many to a column as it takes.
void RadioGroupMirror::rebuild(QGroupBox& widget) {
  shown_items_ = group_.items();
  shown_columns_ = group_.columns();
  for (QAbstractButton* button : buttons_->buttons()) {
    buttons_->removeButton(button);
    button->hide();
    // The button may be the one whose click changed the items.
    button->deleteLater();
  }
  // The old layout goes first because a widget takes a new layout only when it has none.
  delete widget.layout();
  auto* layout = new QGridLayout(&widget);
  // The groups were designed 41 pixels high for a row of items under the caption.
  layout->setContentsMargins(6, 0, 6, 0);
  layout->setSpacing(0);
  const int count = static_cast<int>(shown_items_.size());
  const int columns = std::max(shown_columns_, 1);
  // Rows is the ceiling of count over columns: 7 items in 3 columns give 3 rows, so item 4 lands
  // at row 1, column 1 and item 6 at row 0, column 2; with no items there is still one row.
  const int rows = std::max((count + columns - 1) / columns, 1);
  for (int i = 0; i < count; ++i) {
    auto* button = new RadioButton(from_utf8(shown_items_[static_cast<std::size_t>(i)]), &widget);
    buttons_->addButton(button, i);
    layout->addWidget(button, i % rows, i / rows);
  }
  // Equal stretch spreads the rows and columns evenly over the box.
  for (int row = 0; row < rows; ++row)
    layout->setRowStretch(row, 1);
  for (int column = 0; column < columns; ++column)
    layout->setColumnStretch(column, 1);
}

}  // namespace tablo::ui::detail
