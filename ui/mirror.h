#pragma once

// The base of the mirrors: one per control, each keeps one widget like its model.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "controls/controls.h"
#include "ui/window_binding.h"

class QWidget;

namespace tablo::ui {

class QtServices;

class WindowBinding::Mirror {
 public:
  Mirror(controls::Control& model, QtServices& services);
  virtual ~Mirror();
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  QWidget* widget() const { return widget_; }
  // Where the widgets of the children go.
  virtual QWidget* client() const { return widget_; }

  void start();
  void stop();

  // Brings the widget up to date; signals are blocked so nothing comes back.
  void sync();
  // Applies now a change that waits for the end of its period or for the widget to show.
  void flush();

 protected:
  // For a control that only shows: its widget follows the model at most once a refresh period,
  // the last change always included, and while a window or panel around it is hidden, once it
  // shows.
  void follow_at_refresh_rate() { throttled_ = true; }

  virtual void update_widget() = 0;
  // How long a followed change may wait after the last one shown.
  virtual std::chrono::milliseconds hold_for() const;

  // The common state of a child control.
  void update_control(controls::Color background = controls::kColorWindow,
                      bool button_face = false);

  // An operator's action: through the guard, then the widget shows what the model made of it.
  // False when the action failed.
  bool act(const std::function<void()>& action);

  void set_widget(QWidget* widget) {
    widget_ = widget;
    applied_look_.reset();
  }

 private:
  class Pending;

  void model_changed();

  // Fonts and palettes are costly to build and compare, and change rarely: they are applied
  // only when the model's differ from those last applied.
  struct Look {
    controls::Font font;
    controls::Color background = controls::kColorWindow;
    bool button_face = false;
    bool operator==(const Look&) const = default;
  };

  controls::Control& model_;
  QtServices& services_;
  QWidget* widget_ = nullptr;
  int observer_ = 0;
  bool stopped_ = false;
  std::optional<Look> applied_look_;
  bool throttled_ = false;
  std::chrono::steady_clock::time_point last_sync_;
  std::unique_ptr<Pending> pending_;  // for a throttled mirror, from its start
};

namespace detail {
using Mirror = WindowBinding::Mirror;
}  // namespace detail

}  // namespace tablo::ui
