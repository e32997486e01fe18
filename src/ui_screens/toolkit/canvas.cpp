/*
 * Gives a QGraphicsView a canvas interface in which callers use integer ids or string tags instead
 * of item pointers. The create methods build a Qt item and pass it to add, which records its tags
 * and anchor under a new id. The changing methods resolve their target through find_withtag and
 * skip items of an unsuitable kind. Mouse events are mapped to the scene, matched to the topmost
 * item by item_at, and sent to the callbacks of its tags; press, drag and release then go to the
 * canvas-wide callbacks too.
 */
#include "ui_screens/toolkit/canvas.hpp"

#include <unordered_map>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>
#include <QTextOption>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tavelune {
namespace {

QColor colour_of(const std::string& text) { return QColor(QString::fromStdString(text)); }

QPen pen_of(const ItemStyle& s) {
  // A default QPen would draw a thin black line, so a missing outline needs an explicit NoPen.
  if (!s.outline) return QPen(Qt::NoPen);
  QPen pen(colour_of(*s.outline));
  pen.setWidthF(s.width);
  pen.setCapStyle(s.round_caps ? Qt::RoundCap : Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  // Qt measures dashes in pen widths: {6, 4} at width 2 draws 12 and leaves out 8.
  if (!s.dash.empty()) pen.setDashPattern(QVector<qreal>(s.dash.begin(), s.dash.end()));
  return pen;
}

// No points give an empty path, and one point gives a path with nothing to stroke.
QPainterPath polyline(const std::vector<QPointF>& points) {
  QPainterPath path;
  if (!points.empty()) path.moveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  return path;
}

QBrush brush_of(const ItemStyle& s) { return s.fill ? QBrush(colour_of(*s.fill)) : QBrush(Qt::NoBrush); }

// Where an item of size `size` goes so that its `anchor` point lands on `at`.
QPointF anchored_origin(const std::string& anchor, QPointF at, QSizeF size) {
  double x = at.x(), y = at.y();
  // Must be tested first: "center" contains both 'e' and 'n' and would otherwise be read as a
  // corner.
  if (anchor == "center") return {x - size.width() / 2, y - size.height() / 2};
  // For a 40 by 20 item at (100, 50), "ne" gives (60, 50), while "n" has neither 'e' nor 'w' and
  // is centred across, giving (80, 50).
  if (anchor.find('e') != std::string::npos) x -= size.width();
  else if (anchor.find('w') == std::string::npos) x -= size.width() / 2;
  if (anchor.find('s') != std::string::npos) y -= size.height();
  else if (anchor.find('n') == std::string::npos) y -= size.height() / 2;
  return {x, y};
}

}  // namespace

Canvas::Canvas(QWidget* parent) : QGraphicsView(parent), scene_(new QGraphicsScene(this)) {
  setScene(scene_);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Pins the scene to the top left corner, so scene and widget coordinates agree; Qt would centre
  // a smaller scene by default.
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  // Without tracking, Qt reports moves only while a button is held, and hover would not work.
  setMouseTracking(true);
  setBackgroundBrush(QColor(theme::BG));
  // An explicit rectangle stops the scene from growing to enclose its items. resizeEvent replaces
  // this small one with the widget's size.
  scene_->setSceneRect(0, 0, 1, 1);
}

Canvas::~Canvas() = default;

void Canvas::resizeEvent(QResizeEvent* event) {
  // The scene is the page: it grows with the widget and never scrolls.
  scene_->setSceneRect(0, 0, std::max(1, width()), std::max(1, height()));
  QGraphicsView::resizeEvent(event);
}

// Takes over the item: the scene owns it from here, and remove deletes it. Rising z values put a
// new item above the earlier ones.
int Canvas::add(QGraphicsItem* g, std::vector<std::string> tags, const std::string& anchor, QPointF at) {
  const int id = next_id_++;
  g->setZValue(next_z_++);
  scene_->addItem(g);
  items_[id] = Item{g, std::move(tags), anchor, at};
  // Lines, ovals and other shapes carry page coordinates in their geometry and stay at position
  // 0,0; moving them by an anchor would shift them twice.
  if (anchor != "nw" || at != QPointF()) place_anchored(items_[id]);
  return id;
}

void Canvas::place_anchored(Item& item) {
  item.graphics->setPos(anchored_origin(item.anchor, item.anchor_point, item.graphics->boundingRect().size()));
}

int Canvas::create_image(double x, double y, const QImage& image, const std::string& anchor, std::vector<std::string> tags) {
  return create_image(x, y, QPixmap::fromImage(image), anchor, std::move(tags));
}

int Canvas::create_image(double x, double y, const QPixmap& pixmap, const std::string& anchor, std::vector<std::string> tags) {
  auto* g = new QGraphicsPixmapItem(pixmap);
  g->setTransformationMode(Qt::SmoothTransformation);
  return add(g, std::move(tags), anchor, {x, y});
}

int Canvas::create_text(double x, double y, const std::string& text, const TextStyle& s) {
  if (s.wrap_width <= 0 && !s.halo && text.find('\n') == std::string::npos) {
    // One line: the light item type, several times cheaper to build.
    auto* g = new QGraphicsSimpleTextItem(QString::fromStdString(text));
    g->setFont(theme::to_qfont(s.font));
    g->setBrush(colour_of(s.fill));
    return add(g, s.tags, s.anchor, {x, y});
  }
  auto* g = new QGraphicsTextItem();
  g->setFont(theme::to_qfont(s.font));
  g->setDefaultTextColor(colour_of(s.fill));
  // QTextDocument has a margin by default, which would enlarge the bounding box and push the text
  // off its anchor.
  g->document()->setDocumentMargin(0);
  if (s.wrap_width > 0) g->setTextWidth(s.wrap_width);
  QTextOption opt = g->document()->defaultTextOption();
  opt.setAlignment(s.justify == "center" ? Qt::AlignHCenter : s.justify == "right" ? Qt::AlignRight : Qt::AlignLeft);
  // Without a wrap width the text breaks only at its own newlines.
  opt.setWrapMode(s.wrap_width > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
  g->document()->setDefaultTextOption(opt);
  g->setPlainText(QString::fromStdString(text));
  if (s.halo) {
    auto* glow = new QGraphicsDropShadowEffect();
    // With no offset the shadow spreads evenly to all sides and acts as a halo.
    glow->setOffset(0, 0);
    glow->setBlurRadius(s.halo_radius);
    glow->setColor(colour_of(*s.halo));
    g->setGraphicsEffect(glow);
  }
  return add(g, s.tags, s.anchor, {x, y});
}

int Canvas::create_line(const std::vector<QPointF>& points, const ItemStyle& s) {
  auto* g = new QGraphicsPathItem(polyline(points));
  ItemStyle line = s;
  // A line is drawn by its pen, so when no outline is given the fill colour serves as the pen's
  // colour, then the theme's text colour.
  if (!line.outline) line.outline = line.fill.value_or(theme::TEXT);
  g->setPen(pen_of(line));
  // Filling an open path would close it and paint the area between its ends.
  g->setBrush(Qt::NoBrush);
  return add(g, s.tags);
}

int Canvas::create_oval(double x1, double y1, double x2, double y2, const ItemStyle& s) {
  // normalized() swaps corners given in reverse order, which would otherwise make a rectangle of
  // negative size.
  auto* g = new QGraphicsEllipseItem(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
  g->setPen(pen_of(s));
  g->setBrush(brush_of(s));
  return add(g, s.tags);
}

int Canvas::create_rectangle(double x1, double y1, double x2, double y2, const ItemStyle& s) {
  auto* g = new QGraphicsRectItem(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
  g->setPen(pen_of(s));
  g->setBrush(brush_of(s));
  return add(g, s.tags);
}

int Canvas::create_polygon(const std::vector<QPointF>& pts, bool smooth, const ItemStyle& s) {
  QPainterPath path;
  // The corners become control points of curves that run between the middles of the edges. For the
  // square (0,0), (10,0), (10,10), (0,10) the path starts at (0,5) and bends by (0,0) to (5,0), so
  // it stays inside the corners. Fewer than three points are joined by straight lines.
  if (pts.size() >= 3 && smooth) {
    auto mid = [](QPointF a, QPointF b) { return (a + b) / 2; };
    const std::size_t n = pts.size();
    path.moveTo(mid(pts[n - 1], pts[0]));
    for (std::size_t i = 0; i < n; ++i) path.quadTo(pts[i], mid(pts[i], pts[(i + 1) % n]));
  } else if (!pts.empty()) {
    path.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
  }
  path.closeSubpath();
  auto* g = new QGraphicsPathItem(path);
  g->setPen(pen_of(s));
  g->setBrush(brush_of(s));
  return add(g, s.tags);
}

std::vector<int> Canvas::find_withtag(const std::string& tag_or_id) const {
  std::vector<int> out;
  // A string of digits is read as an id, so a tag made only of digits cannot be found. Callers
  // address one item by passing std::to_string(id).
  bool numeric = !tag_or_id.empty() && std::all_of(tag_or_id.begin(), tag_or_id.end(), ::isdigit);
  if (numeric) {
    const int id = std::stoi(tag_or_id);
    if (items_.count(id)) out.push_back(id);
    return out;
  }
  // Returns a copy of the matching ids, which lets remove erase entries while it walks the list.
  // An unknown tag gives an empty list, so the changing methods then do nothing.
  for (const auto& [id, item] : items_)
    if (tag_or_id == "all" || std::find(item.tags.begin(), item.tags.end(), tag_or_id) != item.tags.end()) out.push_back(id);
  return out;
}

std::vector<std::string> Canvas::gettags(int item) const {
  auto it = items_.find(item);
  return it == items_.end() ? std::vector<std::string>{} : it->second.tags;
}

// A tag is stored once per item; a duplicate would make dispatch run its callbacks twice.
void Canvas::addtag(int item, const std::string& tag) {
  auto it = items_.find(item);
  if (it != items_.end() && std::find(it->second.tags.begin(), it->second.tags.end(), tag) == it->second.tags.end())
    it->second.tags.push_back(tag);
}

void Canvas::dtag(const std::string& tag_or_id, const std::string& tag) {
  for (int id : find_withtag(tag_or_id)) {
    auto& tags = items_[id].tags;
    tags.erase(std::remove(tags.begin(), tags.end(), tag), tags.end());
  }
}

void Canvas::move(const std::string& tag_or_id, double dx, double dy) {
  for (int id : find_withtag(tag_or_id)) {
    Item& item = items_[id];
    item.graphics->moveBy(dx, dy);
    // The anchor point moves along, otherwise the next set_text or set_image would put the item
    // back where it was.
    item.anchor_point += QPointF(dx, dy);
  }
}

void Canvas::coords(const std::string& tag_or_id, double x, double y) {
  for (int id : find_withtag(tag_or_id)) {
    Item& item = items_[id];
    item.anchor_point = {x, y};
    place_anchored(item);
  }
}

// Sets the rectangle in the item's own coordinates. Items other than ovals and rectangles are left
// alone.
void Canvas::set_box(const std::string& tag_or_id, double x1, double y1, double x2, double y2) {
  const QRectF r = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  for (int id : find_withtag(tag_or_id)) {
    QGraphicsItem* g = items_[id].graphics;
    if (auto* e = dynamic_cast<QGraphicsEllipseItem*>(g)) e->setRect(r);
    else if (auto* rc = dynamic_cast<QGraphicsRectItem*>(g)) rc->setRect(r);
  }
}

void Canvas::set_outline(const std::string& tag_or_id, const std::string& colour, double width) {
  for (int id : find_withtag(tag_or_id))
    if (auto* s = dynamic_cast<QAbstractGraphicsShapeItem*>(items_[id].graphics)) {
      QPen pen = s->pen();
      // An item made without an outline has a NoPen style, and a colour alone would not make it
      // visible. A dashed outline becomes solid as well.
      pen.setStyle(Qt::SolidLine);
      pen.setColor(colour_of(colour));
      pen.setWidthF(width);
      s->setPen(pen);
    }
}

void Canvas::set_points(const std::string& tag_or_id, const std::vector<QPointF>& points) {
  const QPainterPath path = polyline(points);
  for (int id : find_withtag(tag_or_id))
    if (auto* p = dynamic_cast<QGraphicsPathItem*>(items_[id].graphics)) p->setPath(path);
}

QPointF Canvas::position(int item) const {
  auto it = items_.find(item);
  return it == items_.end() ? QPointF() : it->second.graphics->pos();
}

// Hidden items count too, and no match gives an empty rectangle.
QRectF Canvas::bbox(const std::string& tag_or_id) const {
  QRectF r;
  for (int id : find_withtag(tag_or_id)) r |= items_.at(id).graphics->sceneBoundingRect();
  return r;
}

void Canvas::set_text(const std::string& tag_or_id, const std::string& text) {
  for (int id : find_withtag(tag_or_id)) {
    QGraphicsItem* g = items_[id].graphics;
    if (auto* t = dynamic_cast<QGraphicsTextItem*>(g)) t->setPlainText(QString::fromStdString(text));
    else if (auto* st = dynamic_cast<QGraphicsSimpleTextItem*>(g)) st->setText(QString::fromStdString(text));
    else continue;
    // New text has a new size, so the origin is worked out again; a centred label stays centred.
    place_anchored(items_[id]);
  }
}

std::string Canvas::text_of(int item) const {
  auto it = items_.find(item);
  if (it == items_.end()) return {};
  if (auto* t = dynamic_cast<QGraphicsTextItem*>(it->second.graphics)) return t->toPlainText().toStdString();
  if (auto* st = dynamic_cast<QGraphicsSimpleTextItem*>(it->second.graphics)) return st->text().toStdString();
  return {};
}

void Canvas::set_image(const std::string& tag_or_id, const QImage& image) { set_image(tag_or_id, QPixmap::fromImage(image)); }

void Canvas::set_image(const std::string& tag_or_id, const QPixmap& pixmap) {
  for (int id : find_withtag(tag_or_id))
    if (auto* p = dynamic_cast<QGraphicsPixmapItem*>(items_[id].graphics)) {
      p->setPixmap(pixmap);
      // Pictures of different sizes keep the same anchor point, so a centred button can shrink and
      // grow without wandering.
      place_anchored(items_[id]);
    }
}

QColor Canvas::fill_of(int item) const {
  auto it = items_.find(item);
  if (it == items_.end()) return {};
  if (auto* t = dynamic_cast<QGraphicsTextItem*>(it->second.graphics)) return t->defaultTextColor();
  // A simple text item is also a QAbstractGraphicsShapeItem, so its brush answers here. An image
  // has neither and gives an invalid colour.
  if (auto* s = dynamic_cast<QAbstractGraphicsShapeItem*>(it->second.graphics)) return s->brush().color();
  return {};
}

void Canvas::set_fill(const std::string& tag_or_id, const std::string& colour) {
  for (int id : find_withtag(tag_or_id)) {
    QGraphicsItem* g = items_[id].graphics;
    if (auto* t = dynamic_cast<QGraphicsTextItem*>(g)) t->setDefaultTextColor(colour_of(colour));
    else if (auto* st = dynamic_cast<QGraphicsSimpleTextItem*>(g)) st->setBrush(colour_of(colour));
    else if (auto* s = dynamic_cast<QAbstractGraphicsShapeItem*>(g)) s->setBrush(QBrush(colour_of(colour)));
  }
}

void Canvas::set_visible(const std::string& tag_or_id, bool visible) {
  for (int id : find_withtag(tag_or_id)) items_[id].graphics->setVisible(visible);
}

void Canvas::remove(const std::string& tag_or_id) {
  for (int id : find_withtag(tag_or_id)) {
    // Deleting a QGraphicsItem also takes it out of its scene.
    delete items_[id].graphics;
    items_.erase(id);
    // Forgetting the id keeps later drag and leave events from being sent to an item that is gone.
    if (pressed_item_ == id) pressed_item_ = 0;
    if (hover_item_ == id) hover_item_ = 0;
  }
}

void Canvas::tag_raise(const std::string& tag_or_id) {
  // Each item gets a fresh top value in the order it was found, so the group ends in that order,
  // whatever its stacking was before.
  for (int id : find_withtag(tag_or_id)) items_[id].graphics->setZValue(next_z_++);
}

void Canvas::tag_lower(const std::string& tag_or_id) {
  // Starts from the lowest z in use, or 0 if that is lower. Walking backwards keeps the group's
  // order: for ids 1, 2, 3 the item 3 gets -1, 2 gets -2 and 1 gets -3, leaving 1 at the bottom.
  double low = 0;
  for (const auto& [id, item] : items_) low = std::min(low, item.graphics->zValue());
  auto ids = find_withtag(tag_or_id);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) items_[*it].graphics->setZValue(--low);
}

std::vector<int> Canvas::stacking_order() const {
  std::vector<int> ids;
  for (const auto& [id, item] : items_) ids.push_back(id);
  // Bottom first; items with equal z keep the order in which they were collected.
  std::stable_sort(ids.begin(), ids.end(),
                   [this](int a, int b) { return items_.at(a).graphics->zValue() < items_.at(b).graphics->zValue(); });
  return ids;
}

void Canvas::tag_bind(const std::string& tag, CanvasEventKind kind, std::function<void(const CanvasEvent&)> callback) {
  // One callback is kept per tag and kind, so binding again replaces the earlier one. Bindings
  // belong to the tag, not the item, and outlive the items that carry it.
  bindings_[tag][kind] = std::move(callback);
}

void Canvas::bind(CanvasEventKind kind, std::function<void(const CanvasEvent&)> callback) {
  canvas_bindings_[kind] = std::move(callback);
}

void Canvas::dispatch_canvas(CanvasEventKind kind, const CanvasEvent& event) {
  auto it = canvas_bindings_.find(kind);
  if (it == canvas_bindings_.end()) return;
  auto fn = it->second;   // the callback may rebind
  fn(event);
}

void Canvas::tag_unbind(const std::string& tag) { bindings_.erase(tag); }

void Canvas::set_tag_cursor(const std::string& tag, Qt::CursorShape cursor) { cursors_[tag] = cursor; }

int Canvas::item_at(double x, double y) const {
  int best = 0;
  double best_z = -1e300;
  for (const auto& [id, item] : items_) {
    QGraphicsItem* g = item.graphics;
    // Hidden items take no touches. An equal z passes this test, so the item visited later wins.
    if (!g->isVisible() || g->zValue() < best_z) continue;
    // contains tests the item's shape in its own coordinates, so a touch in the corner of an
    // oval's box misses the oval. 0 is returned when nothing is hit.
    if (g->contains(g->mapFromScene(QPointF(x, y)))) {
      best = id;
      best_z = g->zValue();
    }
  }
  return best;
}

void Canvas::dispatch(int item, CanvasEventKind kind, const CanvasEvent& event) {
  if (!item || !items_.count(item)) return;
  // Copies: a callback may delete items or rebind tags.
  const auto tags = items_[item].tags;
  // Callbacks run in the order of the item's tags, and go on for the remaining tags even if one of
  // them removes the item. Bindings are looked up afresh each time, so unbinding takes effect at
  // once.
  for (const auto& tag : tags) {
    auto b = bindings_.find(tag);
    if (b == bindings_.end()) continue;
    auto cb = b->second.find(kind);
    if (cb == b->second.end()) continue;
    auto fn = cb->second;
    fn(event);
  }
}

void Canvas::update_hover(int item) {
  if (item == hover_item_) return;
  const int old = hover_item_;
  // Stored before the callbacks run, so remove can still clear it if one of them deletes the item.
  hover_item_ = item;
  if (old) dispatch(old, CanvasEventKind::Leave, CanvasEvent{0, 0, old, 0});
  if (item) dispatch(item, CanvasEventKind::Enter, CanvasEvent{0, 0, item, 0});
  Qt::CursorShape shape = Qt::ArrowCursor;
  // The Leave and Enter callbacks may have deleted the item, so it is looked up again. If several
  // of its tags have a cursor, the last one wins.
  if (item && items_.count(item))
    for (const auto& tag : items_[item].tags)
      if (auto c = cursors_.find(tag); c != cursors_.end()) shape = c->second;
  viewport()->setCursor(shape);
}

void Canvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QGraphicsView::mousePressEvent(event);
  const QPointF p = mapToScene(event->position().toPoint());
  // Remembers the item under the press, which then receives the drags and the release wherever the
  // pointer goes.
  pressed_item_ = item_at(p.x(), p.y());
  press_open_ = true;
  dispatch(pressed_item_, CanvasEventKind::Press, CanvasEvent{p.x(), p.y(), pressed_item_, 0});
  // pressed_item_ is read again because the item's own callback may have removed the item; the
  // canvas-wide callback then gets 0.
  dispatch_canvas(CanvasEventKind::Press, CanvasEvent{p.x(), p.y(), pressed_item_, 0});
  event->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QGraphicsView::mouseReleaseEvent(event);
  const QPointF p = mapToScene(event->position().toPoint());
  // Cleared before the callbacks, which therefore see the canvas as no longer pressed. dispatch
  // ignores the owner if it was removed during the press.
  const int owner = pressed_item_;
  pressed_item_ = 0;
  press_open_ = false;
  dispatch(owner, CanvasEventKind::Release, CanvasEvent{p.x(), p.y(), owner, 0});
  dispatch_canvas(CanvasEventKind::Release, CanvasEvent{p.x(), p.y(), owner, 0});
  event->accept();
}

// A second quick tap on the same spot may reach the view as a double click
// instead of a press: it is a tap like any other (a keypad digit typed twice).
void Canvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QGraphicsView::mouseDoubleClickEvent(event);
  // press_open_ tells whether a press still waits for its release; if so, this event belongs to it
  // and must not count as a second tap.
  if (!press_open_) mousePressEvent(event);
  event->accept();
}

void Canvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = mapToScene(event->position().toPoint());
  // Hover stays frozen while the button is held. A drag that began on empty canvas reaches only
  // the canvas-wide callback.
  if (event->buttons() & Qt::LeftButton) {
    if (pressed_item_) dispatch(pressed_item_, CanvasEventKind::Drag, CanvasEvent{p.x(), p.y(), pressed_item_, 0});
    dispatch_canvas(CanvasEventKind::Drag, CanvasEvent{p.x(), p.y(), pressed_item_, 0});
  } else {
    update_hover(item_at(p.x(), p.y()));
  }
  event->accept();
}

void Canvas::leaveEvent(QEvent* event) {
  // No item is hovered once the pointer is outside, so the last one gets its Leave.
  update_hover(0);
  QGraphicsView::leaveEvent(event);
}

void Canvas::wheelEvent(QWheelEvent* event) {
  const QPointF p = mapToScene(event->position().toPoint());
  const int item = item_at(p.x(), p.y());
  // The event ends here and is not passed to QGraphicsView, which would use it for scrolling.
  dispatch(item, CanvasEventKind::Wheel, CanvasEvent{p.x(), p.y(), item, event->angleDelta().y()});
  event->accept();
}

QImage Canvas::render_page() {
  QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
  // The background brush belongs to the view, not the scene, so scene_->render would leave these
  // pixels unpainted.
  image.fill(QColor(theme::BG));
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  scene_->render(&painter, QRectF(0, 0, image.width(), image.height()), QRectF(0, 0, image.width(), image.height()));
  return image;
}

namespace {

// Bounding box of the pixels at least `min_alpha` opaque; empty when none is.
// Edit handles ask this of every text on each redraw, so rows are scanned
// only as far as they can still widen the box.
QRect opaque_rect(const QImage& image, int min_alpha) {
  // Premultiplying leaves alpha as it is: either form is read as it stands.
  const bool argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
  const QImage a = argb ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = a.width(), h = a.height();
  auto row = [&a](int y) { return reinterpret_cast<const QRgb*>(a.constScanLine(y)); };
  auto row_has_ink = [&](int y) {
    const QRgb* r = row(y);
    return std::any_of(r, r + w, [min_alpha](QRgb px) { return qAlpha(px) >= min_alpha; });
  };
  int top = 0;
  while (top < h && !row_has_ink(top)) ++top;
  if (top == h) return {};
  // Needs no lower limit, since the row at top is known to hold ink.
  int bottom = h - 1;
  while (!row_has_ink(bottom)) --bottom;
  // The box starts inside out, so the first inked row sets both sides. Later rows read only what
  // lies outside it: with left = 20 and right = 70 in a 100 pixel row, at most 20 + 29 pixels.
  int left = w, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const QRgb* r = row(y);
    for (int x = 0; x < left; ++x)
      if (qAlpha(r[x]) >= min_alpha) {
        left = x;
        break;
      }
    for (int x = w - 1; x > right; --x)
      if (qAlpha(r[x]) >= min_alpha) {
        right = x;
        break;
      }
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A text item painted on its own, its bounding box at the image's origin.
QImage paint_alone(QGraphicsItem* g, const QRectF& br) {
  // Rounding up keeps a part pixel at the edge: a width of 40.2 needs 41. A side of at least 1 is
  // needed, because a QPainter cannot paint on an empty image.
  QImage canvas(std::max(1, int(std::ceil(br.width()))), std::max(1, int(std::ceil(br.height()))),
                QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(-br.topLeft());
  QStyleOptionGraphicsItem option;
  option.exposedRect = br;
  // Calling paint directly bypasses the graphics effect, so a halo does not count as ink.
  g->paint(&painter, &option, nullptr);
  return canvas;
}

// Everything a text item's ink depends on: kind, text, font, the opacity of
// its colour, box (the wrap width shows in it) and the threshold.
std::string ink_key(QGraphicsItem* g, const QRectF& br, int min_alpha) {
  // The zero characters part the fields, so the end of the text cannot run into the font's name
  // and make two different items share a key.
  QString text, font;
  if (auto* t = dynamic_cast<QGraphicsTextItem*>(g)) {
    text = "T" + QString::number(t->defaultTextColor().alpha()) + "," +
           QString::number(t->document()->defaultTextOption().alignment()) + QChar(0) + t->toPlainText();
    font = t->font().toString();
  } else if (auto* st = dynamic_cast<QGraphicsSimpleTextItem*>(g)) {
    text = "S" + QString::number(st->brush().color().alpha()) + QChar(0) + st->text();
    font = st->font().toString();
  }
  return (text + QChar(0) + font + QChar(0) + QString::number(br.x()) + "," + QString::number(br.y()) + "," +
          QString::number(br.width()) + "," + QString::number(br.height()) + "," + QString::number(min_alpha))
      .toStdString();
}

}  // namespace

bool Canvas::is_text(int item) const {
  auto it = items_.find(item);
  return it != items_.end() && (dynamic_cast<QGraphicsTextItem*>(it->second.graphics) ||
                                dynamic_cast<QGraphicsSimpleTextItem*>(it->second.graphics));
}

bool Canvas::is_image(int item) const {
  auto it = items_.find(item);
  return it != items_.end() && dynamic_cast<QGraphicsPixmapItem*>(it->second.graphics);
}

QRectF Canvas::ink_box(int item, int min_alpha) const {
  auto it = items_.find(item);
  if (it == items_.end() || !it->second.graphics->isVisible()) return {};
  QGraphicsItem* g = it->second.graphics;
  if (auto* p = dynamic_cast<QGraphicsPixmapItem*>(g)) {
    // An image is read back and scanned on each call; only text results are remembered.
    const QRect r = opaque_rect(p->pixmap().toImage(), min_alpha);
    return r.isNull() ? QRectF() : g->mapRectToScene(QRectF(r).translated(p->offset()));
  }
  if (!is_text(item)) return {};
  // Painting the item alone finds its glyphs whatever its kind, wrapping or
  // font. A redraw makes the same texts again: their ink is remembered.
  const QRectF br = g->boundingRect();
  const std::string key = ink_key(g, br, min_alpha);
  // Shared by all canvases of the program and kept between calls, which works because the key
  // holds no item id or page position.
  static std::unordered_map<std::string, QRect> known;
  auto hit = known.find(key);
  if (hit == known.end()) {
    // Changing texts would let the table grow without end. It is emptied as a whole once it holds
    // 513 entries, and the texts in use are simply measured again.
    if (known.size() > 512) known.clear();
    hit = known.emplace(key, opaque_rect(paint_alone(g, br), min_alpha)).first;
  }
  const QRect r = hit->second;
  // The remembered box is relative to the corner of the bounding box, so it is shifted back by
  // that corner and then mapped to the page. Text without ink, such as blanks, gives an empty
  // rectangle.
  return r.isNull() ? QRectF() : g->mapRectToScene(QRectF(r).translated(br.topLeft()));
}

}  // namespace tavelune
