#pragma once
#include <QWidget>
#include <string>

#include "core_logic/record.hpp"

class QLabel;

namespace tavelune {

class PhotoBoothApp;

// Base of every kiosk screen. The controller drives a screen only through these
// hooks; a screen overrides the ones it needs.
class KioskPage : public QWidget {
  Q_OBJECT
 public:
  KioskPage(std::string page_key, QWidget* parent, PhotoBoothApp& app);

  const std::string& page_key() const { return page_key_; }   // PAGE_KEY

  virtual void on_show() {}
  virtual void on_hide() {}
  // Full redraw of the page content; pages without their own drawing only
  // refresh the background.
  virtual void redraw_ui() { redraw_background(); }
  virtual void redraw_background() {}
  virtual void begin_edit() {}
  virtual void end_edit() {}
  virtual void apply_style() {}
  virtual void apply_global_settings() {}
  // Screen time limit in seconds (0 = none): the record's `timer`, else the
  // page's default.
  virtual int timer_seconds() const;
  virtual void on_timer_tick(int /*seconds_left*/) {}
  virtual void on_timer_expired();

  // The payment screen's current payment (null elsewhere or when none).
  virtual Record current_payment() const { return Record(); }
  virtual void drop_payment() {}
  // The pairing screen's status line.
  virtual void set_status(const std::string& /*text*/, const std::string& /*colour*/) {}
  // The frame screen rebuilds its cards from new content.
  virtual void build_options(bool /*redraw*/) {}

  // True while this page is the one shown.
  bool sedang_tampil() const;
  // Clears the pending flag and redraws everything.
  void gambar_ulang_penuh();

  // Set while a redraw waits for the page to be shown or for idle time.
  bool gambar_tertunda = false;

 protected:
  PhotoBoothApp& app_;

 private:
  std::string page_key_;
};

// Stand-in for a screen that only shows its name.
class PlaceholderPage : public KioskPage {
  Q_OBJECT
 public:
  PlaceholderPage(std::string page_key, QWidget* parent, PhotoBoothApp& app);
  void redraw_ui() override;
  int redraw_count() const { return redraw_count_; }

 private:
  QLabel* label_;
  int redraw_count_ = 0;
};

}  // namespace tavelune
