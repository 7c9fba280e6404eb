/*
 * Declares the four choice mirrors, each deriving from Mirror, holding a reference to its control
 * model and overriding update_widget() to copy that model into its widget.
 */
#pragma once

// The mirrors of what the operator clicks: the button and the choices (check box, combo box,
// radio group).

#include <string>
#include <vector>

#include "controls/controls.h"
#include "ui/mirror.h"

class QButtonGroup;
class QGroupBox;

namespace tablo::ui::detail {

class ButtonMirror : public Mirror {
 public:
  ButtonMirror(controls::Button& button, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::Button& button_;
};

class CheckBoxMirror : public Mirror {
 public:
  CheckBoxMirror(controls::CheckBox& box, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::CheckBox& box_;
};

class ComboBoxMirror : public Mirror {
 public:
  ComboBoxMirror(controls::ComboBox& combo, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::ComboBox& combo_;
  // The items as last put into the QComboBox, compared with the model's to skip a rebuild.
  std::vector<std::string> shown_items_;
};

class RadioGroupMirror : public Mirror {
 public:
  RadioGroupMirror(controls::RadioGroup& group, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  void rebuild(QGroupBox& widget);

  controls::RadioGroup& group_;
  // Created in the constructor as a child of the group box; holds one radio button per item, with
  // the item's index as its id.
  QButtonGroup* buttons_ = nullptr;
  std::vector<std::string> shown_items_;
  // The column count of the last rebuild; together with shown_items_ it decides when to rebuild.
  int shown_columns_ = 0;
};

}  // namespace tablo::ui::detail
