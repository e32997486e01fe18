#pragma once
#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui_screens/toolkit/theme.hpp"

class QGraphicsScene;
class QGraphicsItem;

namespace tavelune {

// What a pointer binding receives: page coordinates and the item involved.
struct CanvasEvent {
  double x = 0, y = 0;
  int item = 0;
  int wheel_delta = 0;   // wheel events: eighths of a degree, positive away from the user
};

enum class CanvasEventKind { Press, Release, Enter, Leave, Drag, Wheel };

// Options shared by the item kinds; each kind reads the ones it has.
struct ItemStyle {
  std::optional<std::string> fill;      // "#rrggbb" or "#aarrggbb"; none: no fill
  std::optional<std::string> outline;
  double width = 1.0;                   // line and outline width
  bool round_caps = false;
  std::vector<double> dash;             // dash pattern in line widths
  std::vector<std::string> tags;
};

struct TextStyle {
  theme::FontDesc font;
  std::string fill = theme::TEXT;
  std::string anchor = "center";        // nw, n, ne, w, center, e, sw, s, se
  double wrap_width = 0;                // 0: no wrapping
  std::string justify = "left";         // left, center, right
  std::optional<std::string> halo;      // a soft glow of this colour around the glyphs
  double halo_radius = 6;
  std::vector<std::string> tags;
};

// A drawing surface in the terms the screens are written in: items with
// several tags each, addressed by tag or by id, pointer bindings per tag, and
// per-tag cursors. One scene pixel is one page pixel; the view never scrolls.
// A release and every drag go to the item the press started on.
class Canvas : public QGraphicsView {
  Q_OBJECT
 public:
  explicit Canvas(QWidget* parent = nullptr);
  ~Canvas() override;

  int create_image(double x, double y, const QImage& image, const std::string& anchor = "nw",
                   std::vector<std::string> tags = {});
  int create_image(double x, double y, const QPixmap& pixmap, const std::string& anchor = "nw",
                   std::vector<std::string> tags = {});
  int create_text(double x, double y, const std::string& text, const TextStyle& style);
  int create_line(const std::vector<QPointF>& points, const ItemStyle& style);
  int create_oval(double x1, double y1, double x2, double y2, const ItemStyle& style);
  int create_rectangle(double x1, double y1, double x2, double y2, const ItemStyle& style);
  // A closed outline; with `smooth` the points are control points of a
  // quadratic spline through their midpoints.
  int create_polygon(const std::vector<QPointF>& points, bool smooth, const ItemStyle& style);

  // Ids of the items with a tag (or the one item whose id is given as text),
  // lowest first. "all" matches every item.
  std::vector<int> find_withtag(const std::string& tag_or_id) const;
  std::vector<std::string> gettags(int item) const;
  void addtag(int item, const std::string& tag);
  void dtag(const std::string& tag_or_id, const std::string& tag);

  void move(const std::string& tag_or_id, double dx, double dy);
  // New top-left (images, texts: anchor point) of the item(s).
  void coords(const std::string& tag_or_id, double x, double y);
  // New box of oval and rectangle items, and their outline.
  void set_box(const std::string& tag_or_id, double x1, double y1, double x2, double y2);
  void set_outline(const std::string& tag_or_id, const std::string& colour, double width);
  // New points of line items.
  void set_points(const std::string& tag_or_id, const std::vector<QPointF>& points);
  QPointF position(int item) const;
  QRectF bbox(const std::string& tag_or_id) const;
  void set_text(const std::string& tag_or_id, const std::string& text);
  std::string text_of(int item) const;
  void set_image(const std::string& tag_or_id, const QImage& image);
  void set_image(const std::string& tag_or_id, const QPixmap& pixmap);
  // Text colour of a text item, fill of a shape; invalid for other kinds.
  QColor fill_of(int item) const;
  void set_fill(const std::string& tag_or_id, const std::string& colour);
  void set_visible(const std::string& tag_or_id, bool visible);
  void remove(const std::string& tag_or_id);   // delete
  void tag_raise(const std::string& tag_or_id);
  void tag_lower(const std::string& tag_or_id);
  // Items from bottom to top.
  std::vector<int> stacking_order() const;

  void tag_bind(const std::string& tag, CanvasEventKind kind, std::function<void(const CanvasEvent&)> callback);
  // A binding of the canvas itself: every press, drag (with the primary button
  // held) and release, wherever it lands, after the bindings of the item.
  void bind(CanvasEventKind kind, std::function<void(const CanvasEvent&)> callback);
  void tag_unbind(const std::string& tag);
  void set_tag_cursor(const std::string& tag, Qt::CursorShape cursor);

  // The topmost visible item at a page point, or 0.
  int item_at(double x, double y) const;
  // Renders the page as it stands (for screenshots and tests).
  QImage render_page();
  // Where an item really leaves marks on the page: the glyphs of a text (not
  // its line box), the pixels of an image at least `min_alpha` opaque (a
  // panel without its soft shadow). Empty for hidden items and other kinds.
  QRectF ink_box(int item, int min_alpha = 96) const;
  bool is_text(int item) const;
  bool is_image(int item) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Item {
    QGraphicsItem* graphics = nullptr;
    std::vector<std::string> tags;
    std::string anchor = "nw";
    QPointF anchor_point;
  };
  int add(QGraphicsItem* g, std::vector<std::string> tags, const std::string& anchor = "nw", QPointF at = {});
  void place_anchored(Item& item);
  void dispatch(int item, CanvasEventKind kind, const CanvasEvent& event);
  void dispatch_canvas(CanvasEventKind kind, const CanvasEvent& event);
  void update_hover(int item);

  QGraphicsScene* scene_;
  std::map<int, Item> items_;
  int next_id_ = 1;
  double next_z_ = 0;
  std::map<std::string, std::map<CanvasEventKind, std::function<void(const CanvasEvent&)>>> bindings_;
  std::map<std::string, Qt::CursorShape> cursors_;
  std::map<CanvasEventKind, std::function<void(const CanvasEvent&)>> canvas_bindings_;
  int pressed_item_ = 0;
  bool press_open_ = false;   // a press not yet released
  int hover_item_ = 0;
};

}  // namespace tavelune
