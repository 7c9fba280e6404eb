#pragma once

// The mirrors of the containers: the window with its menu, and the panel.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "ui/mirror.h"

class QAction;
class QMainWindow;

namespace tablo::ui::detail {

class WindowMirror : public Mirror {
 public:
  WindowMirror(controls::Window& window, QtServices& services);
  QWidget* client() const override { return client_; }

 protected:
  void update_widget() override;

 private:
  // What the menu bar was built from; the bar is rebuilt only when this changes.
  struct MenuShape {
    std::string caption;
    bool visible = true;
    bool enabled = true;
    std::vector<MenuShape> items;
    bool operator==(const MenuShape&) const = default;
  };

  struct Placement {
    controls::Rect rect;
    bool fixed = false;
    int menu_height = 0;
    bool operator==(const Placement&) const = default;
  };

  static std::vector<MenuShape> shape_of(const std::vector<controls::MenuItem>& items);
  // The same items under the same captions, whatever they enable or show.
  static bool same_items(const std::vector<MenuShape>& a, const std::vector<MenuShape>& b);

  void update_geometry(QMainWindow& widget);
  void centre(QWidget& widget);
  void update_menu(QMainWindow& widget);
  // Returns the next action after the items.
  std::size_t update_actions(const std::vector<MenuShape>& items, std::size_t next);
  template <typename Target>
  void add_items(Target& target, const std::vector<controls::MenuItem>& items,
                 const std::vector<std::size_t>& path);
  void click(const std::vector<std::size_t>& path);

  controls::Window& window_;
  QWidget* client_ = nullptr;
  std::vector<MenuShape> menu_shape_;
  // The actions of the items, each before those of its submenu.
  std::vector<QAction*> actions_;
  bool has_menu_ = false;
  std::optional<Placement> applied_;
  std::optional<controls::Font> applied_font_;
};

class PanelMirror : public Mirror {
 public:
  PanelMirror(controls::Panel& panel, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  QWidget* make(QWidget* parent);
  void replace();

  controls::Panel& panel_;
  bool framed_ = false;
};

}  // namespace tablo::ui::detail
