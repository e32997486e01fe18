// The one place that names the device sections' classes.
#include "ui_screens/inspector/device_sections.hpp"

#include <QWidget>

namespace tavelune {

QWidget* make_device_section(const std::string& /*section*/, QWidget* parent, SectionContext& /*ctx*/) {
  return new QWidget(parent);
}

}  // namespace tavelune
