/*
 * Checks the font and colour conversions against the installed fonts. Registered window faces
 * resolve with their pixel size and weight, and unknown faces fall back. Georgian text is drawn in
 * a Georgian face while Latin letters and digits stay in the window face. Colours are read as
 * 0x00BBGGRR, and system colours convert to an invalid QColor. The font tests skip when the font
 * packages are absent.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <filesystem>

#include "ui/fonts.h"

namespace tablo::ui {
namespace {

TEST(Fonts, WindowFacesResolveAndMissingOnesFallBack) {
  // Without the font file the faces cannot resolve, so the test is skipped rather than failed.
  if (!std::filesystem::exists(std::filesystem::path(kWineFontFolder) / "ms_sans_serif.ttf")) {
    GTEST_SKIP() << "fonts-wine is not installed";
  }
  // The test run registered them already; a second registration must still name the faces.
  const QStringList families = register_fonts();
  EXPECT_TRUE(families.contains("MS Sans Serif")) << families.join(", ").toStdString();
  EXPECT_TRUE(families.contains("Tahoma")) << families.join(", ").toStdString();

  const QFont sans = to_qfont({"MS Sans Serif", 11, false, controls::kColorWindowText});
  EXPECT_EQ(QFontInfo(sans).family(), "MS Sans Serif");
  EXPECT_EQ(sans.pixelSize(), 11);

  const QFont bold = to_qfont({"Tahoma", 13, true, controls::kColorNavy});
  EXPECT_EQ(QFontInfo(bold).family(), "Tahoma");
  EXPECT_TRUE(bold.bold());
  EXPECT_EQ(bold.pixelSize(), 13);

  // An unknown face must not be left for Qt to choose; it maps to kFallbackFamily.
  EXPECT_EQ(to_qfont({"No Such Face", 11, false, controls::kColorWindowText}).family(),
            kFallbackFamily);
}

// The faces the glyphs of a text are drawn in.
QStringList faces_of(const QFont& font, const QString& text) {
  // Laying out one line gives glyph runs, each drawn in a single raw font, so their family names
  // show which faces the text really used, substitutes included.
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList faces;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    if (!faces.contains(run.rawFont().familyName()))
      faces.append(run.rawFont().familyName());
  }
  // Sorting makes the result independent of run order, so mixed text such as "ავტო 100%" compares
  // by faces alone.
  faces.sort();
  return faces;
}

TEST(Fonts, GeorgianTakesTheGeorgianFaceWhileLatinAndDigitsKeepTheWindowFaces) {
  if (!std::filesystem::exists(std::filesystem::path(kWineFontFolder) / "ms_sans_serif.ttf")) {
    GTEST_SKIP() << "fonts-wine is not installed";
  }
  const QString georgian = georgian_family();
  if (georgian.isEmpty())
    GTEST_SKIP() << "fonts-bpg-georgian is not installed";
  const controls::Font window{"MS Sans Serif", 11, false, controls::kColorWindowText};
  const controls::Font price{"Tahoma", 21, true, controls::kColorMaroon};
  // Each row pairs a font and a text with every face its glyphs must use; a mixed row expects both
  // faces.
  const struct {
    controls::Font font;
    const char* text;
    QStringList faces;
  } rows[] = {
      {window, "რეჟიმი", {georgian}},
      {window, "Port settings (x100 mSec) COM3 100%", {"MS Sans Serif"}},
      {window, "ავტო 100%", QStringList{georgian, "MS Sans Serif"}},
      {price, "88.888", {"Tahoma"}},
      {price, "PREMIUM 1.0000", {"Tahoma"}},
      {price, "ბენზინი", {georgian}},
  };
  for (const auto& row : rows) {
    QStringList expected = row.faces;
    expected.sort();
    EXPECT_EQ(faces_of(to_qfont(row.font), QString::fromUtf8(row.text)).join(", ").toStdString(),
              expected.join(", ").toStdString())
        << row.font.family << " " << row.text;
  }
  // The metrics the windows were laid out by stay those of the window faces.
  EXPECT_EQ(QFontInfo(to_qfont(window)).family(), "MS Sans Serif");
}

TEST(Fonts, ColoursAreBlueGreenRedAndSystemColoursStayTheStyles) {
  // 0x00336699 splits into blue 0x33, green 0x66 and red 0x99, so the lowest byte is red.
  EXPECT_EQ(to_qcolor(0x00336699), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(to_qcolor(controls::kColorNavy), QColor(0, 0, 0x80));
  // An invalid QColor leaves the widget's palette in charge, so system colours follow the style.
  EXPECT_FALSE(to_qcolor(controls::kColorWindow).isValid());
  EXPECT_FALSE(to_qcolor(controls::kColorWindowText).isValid());
}

}  // namespace
}  // namespace tablo::ui
