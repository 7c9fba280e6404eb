#pragma once

// The base of the mirrors: one per control, each keeps one widget like its model.

#include <functional>

#include "controls/controls.h"
#include "ui/window_binding.h"

class QWidget;

namespace tablo::ui {

class QtServices;

class WindowBinding::Mirror {
 public:
  Mirror(controls::Control& model, QtServices& services) : model_(model), services_(services) {}
  virtual ~Mirror() { stop(); }
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  QWidget* widget() const { return widget_; }
  // Where the widgets of the children go.
  virtual QWidget* client() const { return widget_; }

  void start();
  void stop();

  // Brings the widget up to date; signals are blocked so nothing comes back.
  void sync();

 protected:
  virtual void update_widget() = 0;

  // The common state of a child control.
  void update_control(controls::Color background = controls::kColorWindow,
                      bool button_face = false);

  // An operator's action: through the guard, then the widget shows what the model made of it.
  // False when the action failed.
  bool act(const std::function<void()>& action);

  void set_widget(QWidget* widget) { widget_ = widget; }

 private:
  controls::Control& model_;
  QtServices& services_;
  QWidget* widget_ = nullptr;
  int observer_ = 0;
  bool stopped_ = false;
};

namespace detail {
using Mirror = WindowBinding::Mirror;
}  // namespace detail

}  // namespace tablo::ui
