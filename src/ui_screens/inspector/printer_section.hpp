#pragma once
#include <QWidget>
#include <map>
#include <string>

#include "ui_screens/inspector/paper_menu.hpp"
#include "ui_screens/inspector/printer_devices.hpp"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;

namespace tavelune {

class SectionContext;

namespace inspector {
class SegmentedChoice;
}

// The inspector's Printer section: printer, paper, media, quality, borderless
// and fit, each saved at once; and the driver's answers on paper and margins
// and a test page. Driver queries block the GUI thread after painting their
// progress text.
class PrinterSection : public QWidget {
 public:
  PrinterSection(QWidget* parent, SectionContext& ctx,
                 inspector::PrinterDevices devices = inspector::PrinterDevices::system());

  // The operator's actions, as the buttons, menus and switch call them.
  void pilih_printer(const std::string& label);
  void pilih_kertas(const std::string& label);
  void pilih_media(const std::string& name);
  void pilih_kualitas(const std::string& quality);
  void pilih_muat(const std::string& fit);
  void set_tanpa_tepi(bool on);
  void muat_ulang_printer();
  void uji_kertas();
  void cek_tepi();
  void cetak_uji();

 private:
  // Empty for the default printer.
  std::string chosen_printer() const;
  // Null for the driver's default.
  const printer::PaperOption* chosen_paper() const;
  std::string chosen_fit() const;
  void load_papers();
  void load_media();
  void show_paper_note();
  void show_summary();
  void set_status(const std::string& text, const std::string& colour);

  SectionContext& ctx_;
  inspector::PrinterDevices devices_;
  inspector::PaperMenu papers_;
  std::map<std::string, long long> media_codes_;   // by name
  QComboBox* printer_menu_ = nullptr;
  QComboBox* paper_menu_ = nullptr;
  QLabel* paper_note_ = nullptr;
  QComboBox* media_menu_ = nullptr;
  inspector::SegmentedChoice* quality_ = nullptr;
  QCheckBox* borderless_ = nullptr;
  QButtonGroup* fit_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace tavelune
