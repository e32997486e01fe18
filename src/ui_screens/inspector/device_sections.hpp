#pragma once
#include <string>

class QWidget;

namespace tavelune {

class SectionContext;

// The content of the Kamera or Printer section, made on its first showing.
QWidget* make_device_section(const std::string& section, QWidget* parent, SectionContext& ctx);

}  // namespace tavelune
