#pragma once
#include <QPixmap>
#include <QRectF>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/editor/editor_flow.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"

namespace tavelune {

// The filter editor's drawing: the strip preview on the left; on the right
// the filter grid (scrolling when it does not fit), the intensity slider, the
// progress line and the confirm button. The chosen filter, the preview, the
// intensity value, the progress and the button change in place.
class EditorPage : public KioskPage {
  Q_OBJECT
 public:
  static constexpr int ICON_D = 72;
  static constexpr int PAD = 36;
  static constexpr int BTN_W = 250, BTN_H = 56;
  static constexpr int SLIDER_H = 36;

  EditorPage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void on_hide() override { flow_->on_hide(); }
  void redraw_ui() override;
  void on_timer_tick(int seconds_left) override;
  void on_timer_expired() override { flow_->on_timer_expired(); }

  // Moves the grid by whole rows within its range; redraws when it moved.
  void gulir_filter(int rows);
  void confirm() { flow_->confirm(); }

  EditorFlow& flow() { return *flow_; }
  Canvas& canvas() { return *canvas_; }
  int scroll_offset() const { return offset_; }
  int max_offset() const { return max_offset_; }
  bool grid_scrolls() const { return scrolls_; }
  double cell_height() const { return cell_h_; }
  int icon_diameter() const { return icon_d_; }
  const QRectF& grid_rect() const { return grid_; }
  // The strip preview's area of the last drawing.
  const QRectF& preview_area() const { return area_; }
  // Filter indices drawn in the grid, top row first.
  std::vector<int> drawn_filters() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void draw_left_panel(double x, double y, double w, double h);
  void draw_right_panel(double x, double y, double w, double h);
  void draw_filters(double x, double y, double w, double h);
  void draw_scroll_controls(double x, double y, double w, double h);
  void draw_confirm();
  void draw_label(int index, double cx, double y, double cell_w);
  QPixmap icon(int index, bool chosen);
  void update_selection();
  void update_intensity(bool from_drag);
  void update_progress();
  void update_preview();

  Canvas* canvas_;
  glass::Glass g_;
  EditorFlow* flow_;
  // Grid state of the latest drawing.
  int offset_ = 0, max_offset_ = 0;
  bool scrolls_ = false, follow_ = true;
  double cell_h_ = 104, cell_w_ = 118;
  int icon_d_ = ICON_D;
  QRectF grid_, area_;
  struct Drawn {
    int index;
    int icon;
    double cx, label_y;
  };
  std::vector<Drawn> drawn_;
  std::map<std::tuple<int, int, bool, std::string, int>, QPixmap> icons_;
  int icons_version_ = -1;
  // Confirm button, slider and progress line of the latest drawing.
  double btn_x_ = 0, btn_y_ = 0;
  double sl_x_ = 0, sl_y_ = 0, sl_w_ = 0;
  bool drawn_once_ = false;
};

}  // namespace tavelune
