#pragma once

// Toolkit-neutral controls. The windows keep their state here; a toolkit binding only mirrors it.
//
// Handler rules, the same for a change made by code and for one made by the operator:
// - CheckBox: on_click runs whenever the checked state changes.
// - RadioGroup: on_click runs whenever the selection changes to an item (not when it is cleared).
// - Edit, SpinEdit: on_change runs whenever the text changes.
// - ComboBox, TimePicker: on_change runs only for the operator's choice (operator_select,
//   operator_set_time); setting them from code runs nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tablo::controls {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const Rect&) const = default;
};

// Colours as the windows were designed with: 0x00BBGGRR, or a system colour.
using Color = std::uint32_t;
inline constexpr Color kColorRed = 0x0000FF;
inline constexpr Color kColorMaroon = 0x000080;
inline constexpr Color kColorNavy = 0x800000;
inline constexpr Color kColorBlack = 0x000000;
inline constexpr Color kColorWindow = 0xFF000005;      // the normal background of an edit
inline constexpr Color kColorWindowText = 0xFF000008;  // the normal text colour

struct Font {
  std::string family = "MS Sans Serif";
  int pixel_size = 11;
  bool bold = false;
  Color color = kColorWindowText;
  bool operator==(const Font&) const = default;
};

using Handler = std::function<void()>;

class Container;

class Control {
 public:
  explicit Control(Container* parent);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool visible() const { return visible_; }
  void set_visible(bool visible);

  const Rect& geometry() const { return geometry_; }
  void set_geometry(const Rect& geometry);
  int left() const { return geometry_.left; }
  int top() const { return geometry_.top; }
  int width() const { return geometry_.width; }
  int height() const { return geometry_.height; }
  void set_left(int left);
  void set_top(int top);
  void set_width(int width);
  void set_height(int height);

  const Font& font() const { return font_; }
  void set_font(const Font& font);

  // Plain English beside a Georgian caption, for whoever does not read Georgian; the caption
  // stays as the operators know it.
  const std::string& tooltip() const { return tooltip_; }
  void set_tooltip(std::string tooltip);

  // The binding of a toolkit follows the model through these; each runs after every change.
  int add_observer(Handler observer);
  void remove_observer(int id);

 protected:
  void changed();
  virtual void geometry_changed(const Rect& /*before*/) {}

 private:
  Container* parent_ = nullptr;
  bool enabled_ = true;
  bool visible_ = true;
  Rect geometry_;
  Font font_;
  std::string tooltip_;
  std::vector<std::pair<int, Handler>> observers_;
  int next_observer_id_ = 1;
};

// A control that holds others: panels, group boxes, windows.
class Container : public Control {
 public:
  using Control::Control;
  const std::vector<Control*>& children() const { return children_; }

 private:
  friend class Control;
  std::vector<Control*> children_;
};

class Panel : public Container {
 public:
  using Container::Container;
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  bool framed() const { return framed_; }  // a group box draws a frame with its caption
  void set_framed(bool framed);

 private:
  std::string caption_;
  bool framed_ = false;
};

enum class Alignment {
  Left,
  Center,
  Right,
};

class Label : public Control {
 public:
  using Control::Control;
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  Alignment alignment() const { return alignment_; }
  void set_alignment(Alignment alignment);
  // An auto-sized label is as wide as its caption: a name is never cut.
  bool auto_size() const { return auto_size_; }
  void set_auto_size(bool auto_size);

 private:
  std::string caption_;
  Alignment alignment_ = Alignment::Left;
  bool auto_size_ = false;
};

// A picture the program ships, named by its resource (such as "logo.png").
class Image : public Control {
 public:
  using Control::Control;
  const std::string& resource() const { return resource_; }
  void set_resource(std::string resource);

 private:
  std::string resource_;
};

class Button : public Control {
 public:
  using Control::Control;
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  // The operator's press; does nothing while the button is disabled or hidden.
  void click();
  Handler on_click;

 private:
  std::string caption_;
};

class Edit : public Control {
 public:
  using Control::Control;
  const std::string& text() const { return text_; }
  void set_text(std::string text);
  // The caret (selection start), 0 before the first character.
  int caret() const { return caret_; }
  void set_caret(int caret);
  Color color() const { return color_; }
  void set_color(Color color);

  // The operator typed or pasted: the new text and caret as the editor left them.
  void operator_edit(std::string text, int caret);
  // The operator typed a character (before the edit applies it).
  void operator_key(char key);
  void operator_click();

  Handler on_change;
  Handler on_click;
  std::function<void(char)> on_key_press;

 private:
  std::string text_;
  int caret_ = 0;
  Color color_ = kColorWindow;
};

class CheckBox : public Control {
 public:
  using Control::Control;
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  bool checked() const { return checked_; }
  void set_checked(bool checked);
  void toggle() { set_checked(!checked_); }
  Handler on_click;

 private:
  std::string caption_;
  bool checked_ = false;
};

class RadioGroup : public Control {
 public:
  using Control::Control;
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  const std::vector<std::string>& items() const { return items_; }
  // Replacing the items clears the selection without running on_click.
  void set_items(std::vector<std::string> items);
  int columns() const { return columns_; }
  void set_columns(int columns);
  // -1 for none; an index outside the items selects none.
  int item_index() const { return item_index_; }
  void set_item_index(int index);
  Handler on_click;

 private:
  std::string caption_;
  std::vector<std::string> items_;
  int columns_ = 1;
  int item_index_ = -1;
};

class SpinEdit : public Control {
 public:
  SpinEdit(Container* parent, int min_value, int max_value, int value);
  int min_value() const { return min_value_; }
  int max_value() const { return max_value_; }
  const std::string& text() const { return text_; }
  // The text as a whole number; the lower bound when it is not one.
  int value() const;
  // Clamped into the range.
  void set_value(int value);
  // The operator's text is taken as typed; it is clamped when the field loses focus.
  void operator_edit(std::string text);
  void operator_leave();
  Handler on_change;

 private:
  void set_text(std::string text);
  int min_value_;
  int max_value_;
  std::string text_;
};

class ComboBox : public Control {
 public:
  using Control::Control;
  const std::vector<std::string>& items() const { return items_; }
  void set_items(std::vector<std::string> items);
  void add_item(std::string item);
  void clear_items();
  int item_index() const { return item_index_; }
  // Selects an item and shows its text; -1 selects none and keeps the text.
  void set_item_index(int index);
  const std::string& text() const { return text_; }
  // Shows a text; it selects the first item of that text, if there is one.
  void set_text(std::string text);
  Color color() const { return color_; }
  void set_color(Color color);
  int drop_down_count() const { return drop_down_count_; }
  void set_drop_down_count(int count);

  void operator_select(int index);
  Handler on_change;

 private:
  // The first item that reads as the text shown, or -1; new items and new texts both use it.
  int index_of_text() const;
  std::vector<std::string> items_;
  int item_index_ = -1;
  std::string text_;
  Color color_ = kColorWindow;
  int drop_down_count_ = 8;
};

// A time of day, to the second.
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const TimeOfDay&) const = default;
};

class TimePicker : public Control {
 public:
  using Control::Control;
  TimeOfDay time() const { return time_; }
  void set_time(TimeOfDay time);
  const std::string& display_format() const { return display_format_; }
  void set_display_format(std::string format);
  void operator_set_time(TimeOfDay time);
  Handler on_change;

 private:
  TimeOfDay time_;
  std::string display_format_ = "HH:mm:ss";
};

// Lines of text with a cap: past it the oldest lines go.
class Memo : public Control {
 public:
  static constexpr std::size_t kDefaultLineCap = 2000;
  using Control::Control;
  const std::vector<std::string>& lines() const { return lines_; }
  void add_line(std::string line);
  void clear();
  void set_line_cap(std::size_t cap);

 private:
  std::vector<std::string> lines_;
  std::size_t line_cap_ = kDefaultLineCap;
};

class ProgressBar : public Control {
 public:
  using Control::Control;
  int min_value() const { return min_value_; }
  int max_value() const { return max_value_; }
  void set_range(int min_value, int max_value);
  int position() const { return position_; }
  // Clamped into the range.
  void set_position(int position);

 private:
  int min_value_ = 0;
  int max_value_ = 100;
  int position_ = 0;
};

struct StatusPanel {
  std::string text;
  int width = 50;
  Alignment alignment = Alignment::Left;
};

// A status bar that is a window's child lies along the window's bottom edge, whatever its size.
class StatusBar : public Control {
 public:
  using Control::Control;
  const std::vector<StatusPanel>& panels() const { return panels_; }
  void set_panels(std::vector<StatusPanel> panels);
  // An index past the panels reads as empty and writes nothing.
  std::string panel_text(std::size_t index) const;
  void set_panel_text(std::size_t index, std::string text);

 private:
  std::vector<StatusPanel> panels_;
};

struct MenuItem {
  std::string caption;
  bool visible = true;
  bool enabled = true;
  Handler on_click;
  std::vector<MenuItem> items;
};

// A top-level window. Its geometry is the outer one, frame, caption and menu bar included, as
// the windows were designed; children are placed in the client area below the menu bar.
class Window : public Container {
 public:
  static constexpr int kFrameWidth = 4;  // each side
  static constexpr int kCaptionHeight = 23;
  static constexpr int kMenuHeight = 20;

  Window();
  int client_width() const;
  int client_height() const;
  void set_client_size(int width, int height);
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);

  // Showing and hiding run on_show and on_hide; a window starts hidden.
  void show();
  void hide();

  const std::vector<MenuItem>& menu() const { return menu_; }
  void set_menu(std::vector<MenuItem> menu);
  // The first item of that caption, searched depth-first; nullptr when there is none.
  const MenuItem* find_menu_item(std::string_view caption) const;
  void set_menu_item_enabled(std::string_view caption, bool enabled);

  bool fixed_size() const { return fixed_size_; }
  void set_fixed_size(bool fixed);
  bool centred() const { return centred_; }
  void set_centred(bool centred);

  // The operator (or the menu) asks to close: on_close runs, then the window hides.
  void close();

  Handler on_show;
  Handler on_hide;
  Handler on_close;
  // Runs whenever the window's width or height changes, also when code changes it.
  Handler on_resize;

 protected:
  void geometry_changed(const Rect& before) override;

 private:
  std::string caption_;
  std::vector<MenuItem> menu_;
  bool fixed_size_ = true;
  bool centred_ = false;
};

// N controls of one kind in `parent`, created in order.
template <class C, std::size_t N>
std::array<C, N> make_controls(Container* parent) {
  return [parent]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<C, N>{{(static_cast<void>(I), C(parent))...}};
  }
  (std::make_index_sequence<N>{});
}

}  // namespace tablo::controls
