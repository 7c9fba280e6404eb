#pragma once

// Between the models' terms and Qt's: UTF-8 and UTF-16, carets, rectangles, alignment, colours,
// fonts and typed keys.

#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "controls/controls.h"

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace tablo::ui::detail {

QString from_utf8(std::string_view text);
std::string to_utf8(const QString& text);

// The models count the caret in bytes of UTF-8, Qt in UTF-16 units.
int model_caret(const QString& text, int position);
int widget_caret(const std::string& text, int caret);
// The caret is where a selection starts.
int caret_of(const QLineEdit& edit);

QRect to_qrect(const controls::Rect& rect);
Qt::Alignment to_qt(controls::Alignment alignment);

// The character a key press types, as the models take it: control keys as their control
// character, nothing for keys that move focus or only delete.
std::optional<char> typed_character(const QKeyEvent& event);

// Every role is set on every widget, so a colour never leaks from a parent to its children.
void paint(QWidget& widget, controls::Color text, controls::Color background,
           bool button_face = false);
void apply_font(QWidget& widget, const controls::Font& font);
void apply_visible(QWidget& widget, bool visible);

}  // namespace tablo::ui::detail
