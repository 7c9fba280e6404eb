/*
 * Converts between the control models' terms and Qt's: UTF-8 strings and QString, byte carets and
 * UTF-16 carets, rectangles, alignments and key presses. It also applies the models' colours,
 * fonts and visibility to widgets. Each of these appliers reads the widget's current state first
 * and changes it only when it differs.
 */
#include "ui/conversions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <initializer_list>

#include "ui/fonts.h"

namespace tablo::ui::detail {

using controls::Color;

QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_utf8(const QString& text) {
  return text.toStdString();
}

int model_caret(const QString& text, int position) {
  // The caret in bytes is the UTF-8 length of the text before it: at position 2 in "aé" it is 3,
  // since é takes two bytes.
  return static_cast<int>(QStringView(text).left(position).toUtf8().size());
}

int widget_caret(const std::string& text, int caret) {
  // A negative caret counts as 0 and one past the end as the text's length; the UTF-16 length of
  // that byte prefix is the widget caret, so caret 3 in "aé" gives 2.
  const auto bytes =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max(caret, 0)), 0, text.size());
  return static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(bytes)).size());
}

int caret_of(const QLineEdit& edit) {
  return edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
}

QRect to_qrect(const controls::Rect& rect) {
  return {rect.left, rect.top, rect.width, rect.height};
}

Qt::Alignment to_qt(controls::Alignment alignment) {
  switch (alignment) {
    case controls::Alignment::Center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case controls::Alignment::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case controls::Alignment::Left:
      // Left falls through to the return below, as does any value the switch does not name.
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

std::optional<char> typed_character(const QKeyEvent& event) {
  // A press with Alt held types nothing.
  if (event.modifiers().testFlag(Qt::AltModifier))
    return std::nullopt;
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return std::nullopt;
    case Qt::Key_Backspace:
      return '\b';
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return '\r';
    case Qt::Key_Escape:
      return '\x1b';
    default:
      break;
  }
  const QString text = event.text();
  // Only characters up to U+00FF fit in one char; the code point becomes the byte, so é gives
  // 0xE9.
  if (text.isEmpty() || text.front().unicode() > 0xFF)
    return std::nullopt;
  return static_cast<char>(static_cast<unsigned char>(text.front().unicode()));
}

namespace {

void set_roles(QPalette& palette, const QPalette& defaults,
               std::initializer_list<QPalette::ColorRole> roles, Color color) {
  const QColor custom = to_qcolor(color);
  for (const QPalette::ColorRole role : roles) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      // An invalid colour, which is how a system colour arrives, keeps the application's default
      // for that role and group.
      palette.setColor(group, role, custom.isValid() ? custom : defaults.color(group, role));
    }
    // Disabled controls grey out whatever their colours.
    palette.setColor(QPalette::Disabled, role, defaults.color(QPalette::Disabled, role));
  }
}

}  // namespace

void paint(QWidget& widget, Color text, Color background, bool button_face) {
  const QPalette defaults = QApplication::palette(&widget);
  QPalette palette = widget.palette();
  set_roles(palette, defaults, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, text);
  set_roles(palette, defaults, {QPalette::Base}, background);
  if (button_face) {
    set_roles(palette, defaults, {QPalette::Button}, background);
    set_roles(palette, defaults, {QPalette::PlaceholderText}, text);
  }
  const QPalette current = widget.palette();
  // Equal colours still differ when one palette sets them and the other inherits them, so
  // setPalette is skipped only when both the colours and the resolve masks match.
  if (palette == current && palette.resolveMask() == current.resolveMask())
    return;
  widget.setPalette(palette);
}

void apply_font(QWidget& widget, const controls::Font& font) {
  const QFont qfont = to_qfont(font);
  // WA_SetFont separates a font set on this widget from an equal one it merely inherits; only the
  // one already set explicitly is left alone.
  if (widget.testAttribute(Qt::WA_SetFont) && widget.font() == qfont)
    return;
  widget.setFont(qfont);
}

void apply_visible(QWidget& widget, bool visible) {
  // isHidden equal to visible means the widget is in the opposite state to the one wanted.
  if (widget.isHidden() == visible)
    widget.setVisible(visible);
}

}  // namespace tablo::ui::detail
