#pragma once
#include <QPixmap>
#include <map>
#include <string>
#include <tuple>

#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/frames/frames_flow.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"

namespace tavelune {

// The design choice of a paid session: a live preview of the print beside a
// paged grid of design cards, and the start button. Drawing only; the
// decisions are the flow's.
class FramesPage : public KioskPage, public ContentChoices {
  Q_OBJECT
 public:
  static constexpr const char* CONFIRM_TEXT = "MULAI SESI FOTO  \u2794";
  static constexpr std::size_t CARD_LOOKS_MAX = 24;

  struct CardGeometry {
    double x, y, w, h;
    int thumb_w, thumb_h;
  };

  FramesPage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void redraw_ui() override;
  void on_timer_tick(int seconds_left) override;
  void on_timer_expired() override;
  void build_options(bool redraw) override;

  FramesFlow& flow() { return *flow_; }
  Canvas& canvas() { return *canvas_; }
  const std::map<int, CardGeometry>& card_geometry() const { return geometry_; }
  // Moves the grid by one page (the "‹" and "›" pills).
  void flip_page(int delta);

 private:
  void draw_preview_panel(double x, double y, double w, double h);
  void draw_preview_caption();
  void draw_options_panel(double x, double y, double w, double h);
  void _draw_card(int index);
  void redraw_card(int index);
  void update_thumbnail(int index);
  void update_preview();
  void update_confirm();
  cv::Mat thumb_image(int index, int tw, int th, double& radius) const;
  const QPixmap& card_look(int w, int h, bool chosen);

  Canvas* canvas_;
  glass::Glass g_;
  FramesFlow* flow_;
  std::map<int, CardGeometry> geometry_;
  std::map<std::tuple<int, int, bool, std::string>, QPixmap> card_looks_;
  // Preview panel of the last drawing.
  double pv_x_ = 0, pv_y_ = 0, pv_w_ = 0, pv_h_ = 0;
  cv::Size preview_box_{400, 400};
  QRectF confirm_box_;
};

}  // namespace tavelune
