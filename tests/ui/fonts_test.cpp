#include <gtest/gtest.h>

#include <QFontInfo>
#include <filesystem>

#include "ui/fonts.h"

namespace tablo::ui {
namespace {

TEST(Fonts, WindowFacesResolveAndMissingOnesFallBack) {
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

  EXPECT_EQ(to_qfont({"No Such Face", 11, false, controls::kColorWindowText}).family(),
            kFallbackFamily);
}

TEST(Fonts, ColoursAreBlueGreenRedAndSystemColoursStayTheStyles) {
  EXPECT_EQ(to_qcolor(0x00336699), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(to_qcolor(controls::kColorNavy), QColor(0, 0, 0x80));
  EXPECT_FALSE(to_qcolor(controls::kColorWindow).isValid());
  EXPECT_FALSE(to_qcolor(controls::kColorWindowText).isValid());
}

}  // namespace
}  // namespace tablo::ui
