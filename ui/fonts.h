#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>

#include "controls/controls.h"

namespace tablo::ui {

// Where Debian's fonts-wine puts the metric-compatible faces; fontconfig does not look there.
inline constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";
inline constexpr const char* kFallbackFamily = "DejaVu Sans";

// Faces drawn for Georgian (Debian's fonts-bpg-georgian), best first at the windows' 11 pixels:
// even strokes, and narrower than DejaVu Sans, whose Georgian comes out condensed and uneven.
inline constexpr std::array<const char*, 2> kGeorgianFamilies = {"BPG Glaho GPL&GNU",
                                                                 "BPG Sans Regular GPL&GNU"};

// Adds the window faces found in the folder to the application; returns the families added.
// Georgian text in those faces, which have no Georgian glyphs, is drawn in georgian_family().
QStringList register_fonts(const std::filesystem::path& folder = kWineFontFolder);

// The first of kGeorgianFamilies installed; empty when none is.
QString georgian_family();

// The windows were laid out in pixels, so the size is a pixel size.
QFont to_qfont(const controls::Font& font);

// An invalid colour for a system colour: the style's own colour stays.
QColor to_qcolor(controls::Color color);

}  // namespace tablo::ui
