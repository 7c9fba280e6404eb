#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <filesystem>

#include "controls/controls.h"

namespace tablo::ui {

// Where Debian's fonts-wine puts the metric-compatible faces; fontconfig does not look there.
inline constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";
inline constexpr const char* kFallbackFamily = "DejaVu Sans";

// Adds the window faces found in the folder to the application; returns the families added.
QStringList register_fonts(const std::filesystem::path& folder = kWineFontFolder);

// The windows were laid out in pixels, so the size is a pixel size.
QFont to_qfont(const controls::Font& font);

// An invalid colour for a system colour: the style's own colour stays.
QColor to_qcolor(controls::Color color);

}  // namespace tablo::ui
