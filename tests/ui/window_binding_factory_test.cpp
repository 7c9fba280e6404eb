// Which widget the binding makes for each control class, and that it refuses a class it has no
// widget for instead of leaving an empty space in the window.

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "ui/qt_services.h"
#include "ui/window_binding.h"

namespace tablo::ui {
namespace {

using MakeControl = std::function<std::unique_ptr<controls::Control>(controls::Container*)>;

template <typename Control, typename... Args>
MakeControl make(Args... args) {
  return
      [args...](controls::Container* parent) { return std::make_unique<Control>(parent, args...); };
}

// The exact class, not a base: a label and a memo are both QFrames, like the panel.
std::string class_of(const QWidget* widget) {
  return widget == nullptr ? "no widget" : widget->metaObject()->className();
}

TEST(WindowBindingFactory, EachControlClassGetsItsOwnWidget) {
  const struct {
    const char* control;
    MakeControl make;
    const char* widget;
  } rows[] = {
      {"Panel", make<controls::Panel>(), "QFrame"},
      {"Label", make<controls::Label>(), "QLabel"},
      {"Image", make<controls::Image>(), "QLabel"},
      {"Button", make<controls::Button>(), "QPushButton"},
      {"Edit", make<controls::Edit>(), "QLineEdit"},
      {"CheckBox", make<controls::CheckBox>(), "QCheckBox"},
      {"RadioGroup", make<controls::RadioGroup>(), "QGroupBox"},
      {"SpinEdit", make<controls::SpinEdit>(1, 10, 5), "QAbstractSpinBox"},
      {"ComboBox", make<controls::ComboBox>(), "QComboBox"},
      {"TimePicker", make<controls::TimePicker>(), "QTimeEdit"},
      {"Memo", make<controls::Memo>(), "QPlainTextEdit"},
      {"ProgressBar", make<controls::ProgressBar>(), "QProgressBar"},
      {"StatusBar", make<controls::StatusBar>(), "QStatusBar"},
  };
  QtServices services{"Test title"};
  controls::Window window;
  window.set_geometry({0, 0, 400, 300});
  std::vector<std::unique_ptr<controls::Control>> children;
  for (const auto& row : rows)
    children.push_back(row.make(&window));

  const WindowBinding binding(window, services);
  EXPECT_EQ(class_of(binding.widget_for(window)), "QMainWindow");
  for (std::size_t i = 0; i < children.size(); ++i)
    EXPECT_EQ(class_of(binding.widget_for(*children[i])), rows[i].widget) << rows[i].control;
}

// A control class added to the models but not to the binding.
class Gauge : public controls::Control {
 public:
  using Control::Control;
};

TEST(WindowBindingFactory, AControlClassWithoutAWidgetIsRefusedByName) {
  QtServices services{"Test title"};
  controls::Window window;
  controls::Panel panel{&window};
  controls::Label label{&panel};
  Gauge gauge{&panel};

  try {
    const WindowBinding binding(window, services);
    FAIL() << "bound a control without a widget";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("Gauge"), std::string::npos) << error.what();
  }
  EXPECT_EQ(services.binding_for(window), nullptr);
}

}  // namespace
}  // namespace tablo::ui
