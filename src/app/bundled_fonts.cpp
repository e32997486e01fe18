#include "app/bundled_fonts.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QStringList>

#include "core_logic/diag.hpp"

namespace tavelune {
namespace {

// An installed kiosk keeps its fonts beside the program; a development build
// finds them where setup put them in the build folder.
QStringList font_folders() {
  QStringList folders{QCoreApplication::applicationDirPath() + "/fonts"};
#ifdef TAVELUNE_BUILD_FONT_DIR
  folders << QStringLiteral(TAVELUNE_BUILD_FONT_DIR);
#endif
  return folders;
}

}  // namespace

void register_bundled_fonts() {
  for (const QString& folder : font_folders()) {
    const QDir dir(folder);
    const QStringList files = dir.entryList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) continue;
    for (const QString& file : files) {
      if (QFontDatabase::addApplicationFont(dir.filePath(file)) < 0)
        diag("font", "tidak bisa memuat " + dir.filePath(file).toStdString());
    }
    return;   // the first folder with fonts wins, so two copies never mix
  }
}

}  // namespace tavelune
