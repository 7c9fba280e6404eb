#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "controls/controls.h"

class QWidget;

namespace tablo::ui {

class QtServices;

// Shows a window model in Qt widgets, one widget per control, and hands the operator's actions
// back to the models. The controls are those the window holds when it is bound; the models
// must outlive the binding.
class WindowBinding {
 public:
  // Throws std::logic_error for a control of a class it has no widget for.
  WindowBinding(controls::Window& window, QtServices& services);
  ~WindowBinding();
  WindowBinding(const WindowBinding&) = delete;
  WindowBinding& operator=(const WindowBinding&) = delete;

  // The widget that shows the control (the top-level widget for the window), or nullptr.
  QWidget* widget_for(const controls::Control& control) const;

  // Shows now what would show at the end of the refresh period: changes to the widgets that only
  // show reach them at most about 30 times a second.
  void flush();

  // Keeps one control's widget like its model; defined in ui/mirror.h.
  class Mirror;

 private:
  void bind_children(const controls::Container& container, QWidget* client);

  controls::Window& window_;
  QtServices& services_;
  std::vector<std::unique_ptr<Mirror>> mirrors_;
  std::unordered_map<const controls::Control*, Mirror*> mirror_of_;
  std::unique_ptr<QWidget> top_level_;
};

}  // namespace tablo::ui
