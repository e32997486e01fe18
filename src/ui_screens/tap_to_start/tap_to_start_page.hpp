#pragma once
#include <optional>
#include <QPixmap>
#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <utility>

#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"

class QTimer;

namespace tavelune {

// The resting screen: a glass lens button with rings that grow and fade
// around it; a touch starts a customer session. The button and rings are
// animated in place, never by redrawing the screen.
class TapToStartPage : public KioskPage {
  Q_OBJECT
 public:
  TapToStartPage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void redraw_ui() override;

  // Pointer handling of the canvas (page coordinates).
  void on_press(double x, double y);
  void on_drag(double x, double y);
  void on_release();
  // One step of the animation loop: rings and the button's press image.
  void _pulse_only();

  std::pair<double, double> button_centre() const { return {btn_cx_, btn_cy_}; }
  int button_radius() const { return btn_r_; }
  bool starting() const { return starting_; }
  double press_scale() const { return pop_; }
  const cv::Mat& lens() const { return lens_; }
  std::size_t pop_images() const { return pop_cache_.size(); }
  Canvas& canvas() { return *canvas_; }

 private:
  // The page height the layout is drawn for; shorter pages fit the button.
  static constexpr int DESIGN_HEIGHT = 800;
  static constexpr double NAV_BOTTOM = 96;                 // the bar's bottom and a margin
  static constexpr double TITLE_BLOCK_ABOVE_BUTTON = 136;  // eyebrow top to button top
  static constexpr double BELOW_BUTTON = 116;              // banner, footer and margins
  static QRectF _fit_button(const QRectF& bb, int& r, int h);
  void _gambar_riak();
  const QPixmap& pop_image(const std::string& key, double scale);
  void warm_pop_images(const cv::Mat& for_lens, std::size_t next);
  void press_animation(std::size_t step);
  std::string chip_text() const;
  // While an operator drags the button's size, the last lens scaled stands in
  // for the new one until the drag pauses; the exact lens follows then.
  std::optional<cv::Mat> quick_lens(const std::string& shape, int r, const std::string& accent, const std::string& key);

  Canvas* canvas_;
  glass::Glass g_;
  QTimer* pulse_timer_;
  std::map<std::string, std::pair<double, double>> anchors_;
  double btn_cx_ = 0, btn_cy_ = 0;
  int btn_r_ = 120;
  bool drawn_ = false;
  cv::Mat lens_;             // after rotation
  cv::Mat rotated_from_;     // the unrotated lens the rotation was made from
  double rotated_by_ = 0;
  std::string lens_look_;          // shape and accent of lens_
  int lens_r_ = 0;                 // and its radius
  cv::Mat exact_lens_;             // the last lens composed in full, unrotated:
  int exact_r_ = 0;                // what a stand-in is scaled from
  QTimer* exact_lens_timer_;
  bool exact_lens_due_ = false;
  int button_item_ = 0;
  double pop_ = 1.0;
  std::map<std::string, QPixmap> pop_cache_;
  std::string shown_key_;
  std::string ripple_accent_;
  int ripple_ids_[2] = {0, 0};
  int glow_id_ = 0;
  bool starting_ = false;
  std::string drag_key_;
  double drag_x_ = 0, drag_y_ = 0;
};

}  // namespace tavelune
