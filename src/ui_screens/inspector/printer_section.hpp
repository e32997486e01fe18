#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui_screens/inspector/paper_menu.hpp"
#include "ui_screens/inspector/printer_devices.hpp"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tavelune {

class SectionContext;

namespace inspector {
class SegmentedChoice;
}

// The inspector's Printer section: printer, paper, media, quality, borderless
// and fit, each saved at once; and the driver's answers on paper and margins
// and a test page. Every driver query and the test page run on workers: a
// menu waits for its answer disabled, the section says so when the spooler
// keeps silent, and an answer that comes after a newer question, or for a
// printer no longer chosen, is dropped.
class PrinterSection : public QWidget {
 public:
  PrinterSection(QWidget* parent, SectionContext& ctx,
                 inspector::PrinterDevices devices = inspector::PrinterDevices::system());

  // The operator's actions, as the buttons, menus and switch call them. A
  // menu still waiting for its entries takes no choice; an action asked for
  // while the menus load runs once they are known.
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

  // A question to the spooler is still out.
  bool waiting() const;

  // How long the section waits before it tells that the spooler keeps silent.
  static constexpr int NO_ANSWER_MS = 5000;

 private:
  // One kind of question: a newer one makes the answers of older ones void.
  struct Asking {
    int generation = 0;
    bool out = false;
  };
  template <typename Work, typename Apply>
  void ask(Asking& kind, bool for_this_printer, Work work, Apply apply);
  void answered();
  bool loading() const;
  // False when the menus are still loading: `action` then runs once they are known.
  bool ready_for(std::function<void()> action);

  // Empty for the default printer.
  std::string chosen_printer() const;
  // Null for the driver's default.
  const printer::PaperOption* chosen_paper() const;
  std::string chosen_fit() const;
  void load_printers(bool reload);
  void load_papers();
  void load_media();
  void show_paper_note();
  void show_summary();
  void set_status(const std::string& text, const std::string& colour);

  SectionContext& ctx_;
  inspector::PrinterDevices devices_;
  inspector::PaperMenu papers_;
  std::map<std::string, long long> media_codes_;   // by name
  // The printer menu's entry as chosen; it stands while the list reloads.
  std::string printer_label_;
  Asking list_ask_, paper_ask_, media_ask_, action_ask_;
  bool summary_due_ = true;                        // the summary is shown once the menus are known
  bool silence_shown_ = false;                     // the status box tells the spooler keeps silent
  std::function<void()> after_loading_;
  QTimer* no_answer_ = nullptr;
  QComboBox* printer_menu_ = nullptr;
  QLabel* printer_note_ = nullptr;
  QComboBox* paper_menu_ = nullptr;
  QLabel* paper_note_ = nullptr;
  QComboBox* media_menu_ = nullptr;
  inspector::SegmentedChoice* quality_ = nullptr;
  QCheckBox* borderless_ = nullptr;
  QButtonGroup* fit_ = nullptr;
  std::vector<QPushButton*> action_buttons_;
  QLabel* status_ = nullptr;
};

}  // namespace tavelune
