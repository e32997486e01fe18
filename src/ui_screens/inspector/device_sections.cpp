// The one place that names the device sections' classes.
#include "ui_screens/inspector/device_sections.hpp"

#include <QWidget>

#include "ui_screens/inspector/camera_section.hpp"
#include "ui_screens/inspector/printer_section.hpp"

namespace tavelune {

QWidget* make_device_section(const std::string& section, QWidget* parent, SectionContext& ctx) {
  if (section == "kamera") return new CameraSection(parent, ctx);
  if (section == "printer") return new PrinterSection(parent, ctx);
  return new QWidget(parent);
}

}  // namespace tavelune
