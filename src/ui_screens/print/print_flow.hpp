#pragma once
#include <QObject>
#include <functional>
#include <opencv2/core.hpp>
#include <string>

namespace tavelune {

class KioskHost;

// The print screen without its drawing: the download QR code, printing the
// sheets still paid for through the controller with its label and result
// texts, the screen time rules and the way the session ends. The page draws
// from this state and is told what changed through `View`. GUI thread only.
class PrintFlow : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* PRINT_TEXT = "\U0001F5A8   CETAK FOTO";
  static constexpr const char* ALL_PRINTED_TEXT = "\u2713  Semua lembar tercetak";
  static constexpr int QR_CARD = 220;

  struct View {
    std::function<void()> button_changed;   // label or enabled state of the print button
    std::function<void()> result_changed;   // result line
    std::function<void()> counts_changed;   // sheets, progress, payment, summary
    std::function<void()> home_changed;     // the "Selesai" label
  };

  // `accent` gives the page's accent colour.
  PrintFlow(KioskHost& host, std::function<std::string()> accent, QObject* parent);
  void set_view(View view) { view_ = std::move(view); }

  // `screen_seconds`: the screen time (0: none).
  void on_show(int screen_seconds);
  void on_timer_tick(int seconds_left);
  void on_timer_expired();
  void do_print();
  void go_home();

  bool printing() const { return printing_; }
  bool print_done() const { return print_done_; }
  // What the print button shows now, and whether it takes presses: none
  // while the session's sheets wait for the printer.
  std::string button_label() const;
  bool button_disabled() const;
  // The result line: why the sheets wait, as long as they do (it follows the
  // printer while the screen shows), else the last press's result.
  std::string result_text() const;
  std::string result_colour() const;
  const std::string& home_label() const { return home_label_; }
  const cv::Mat& qr() const { return qr_; }

 private:
  void set_result(const std::string& text, const std::string& colour);
  // Why the sheets still owed wait for the printer, for the customer; empty
  // when a press may print.
  std::string held_note() const;
  void print_result(bool ok, const std::string& message);
  std::string session_code() const;

  KioskHost& host_;
  std::function<std::string()> accent_;
  View view_;
  bool printing_ = false, print_done_ = false;
  std::string label_ = PRINT_TEXT;
  std::string result_text_, result_colour_;
  bool output_note_ = false;   // the result line holds the session's output note
  std::string home_label_ = "\u2302  Selesai";
  cv::Mat qr_;
  int visit_ = 0;
};

}  // namespace tavelune
