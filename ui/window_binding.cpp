/*
 * Builds one mirror for each control of a window by walking the container tree depth first. Each
 * mirror is kept both in creation order and by its control. The window's mirror comes first, and
 * each child's widget is made under its container's client widget. Construction starts the mirrors
 * in reverse order and then attaches the binding to the services. Destruction detaches first,
 * stops every mirror, and frees the top-level widget before the mirrors.
 */
#include "ui/window_binding.h"

#include <QWidget>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "ui/choice_mirrors.h"
#include "ui/mirror.h"
#include "ui/output_mirrors.h"
#include "ui/qt_services.h"
#include "ui/text_mirrors.h"
#include "ui/window_mirrors.h"

namespace tablo::ui {

namespace {

using namespace detail;

// Readable where the compiler can say it: the message is for whoever added the class.
std::string class_name(const controls::Control& control) {
  // The implementation's name for the dynamic type, which may be mangled.
  const char* name = typeid(control).name();
#if __has_include(<cxxabi.h>)
  // __cxa_demangle returns a malloc'd buffer, freed by std::free through the unique_ptr; any
  // status other than 0 means failure and falls back to the raw name.
  int status = -1;
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  if (status == 0)
    return readable.get();
#endif
  return name;
}

// The first class in this list that the control derives from picks its mirror, so a listed class
// deriving from an earlier one would get the earlier mirror.
std::unique_ptr<Mirror> make_mirror(controls::Control& control, QWidget* parent,
                                    QtServices& services) {
  if (auto* image = dynamic_cast<controls::Image*>(&control)) {
    return std::make_unique<ImageMirror>(*image, parent, services);
  }
  if (auto* panel = dynamic_cast<controls::Panel*>(&control)) {
    return std::make_unique<PanelMirror>(*panel, parent, services);
  }
  if (auto* label = dynamic_cast<controls::Label*>(&control)) {
    return std::make_unique<LabelMirror>(*label, parent, services);
  }
  if (auto* button = dynamic_cast<controls::Button*>(&control)) {
    return std::make_unique<ButtonMirror>(*button, parent, services);
  }
  if (auto* edit = dynamic_cast<controls::Edit*>(&control)) {
    return std::make_unique<EditMirror>(*edit, parent, services);
  }
  if (auto* box = dynamic_cast<controls::CheckBox*>(&control)) {
    return std::make_unique<CheckBoxMirror>(*box, parent, services);
  }
  if (auto* group = dynamic_cast<controls::RadioGroup*>(&control)) {
    return std::make_unique<RadioGroupMirror>(*group, parent, services);
  }
  if (auto* spin = dynamic_cast<controls::SpinEdit*>(&control)) {
    return std::make_unique<SpinEditMirror>(*spin, parent, services);
  }
  if (auto* combo = dynamic_cast<controls::ComboBox*>(&control)) {
    return std::make_unique<ComboBoxMirror>(*combo, parent, services);
  }
  if (auto* picker = dynamic_cast<controls::TimePicker*>(&control)) {
    return std::make_unique<TimePickerMirror>(*picker, parent, services);
  }
  if (auto* memo = dynamic_cast<controls::Memo*>(&control)) {
    return std::make_unique<MemoMirror>(*memo, parent, services);
  }
  if (auto* bar = dynamic_cast<controls::ProgressBar*>(&control)) {
    return std::make_unique<ProgressBarMirror>(*bar, parent, services);
  }
  if (auto* bar = dynamic_cast<controls::StatusBar*>(&control)) {
    return std::make_unique<StatusBarMirror>(*bar, parent, services);
  }
  // An empty widget in its place would hide that the control shows nothing of its model.
  throw std::logic_error("the window binding has no widget for a control of class " +
                         class_name(control));
}

}  // namespace

// ---- WindowBinding ----

WindowBinding::WindowBinding(controls::Window& window, QtServices& services)
    : window_(window), services_(services) {
  auto top = std::make_unique<WindowMirror>(window, services);
  // top_level_ owns the window's widget from here on, so the destructor can free it, and the child
  // widgets under it, before the mirrors.
  top_level_.reset(top->widget());
  QWidget* client = top->client();
  // The window itself is in the map, which is how widget_for returns the top-level widget for it.
  mirror_of_[&window] = top.get();
  mirrors_.push_back(std::move(top));
  bind_children(window, client);
  // Children first, so the window shows complete.
  for (auto it = mirrors_.rbegin(); it != mirrors_.rend(); ++it)
    (*it)->start();
  // Attached only once every mirror has started, so the services never see a half-started window.
  services_.attach(window_, *this);
}

WindowBinding::~WindowBinding() {
  services_.detach(window_);
  // No model reaches a widget, and no widget a model, while the widgets go.
  for (const auto& mirror : mirrors_)
    mirror->stop();
  // Freeing the top-level widget takes the child widgets with it while every mirror is already
  // stopped.
  top_level_.reset();
  mirrors_.clear();
}

QWidget* WindowBinding::widget_for(const controls::Control& control) const {
  const auto found = mirror_of_.find(&control);
  // A control that was not among the window's controls at binding time has no mirror and gets
  // nullptr.
  return found == mirror_of_.end() ? nullptr : found->second->widget();
}

void WindowBinding::flush() {
  // Creation order: the window first, then each container before its children.
  for (const auto& mirror : mirrors_)
    mirror->flush();
}

void WindowBinding::bind_children(const controls::Container& container, QWidget* client) {
  for (controls::Control* child : container.children()) {
    auto mirror = make_mirror(*child, client, services_);
    // Taken before the mirror is moved into the vector; children of a container are made under
    // this widget.
    QWidget* child_client = mirror->client();
    mirror_of_[child] = mirror.get();
    mirrors_.push_back(std::move(mirror));
    // Only containers recurse, with the child's own client widget as the parent of their children.
    if (const auto* inner = dynamic_cast<const controls::Container*>(child)) {
      bind_children(*inner, child_client);
    }
  }
}

}  // namespace tablo::ui
