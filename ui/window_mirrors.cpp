#include "ui/window_mirrors.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "ui/conversions.h"
#include "ui/qt_services.h"
#include "ui/widgets.h"

namespace tablo::ui::detail {

// ---- Window ----

WindowMirror::WindowMirror(controls::Window& window, QtServices& services)
    : Mirror(window, services), window_(window) {
  auto* widget = new WindowWidget(services.refresh_schedule());
  widget->on_close_box = [this] { act([this] { window_.close(); }); };
  client_ = new QWidget;
  widget->setCentralWidget(client_);
  set_widget(widget);
}

void WindowMirror::update_widget() {
  auto& widget = static_cast<WindowWidget&>(*this->widget());
  const QString title = from_utf8(window_.caption());
  if (widget.windowTitle() != title)
    widget.setWindowTitle(title);
  update_menu(widget);
  widget.setEnabled(window_.enabled());
  if (applied_font_ != window_.font()) {
    apply_font(*client_, window_.font());
    paint(*client_, window_.font().color, controls::kColorWindow);
    applied_font_ = window_.font();
  }
  update_geometry(widget);

  if (widget.isHidden() == window_.visible()) {
    if (window_.visible() && window_.centred())
      centre(widget);
    widget.setVisible(window_.visible());
  }
}

// The model holds the outer size; the widget is the client area plus Qt's own menu bar.
void WindowMirror::update_geometry(QMainWindow& widget) {
  const controls::Rect& rect = window_.geometry();
  const int menu_height = has_menu_ ? widget.menuBar()->sizeHint().height() : 0;
  const QSize size(window_.client_width(), window_.client_height() + menu_height);
  const Placement placement{rect, window_.fixed_size(), menu_height};
  if (applied_ && *applied_ == placement)
    return;
  // Moving only on a change of the model leaves where the operator dragged the window.
  const bool moved =
      !applied_ || applied_->rect.left != rect.left || applied_->rect.top != rect.top;
  applied_ = placement;
  if (window_.fixed_size()) {
    widget.setFixedSize(size);
  } else {
    widget.setMinimumSize(0, 0);
    widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget.resize(size);
  }
  if (moved && !window_.centred())
    widget.move(rect.left, rect.top);
}

void WindowMirror::centre(QWidget& widget) {
  const QScreen* screen =
      widget.screen() != nullptr ? widget.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return;
  const QRect area = screen->availableGeometry();
  widget.move(area.center() - QPoint(widget.width() / 2, widget.height() / 2));
}

void WindowMirror::update_menu(QMainWindow& widget) {
  auto shape = shape_of(window_.menu());
  if (shape == menu_shape_)
    return;
  // An exchange disables an item and enables it again: that much changes the actions, since a
  // new bar lays out and draws the whole window again.
  if (has_menu_ && same_items(shape, menu_shape_)) {
    menu_shape_ = std::move(shape);
    update_actions(menu_shape_, 0);
    return;
  }
  menu_shape_ = std::move(shape);
  actions_.clear();
  has_menu_ = !window_.menu().empty();
  if (!has_menu_) {
    widget.setMenuBar(nullptr);
    return;
  }
  // A new bar: the old one may be the sender of the action that changed the menu, and Qt
  // deletes it only once the event is over.
  auto* bar = new QMenuBar;
  add_items(*bar, window_.menu(), {});
  widget.setMenuBar(bar);
}

std::size_t WindowMirror::update_actions(const std::vector<MenuShape>& items, std::size_t next) {
  for (const MenuShape& item : items) {
    QAction* action = actions_.at(next++);
    action->setVisible(item.visible);
    action->setEnabled(item.enabled);
    next = update_actions(item.items, next);
  }
  return next;
}

template <typename Target>
void WindowMirror::add_items(Target& target, const std::vector<controls::MenuItem>& items,
                             const std::vector<std::size_t>& path) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const controls::MenuItem& item = items[i];
    std::vector<std::size_t> item_path = path;
    item_path.push_back(i);
    QAction* action = nullptr;
    QMenu* menu = nullptr;
    if (item.caption == "-") {
      action = target.addSeparator();
    } else if (!item.items.empty()) {
      menu = target.addMenu(from_utf8(item.caption));
      // Opening a submenu is a click on its item, which may update the items first.
      QObject::connect(menu, &QMenu::aboutToShow, menu, [this, item_path] { click(item_path); });
      action = menu->menuAction();
    } else {
      action = target.addAction(from_utf8(item.caption));
      QObject::connect(action, &QAction::triggered, action,
                       [this, item_path] { click(item_path); });
    }
    action->setVisible(item.visible);
    action->setEnabled(item.enabled);
    actions_.push_back(action);
    if (menu != nullptr)
      add_items(*menu, item.items, item_path);
  }
}

// The item is looked up when clicked, so a menu replaced since is never run stale.
void WindowMirror::click(const std::vector<std::size_t>& path) {
  act([this, &path] {
    const std::vector<controls::MenuItem>* items = &window_.menu();
    const controls::MenuItem* item = nullptr;
    for (const std::size_t index : path) {
      if (index >= items->size())
        return;
      item = &(*items)[index];
      // A click that Qt delivered before the model disabled the item is dropped.
      if (!item->enabled)
        return;
      items = &item->items;
    }
    // A copy: the handler may replace the menu that holds it.
    const controls::Handler handler = item != nullptr ? item->on_click : nullptr;
    if (handler)
      handler();
  });
}

std::vector<WindowMirror::MenuShape> WindowMirror::shape_of(
    const std::vector<controls::MenuItem>& items) {
  std::vector<MenuShape> shape;
  shape.reserve(items.size());
  for (const auto& item : items) {
    shape.push_back({item.caption, item.visible, item.enabled, shape_of(item.items)});
  }
  return shape;
}

bool WindowMirror::same_items(const std::vector<MenuShape>& a, const std::vector<MenuShape>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const MenuShape& x, const MenuShape& y) {
                      return x.caption == y.caption && same_items(x.items, y.items);
                    });
}

// ---- Panel ----

PanelMirror::PanelMirror(controls::Panel& panel, QWidget* parent, QtServices& services)
    : Mirror(panel, services), panel_(panel) {
  set_widget(make(parent));
}

void PanelMirror::update_widget() {
  if (panel_.framed() != framed_)
    replace();
  const QString caption = from_utf8(panel_.caption());
  if (auto* box = qobject_cast<QGroupBox*>(widget())) {
    if (box->title() != caption)
      box->setTitle(caption);
  } else {
    static_cast<PanelFrame*>(widget())->set_caption(caption);
  }
  update_control();
}

QWidget* PanelMirror::make(QWidget* parent) {
  framed_ = panel_.framed();
  if (framed_)
    return new GroupBox(parent);
  auto* frame = new PanelFrame(parent);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  return frame;
}

// A group box and a plain panel are different widgets: the children move to the new one.
void PanelMirror::replace() {
  QWidget* old_widget = widget();
  QWidget* new_widget = make(old_widget->parentWidget());
  new_widget->setGeometry(old_widget->geometry());
  for (QWidget* child : old_widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool shown = !child->isHidden();
    child->setParent(new_widget);
    child->setVisible(shown);
  }
  new_widget->stackUnder(old_widget);
  old_widget->hide();
  old_widget->deleteLater();
  set_widget(new_widget);
}

}  // namespace tablo::ui::detail
