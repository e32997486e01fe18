#pragma once
#include <QPixmap>
#include <optional>
#include <string>
#include <vector>

#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"

namespace tavelune {

// The pairing screen: the operator types the six-digit code from the admin
// server on a round keypad; on success the kiosk keeps its identity and moves
// on to the start screen.
class ConnectPage : public KioskPage, public PairingStatus {
  Q_OBJECT
 public:
  static constexpr int CARD_D = 640;
  static constexpr int KEY_R = 28;
  static constexpr int KEY_DX = 86;
  static constexpr int KEY_DY = 66;
  static constexpr const char* ERROR_COLOR = "#c62828";
  static constexpr const char* WAITING = "Menunggu Input Kiosk...";
  struct Key {
    std::string text;
    int row, col;
  };
  static const std::vector<Key>& KEYS();

  ConnectPage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void on_timer_expired() override {}
  void on_timer_tick(int seconds_left) override;
  void redraw_ui() override;
  void hold_redraw() override;
  void set_status(const std::string& text, const std::string& colour) override;
  void press_key(const std::string& key);
  void verify_pairing_code();

  const std::string& current_pin() const { return current_pin_; }
  bool is_verifying() const { return is_verifying_; }
  const std::string& status_text() const { return status_; }
  // The colour the status line shows now.
  std::string status_colour() const;
  bool confirm_enabled() const { return confirm_state_.value_or(false); }
  Canvas& canvas() { return *canvas_; }

 private:
  void refresh_digits(bool keep_status);
  void refresh_confirm();
  void flash_key(const std::string& tag);
  void pairing_failed(const std::string& message);

  Canvas* canvas_;
  glass::Glass g_;
  std::string current_pin_;
  bool is_verifying_ = false;
  std::string status_ = WAITING;
  std::optional<std::string> status_colour_;
  // Geometry of the last drawing, for the parts redrawn in place.
  bool drawn_ = false;
  double confirm_x_ = 0, confirm_y_ = 0, key_r_ = KEY_R, key_size_ = 15;
  std::optional<bool> confirm_state_;
  QPixmap key_light_, key_lit_;
  int page_w_ = 1280;
};

}  // namespace tavelune
