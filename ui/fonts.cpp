#include "ui/fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace tablo::ui {

QStringList register_fonts(const std::filesystem::path& folder) {
  QStringList families;
  for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
    const QString path = QFile::decodeName((folder / file).c_str());
    if (!QFile::exists(path))
      continue;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
      continue;
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      if (!families.contains(family))
        families.append(family);
    }
  }
  // A substitute is asked only for the characters a face lacks, so Latin text and digits keep
  // the window faces. Unlike a fallback list on each QFont, the substitution holds for every
  // font of the family: Qt 6.4 keeps the first fallback list it saw for a face and size.
  const QString georgian = georgian_family();
  if (!georgian.isEmpty()) {
    for (const QString& family : families)
      QFont::insertSubstitution(family, georgian);
  }
  return families;
}

QString georgian_family() {
  for (const char* family : kGeorgianFamilies) {
    if (QFontDatabase::hasFamily(QString::fromUtf8(family)))
      return QString::fromUtf8(family);
  }
  return {};
}

QFont to_qfont(const controls::Font& font) {
  const QString family = QString::fromStdString(font.family);
  QFont result(QFontDatabase::hasFamily(family) ? family : QString(kFallbackFamily));
  result.setPixelSize(font.pixel_size > 0 ? font.pixel_size : 1);
  result.setBold(font.bold);
  return result;
}

QColor to_qcolor(controls::Color color) {
  // The high byte marks the system colours.
  if ((color & 0xFF000000u) != 0)
    return {};
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace tablo::ui
