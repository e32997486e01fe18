/*
 * Picks the body and monospace families from the fonts installed on the system and turns font
 * descriptors into QFont objects.
 */
#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::theme {
namespace {

std::vector<std::string> installed_families() {
  std::vector<std::string> out;
  for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
  return out;
}

}  // namespace

QFont to_qfont(const FontDesc& f) {
  QFont font(QString::fromStdString(f.family));
  // Qt accepts only point sizes above 0, so smaller ones become 1.
  font.setPointSize(std::max(1, f.size));
  font.setBold(f.bold());
  return font;
}

const std::string& family() {
  // The static is initialised on the first call, so fonts installed later are not noticed.
  static const std::string f = pilih_family(BODY_CANDIDATES, installed_families());
  return f;
}

const std::string& mono_family() {
  static const std::string f = pilih_family(MONO_CANDIDATES, installed_families());
  return f;
}

}  // namespace tavelune::theme
