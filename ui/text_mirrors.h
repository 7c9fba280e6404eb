#pragma once

// The mirrors of the fields the operator types into: the edit, the spin edit and the time picker.

#include "controls/controls.h"
#include "ui/mirror.h"

namespace tablo::ui::detail {

class EditMirror : public Mirror {
 public:
  EditMirror(controls::Edit& edit, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::Edit& edit_;
};

class SpinEditMirror : public Mirror {
 public:
  SpinEditMirror(controls::SpinEdit& spin, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::SpinEdit& spin_;
};

class TimePickerMirror : public Mirror {
 public:
  TimePickerMirror(controls::TimePicker& picker, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::TimePicker& picker_;
};

}  // namespace tablo::ui::detail
