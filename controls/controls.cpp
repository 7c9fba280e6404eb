/*
 * Keeps the state of toolkit-neutral controls and reports every change to observers, so that a
 * toolkit binding can mirror it. Setters compare before they store, and only a real change calls
 * changed(), which runs the observers; the operator_ methods take the operator's input and run the
 * on_ handlers. Children register with their container when built and leave when destroyed, which
 * lets Window re-place a status bar child on resize. Timers report their state to the Services
 * that schedule them, and run_guarded turns an action's std::exception into a standard error box.
 */
#include "controls/controls.h"

#include <algorithm>
#include <span>
#include <utility>

#include "base/text.h"
#include "controls/services.h"

namespace tablo::controls {

// ---- Control ----

Control::Control(Container* parent) : parent_(parent) {
  // Registration keeps creation order, and Window::geometry_changed walks this list to find its
  // status bar; a null parent, as a Window passes, registers nowhere.
  if (parent_ != nullptr)
    parent_->children_.push_back(this);
}

Control::~Control() {
  // Erases every entry of this pointer, so the parent's list holds no pointer to a destroyed
  // child.
  if (parent_ != nullptr)
    std::erase(parent_->children_, this);
}

void Control::set_enabled(bool enabled) {
  if (enabled_ == enabled)
    return;
  enabled_ = enabled;
  changed();
}

void Control::set_visible(bool visible) {
  if (visible_ == visible)
    return;
  visible_ = visible;
  changed();
}

void Control::set_geometry(const Rect& geometry) {
  if (geometry_ == geometry)
    return;
  // The old geometry is kept so that geometry_changed can compare sizes; Window reacts only when
  // the width or height differs, not to a move.
  const Rect before = geometry_;
  geometry_ = geometry;
  changed();
  // Observers see the new geometry first, then the subclass hook runs, and it may change the
  // geometry of children in turn.
  geometry_changed(before);
}

void Control::set_left(int left) {
  // Each single-edge setter rebuilds the whole Rect and goes through set_geometry, so the equality
  // check and the geometry_changed hook apply to it too.
  set_geometry({left, geometry_.top, geometry_.width, geometry_.height});
}
void Control::set_top(int top) {
  set_geometry({geometry_.left, top, geometry_.width, geometry_.height});
}
void Control::set_width(int width) {
  set_geometry({geometry_.left, geometry_.top, width, geometry_.height});
}
void Control::set_height(int height) {
  set_geometry({geometry_.left, geometry_.top, geometry_.width, height});
}

void Control::set_font(const Font& font) {
  if (font_ == font)
    return;
  font_ = font;
  changed();
}

void Control::set_tooltip(std::string tooltip) {
  if (tooltip_ == tooltip)
    return;
  tooltip_ = std::move(tooltip);
  changed();
}

int Control::add_observer(Handler observer) {
  // Ids start at 1 and only grow, so this control never hands out a removed id again.
  const int id = next_observer_id_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void Control::remove_observer(int id) {
  // An unknown id erases nothing.
  std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void Control::changed() {
  // An observer may remove itself while it runs.
  const auto observers = observers_;
  // Because the loop walks the copy, an observer removed during this pass still runs in it, and
  // one added during it first runs on the next change.
  for (const auto& [id, observer] : observers) {
    if (observer)
      observer();
  }
}

namespace {

void run(const Handler& handler) {
  if (handler)
    handler();
}

// Stores the value only when it differs and reports whether it did; the setters use the result so
// that an unchanged value neither calls changed() nor runs a handler.
template <typename T>
bool assign(T& field, T value) {
  if (field == value)
    return false;
  field = std::move(value);
  return true;
}

}  // namespace

// ---- Simple captions ----

void Panel::set_caption(std::string caption) {
  if (assign(caption_, std::move(caption)))
    changed();
}

void Panel::set_framed(bool framed) {
  if (assign(framed_, framed))
    changed();
}

void Label::set_caption(std::string caption) {
  if (assign(caption_, std::move(caption)))
    changed();
}

void Label::set_alignment(Alignment alignment) {
  if (assign(alignment_, alignment))
    changed();
}

void Label::set_auto_size(bool auto_size) {
  if (assign(auto_size_, auto_size))
    changed();
}

void Image::set_resource(std::string resource) {
  if (assign(resource_, std::move(resource)))
    changed();
}

void Button::set_caption(std::string caption) {
  if (assign(caption_, std::move(caption)))
    changed();
}

void Button::click() {
  if (!enabled() || !visible())
    return;
  run(on_click);
}

// ---- Edit ----

void Edit::set_text(std::string text) {
  if (!assign(text_, std::move(text)))
    return;
  // A shorter text pulls the caret back inside it: caret 5 in "hello", then text "hi", leaves the
  // caret at 2.
  caret_ = std::clamp(caret_, 0, static_cast<int>(text_.size()));
  changed();
  // on_change runs after the observers and for changes made by code too; SpinEdit and CheckBox
  // keep the same order.
  run(on_change);
}

void Edit::set_caret(int caret) {
  // The clamp comes before the comparison, so a caret past the end that clamps to the current
  // position changes nothing.
  if (assign(caret_, std::clamp(caret, 0, static_cast<int>(text_.size()))))
    changed();
}

void Edit::set_color(Color color) {
  if (assign(color_, color))
    changed();
}

void Edit::operator_edit(std::string text, int caret) {
  // The same text with only a new caret is a cursor move, not an edit: on_change does not run.
  if (text == text_) {
    set_caret(caret);
    return;
  }
  // Text and caret are both stored before changed(), so observers never see the new text with the
  // old caret.
  text_ = std::move(text);
  caret_ = std::clamp(caret, 0, static_cast<int>(text_.size()));
  changed();
  run(on_change);
}

void Edit::operator_key(char key) {
  if (on_key_press)
    on_key_press(key);
}

void Edit::operator_click() {
  run(on_click);
}

// ---- CheckBox ----

void CheckBox::set_caption(std::string caption) {
  if (assign(caption_, std::move(caption)))
    changed();
}

void CheckBox::set_checked(bool checked) {
  // on_click runs only when the state flips, whether through toggle(), set_checked or the
  // operator; setting the same state runs nothing.
  if (!assign(checked_, checked))
    return;
  changed();
  run(on_click);
}

// ---- RadioGroup ----

void RadioGroup::set_caption(std::string caption) {
  if (assign(caption_, std::move(caption)))
    changed();
}

void RadioGroup::set_items(std::vector<std::string> items) {
  items_ = std::move(items);
  // New items always clear the selection, even when the same list comes back, and changed() runs
  // without any comparison.
  item_index_ = -1;
  changed();
}

void RadioGroup::set_columns(int columns) {
  // Fewer than one column is stored as one.
  if (assign(columns_, std::max(columns, 1)))
    changed();
}

void RadioGroup::set_item_index(int index) {
  // Any index outside the items, such as 5 with three items, becomes -1.
  if (index < 0 || index >= static_cast<int>(items_.size()))
    index = -1;
  if (!assign(item_index_, index))
    return;
  changed();
  // Clearing the selection notifies observers but runs no on_click.
  if (item_index_ >= 0)
    run(on_click);
}

// ---- SpinEdit ----

SpinEdit::SpinEdit(Container* parent, int min_value, int max_value, int value)
    : Control(parent),
      min_value_(min_value),
      max_value_(max_value),
      text_(std::to_string(std::clamp(value, min_value, max_value))) {}

// When base::to_integer yields no value, the lower bound stands in; the text itself is not
// altered.
int SpinEdit::value() const {
  return base::to_integer<int>(text_).value_or(min_value_);
}

void SpinEdit::set_value(int value) {
  // The stored text is the decimal form of the clamped number: with range 1..10, set_value(25)
  // stores "10".
  set_text(std::to_string(std::clamp(value, min_value_, max_value_)));
}

void SpinEdit::operator_edit(std::string text) {
  // No clamp here: with range 10..99, a "5" typed on the way to "55" is kept.
  set_text(std::move(text));
}

void SpinEdit::operator_leave() {
  const int current = value();
  // Only a number outside the range is rewritten: "25" in 1..10 becomes "10" and runs on_change.
  if (current < min_value_ || current > max_value_)
    set_value(current);
}

void SpinEdit::set_text(std::string text) {
  if (!assign(text_, std::move(text)))
    return;
  changed();
  run(on_change);
}

// ---- ComboBox ----

void ComboBox::set_items(std::vector<std::string> items) {
  items_ = std::move(items);
  // The selection follows the shown text into the new list: text "B" with items A, B, C gives
  // index 1, and a text not among them gives -1.
  item_index_ = index_of_text();
  changed();
}

int ComboBox::index_of_text() const {
  const auto found = std::find(items_.begin(), items_.end(), text_);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void ComboBox::add_item(std::string item) {
  items_.push_back(std::move(item));
  changed();
}

void ComboBox::clear_items() {
  items_.clear();
  item_index_ = -1;
  changed();
}

void ComboBox::set_item_index(int index) {
  // Unlike the assign-based setters, this calls changed() whether or not anything differs.
  if (index < 0 || index >= static_cast<int>(items_.size())) {
    item_index_ = -1;
  } else {
    item_index_ = index;
    // A valid index copies that item into the text, so text() and item_index() agree afterwards.
    text_ = items_[static_cast<std::size_t>(index)];
  }
  changed();
}

void ComboBox::set_text(std::string text) {
  text_ = std::move(text);
  // With duplicate items the first match wins: items A, B, A and text "A" give index 0.
  item_index_ = index_of_text();
  changed();
}

void ComboBox::set_color(Color color) {
  if (assign(color_, color))
    changed();
}

void ComboBox::set_drop_down_count(int count) {
  if (assign(drop_down_count_, count))
    changed();
}

void ComboBox::operator_select(int index) {
  set_item_index(index);
  // on_change runs after the selection is applied, even when the operator picks the item that is
  // already selected.
  run(on_change);
}

// ---- TimePicker ----

void TimePicker::set_time(TimeOfDay time) {
  if (assign(time_, time))
    changed();
}

void TimePicker::set_display_format(std::string format) {
  if (assign(display_format_, std::move(format)))
    changed();
}

void TimePicker::operator_set_time(TimeOfDay time) {
  // Unlike set_time, the operator's change runs on_change, but only when the time differs.
  if (!assign(time_, time))
    return;
  changed();
  run(on_change);
}

// ---- Memo ----

void Memo::add_line(std::string line) {
  lines_.push_back(std::move(line));
  // Only the oldest lines go: with the cap at 2000, adding a 2001st line erases one line from the
  // front.
  if (lines_.size() > line_cap_) {
    lines_.erase(lines_.begin(),
                 lines_.begin() + static_cast<std::ptrdiff_t>(lines_.size() - line_cap_));
  }
  changed();
}

void Memo::clear() {
  if (lines_.empty())
    return;
  lines_.clear();
  changed();
}

void Memo::set_line_cap(std::size_t cap) {
  // A cap of 0 is raised to 1; lowering the cap trims the oldest lines at once, and changed() runs
  // only if some went.
  line_cap_ = std::max<std::size_t>(cap, 1);
  if (lines_.size() > line_cap_) {
    lines_.erase(lines_.begin(),
                 lines_.begin() + static_cast<std::ptrdiff_t>(lines_.size() - line_cap_));
    changed();
  }
}

// ---- ProgressBar ----

void ProgressBar::set_range(int min_value, int max_value) {
  min_value_ = min_value;
  // A maximum below the minimum is raised to it: set_range(10, 5) gives 10..10 and moves the
  // position to 10.
  max_value_ = std::max(min_value, max_value);
  position_ = std::clamp(position_, min_value_, max_value_);
  changed();
}

void ProgressBar::set_position(int position) {
  if (assign(position_, std::clamp(position, min_value_, max_value_)))
    changed();
}

// ---- StatusBar ----

void StatusBar::set_panels(std::vector<StatusPanel> panels) {
  panels_ = std::move(panels);
  changed();
}

std::string StatusBar::panel_text(std::size_t index) const {
  return index < panels_.size() ? panels_[index].text : std::string();
}

void StatusBar::set_panel_text(std::size_t index, std::string text) {
  if (index >= panels_.size())
    return;
  if (assign(panels_[index].text, std::move(text)))
    changed();
}

// ---- Window ----

Window::Window() : Container(nullptr) {
  // Every control starts visible, so a window is hidden here; no observer exists yet to see the
  // change.
  set_visible(false);
}

namespace {
int non_client_height(const Window& window) {
  // The frame on both sides plus the caption, and the menu bar only while the menu has items:
  // 2*4+23+20 = 51 pixels with a menu, 31 without.
  return 2 * Window::kFrameWidth + Window::kCaptionHeight +
         (window.menu().empty() ? 0 : Window::kMenuHeight);
}
}  // namespace

void Window::geometry_changed(const Rect& before) {
  // A pure move leaves the children where they are.
  if (before.width == width() && before.height == height())
    return;
  // A window's status bar stays along its bottom edge, as wide as the window, whatever its size.
  for (Control* child : children()) {
    if (dynamic_cast<StatusBar*>(child) != nullptr) {
      // With a menu and an outer size of 400x300 the client area is 392x249, so a 20-pixel status
      // bar goes to 0,229 and is 392 wide.
      child->set_geometry({0, client_height() - child->height(), client_width(), child->height()});
    }
  }
  run(on_resize);
}

int Window::client_width() const {
  return width() - 2 * kFrameWidth;
}

int Window::client_height() const {
  return height() - non_client_height(*this);
}

void Window::set_client_size(int width, int height) {
  // The inverse of client_width and client_height: client 392x249 with a menu gives 400x300
  // outside; a menu set later shrinks the client area instead.
  set_geometry({left(), top(), width + 2 * kFrameWidth, height + non_client_height(*this)});
}

void Window::set_caption(std::string caption) {
  if (assign(caption_, std::move(caption)))
    changed();
}

void Window::show() {
  if (visible())
    return;
  // on_show runs while the window is still hidden, and on_hide runs after it has been hidden; both
  // are skipped when the state would not change.
  run(on_show);
  set_visible(true);
}

void Window::hide() {
  if (!visible())
    return;
  set_visible(false);
  run(on_hide);
}

void Window::set_menu(std::vector<MenuItem> menu) {
  menu_ = std::move(menu);
  changed();
}

namespace {
template <typename Item>
Item* find_item(std::span<Item> items, std::string_view caption) {
  for (Item& item : items) {
    if (item.caption == caption)
      return &item;
    if (Item* found = find_item(std::span<Item>(item.items), caption))
      return found;
  }
  return nullptr;
}
}  // namespace

const MenuItem* Window::find_menu_item(std::string_view caption) const {
  return find_item(std::span<const MenuItem>(menu_), caption);
}

void Window::set_menu_item_enabled(std::string_view caption, bool enabled) {
  MenuItem* item = find_item(std::span<MenuItem>(menu_), caption);
  // Only the first match changes, and changed() runs only if its flag differs.
  if (item != nullptr && item->enabled != enabled) {
    item->enabled = enabled;
    changed();
  }
}

void Window::set_fixed_size(bool fixed) {
  if (assign(fixed_size_, fixed))
    changed();
}

void Window::set_centred(bool centred) {
  if (assign(centred_, centred))
    changed();
}

void Window::close() {
  // on_close runs even for a hidden window; hide() then runs on_hide only if the window was
  // visible.
  run(on_close);
  hide();
}

// ---- Timer and services ----

Timer::Timer(Services& services, std::chrono::milliseconds interval, bool enabled)
    : services_(services), interval_(interval), enabled_(enabled) {
  // Registration lets the services schedule this timer; the destructor deregisters it.
  services_.timer_added(*this);
}

Timer::~Timer() {
  services_.timer_removed(*this);
}

void Timer::set_interval(std::chrono::milliseconds interval) {
  if (interval_ == interval)
    return;
  interval_ = interval;
  // Every real change goes to the services, which may restart the period; an unchanged value
  // notifies nothing.
  services_.timer_changed(*this);
}

void Timer::set_enabled(bool enabled) {
  if (enabled_ == enabled)
    return;
  enabled_ = enabled;
  services_.timer_changed(*this);
}

void Timer::fire() {
  // A tick that arrives after a disable does nothing.
  if (enabled_ && on_tick)
    on_tick();
}

void Services::run_guarded(const std::function<void()>& action) {
  // Only std::exception and its descendants are caught and shown; any other exception leaves this
  // call.
  try {
    action();
  } catch (const std::exception& error) {
    standard_error(error.what());
  }
}

}  // namespace tablo::controls
