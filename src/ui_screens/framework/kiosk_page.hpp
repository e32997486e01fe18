#pragma once
#include <QElapsedTimer>
#include <QRectF>
#include <QWidget>
#include <opencv2/core.hpp>
#include <optional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/record.hpp"
#include "ui_screens/framework/editable.hpp"
#include "ui_screens/toolkit/glass_images.hpp"

class QLabel;
class QTimer;

namespace tavelune {

class Canvas;
namespace glass {
class Glass;
}

class KioskHost;

// Base of every kiosk screen. The controller drives a screen only through these
// hooks; a screen overrides the ones it needs.
class KioskPage : public QWidget, public EditableScreen {
  Q_OBJECT
 public:
  KioskPage(std::string page_key, QWidget* parent, KioskHost& host);

  const std::string& page_key() const { return page_key_; }   // PAGE_KEY

  virtual void on_show() {}
  virtual void on_hide() {}
  // Full redraw of the page content; pages without their own drawing only
  // refresh the background.
  virtual void redraw_ui() { redraw_background(); }
  virtual void redraw_background() {}
  // The printer's state changed while the page shows (pages that say how it
  // is): drawn again, unless the page has more to do.
  virtual void on_printer_change() { redraw_ui(); }
  // Edit mode: a move handle per element, eight dots for resizable ones and
  // a rotation handle for resizable and rotatable ones.
  virtual void begin_edit();
  virtual void end_edit();
  void refresh_handles_now() { refresh_handles(); }
  // Fonts, text scale and accent of the page record on every widget, then a redraw.
  virtual void apply_style();
  virtual void apply_global_settings() { apply_global_settings_base(); }
  // Screen time limit in seconds (0 = none): the record's `timer`, else the
  // page's default.
  virtual int timer_seconds() const;
  // What the header's timer pill shows: the seconds left, or in edit mode
  // (where no countdown runs) the configured time being edited.
  int timer_to_show() const;
  virtual void on_timer_tick(int /*seconds_left*/) {}
  virtual void on_timer_expired();

  // The size to draw at: the page's own, or the common kiosk display while
  // the page has not been laid out yet.
  std::pair<int, int> drawing_size() const;
  // A display taller than wide (a pedestal kiosk): the screens stack their
  // panels instead of setting them side by side.
  bool is_portrait() const {
    const auto [w, h] = drawing_size();
    return h > w;
  }

  // True while this page is the one shown.
  bool sedang_tampil() const;
  // Clears the pending flag and redraws everything.
  void gambar_ulang_penuh();

  // (Re)starts the resize debounce: the shown page redraws once when size
  // changes settle; a hidden page only notes that it needs a redraw.
  void saat_ukuran_berubah(int delay_ms = 70);
  // True while that debounce waits to redraw.
  bool resize_pending() const;

  // The page background at w × h: the shared picture cover-cropped (the very
  // same image for repeated calls at one size), or the plain page colour when
  // there is no usable picture. RGB.
  cv::Mat background_pil(int w, int h);
  // Whether the page stands on a picture (the operator's or the admin's)
  // rather than the plain decorative background; known once drawn.
  bool has_background_picture() const { return !bg_picture_.empty(); }
  // A signature of the background content at that size, for cache keys.
  std::string tanda_latar(int w, int h) const;
  // Reloads the background source and redraws.
  virtual void apply_global_settings_base();

  // The corner hold that opens the inspector, measured on the monotonic clock.
  double hold_seconds() const;
  void hold_mulai();
  void hold_batal(bool redraw = true);
  int hold_sisa() const;
  virtual void hold_redraw() { redraw_ui(); }
  bool is_holding_settings = false;
  double hold_progress = 0.0;

  // Set while a redraw waits for the page to be shown or for idle time.
  bool gambar_tertunda = false;

 protected:
  // A canvas filling the page, for screens drawn on a canvas of their own.
  Canvas* make_own_canvas();
  // On that canvas: a press in the top-right 120 × 120 starts the corner hold,
  // a release while it runs cancels it.
  void bind_corner_hold(Canvas& canvas);
  // The hold ring at (page width − 64, 126) while a hold runs, with the whole
  // seconds left and the page accent; items of `tag` are replaced.
  void draw_corner_hold_ring(glass::Glass& g, double page_w, const std::string& tag);
  void refresh_handles() override;
  void resizeEvent(QResizeEvent* event) override;
  KioskHost& host_;

 private:
  void keep_handles_off_content(const std::vector<std::pair<QWidget*, QRectF>>& placed);
  void sync_background(bool force);
  void hold_step();

  struct Handles {
    QWidget* move = nullptr;
    std::vector<std::pair<std::string, QWidget*>> dots;
    QWidget* rotate = nullptr;
  };
  std::map<std::string, Handles> handles_;
  std::string page_key_;
  QTimer* resize_timer_ = nullptr;
  QTimer* hold_timer_ = nullptr;
  QElapsedTimer hold_clock_;
  // Background source and its decoded and cropped forms.
  std::optional<std::string> bg_source_;
  bool bg_loaded_ = false;
  cv::Mat bg_picture_;
  cv::Mat bg_crop_;
  cv::Size bg_crop_size_;
  glass::DecorEntry decor_;
};

// Stand-in for a screen that only shows its name.
class PlaceholderPage : public KioskPage {
  Q_OBJECT
 public:
  PlaceholderPage(std::string page_key, QWidget* parent, KioskHost& host);
  void redraw_ui() override;
  int redraw_count() const { return redraw_count_; }

 private:
  QLabel* label_;
  int redraw_count_ = 0;
};

}  // namespace tavelune
