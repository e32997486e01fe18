// A first shell: status line and configuration saving. The sections arrive
// with the panel's own work.
#include "ui_screens/inspector/inspector_sidebar.hpp"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "core_logic/format_number.hpp"
#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

InspectorSidebar::InspectorSidebar(QWidget* parent, InspectorHost& host, int panel_width)
    : QFrame(parent), host_(host), panel_width_(panel_width) {
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  layout->addWidget(status_);
  page_ = host_.current_frame_name().value_or("TapToStartPage");
}

void InspectorSidebar::sync_page(const std::string& page, bool /*forced*/) { page_ = page; }

void InspectorSidebar::pilih_bagian(const std::string& /*section*/) {}

void InspectorSidebar::set_status(const std::string& text, const std::string& colour) {
  status_->setText(QString::fromStdString(text));
  inspector::set_label_colour(status_, colour);
}

std::string InspectorSidebar::status_text() const { return status_->text().toStdString(); }

void InspectorSidebar::flush_drawing() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void InspectorSidebar::simpan_cfg(const std::string& kunci, const Record& nilai, bool diam) {
  host_.config_data()[kunci] = nilai;
  host_.save_config();
  host_.lupakan_hardware_cache();
  if (diam) return;
  std::string shown;
  if (nilai.is_boolean()) shown = nilai.get<bool>() ? "True" : "False";
  else if (nilai.is_string()) shown = nilai.get<std::string>();
  else if (nilai.is_number_float()) shown = shortest(nilai.get<double>());
  else shown = nilai.dump();
  set_status("✓ Disimpan: " + kunci + " → " + shown, theme::SUCCESS);
}

}  // namespace tavelune
