/*
 * Common behaviour of the kiosk screens: delayed redraws, the edit handles, the page background
 * and the corner hold. A resize restarts a timer, and its timeout either redraws the shown page or
 * leaves a flag on a hidden one. In edit mode the handles write to the page records the host owns,
 * and are laid out again from the boxes of the elements. The background goes from the host's path
 * to a decoded picture and then a crop, both kept in caches shared by the pages, with a drawn
 * accent background when no picture loads. The corner hold runs as a chain of single-shot ticks
 * that ends in a request for the inspector.
 */
#include "ui_screens/framework/kiosk_page.hpp"

#include "ui_screens/toolkit/glass_images.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "core_logic/diag.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/image_processor/resample.hpp"

#include "ui_screens/framework/kiosk_host.hpp"
#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/edit_handle.hpp"
#include "ui_screens/toolkit/handle_placement.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

// The base gets a copy of page_key because it is built first; moving the string there would leave
// page_key_ empty. The base also keeps a reference to the host's page records, so the host must
// outlive the page.
KioskPage::KioskPage(std::string page_key, QWidget* parent, KioskHost& host)
    : QWidget(parent),
      EditableScreen(page_key, host.screen_configs(), [this] { redraw_ui(); }, [] { return theme::family(); },
                     [this] { return is_portrait(); }),
      host_(host),
      page_key_(std::move(page_key)) {
  setObjectName(QString::fromStdString(page_key_));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(theme::BG));
  setPalette(pal);
  resize_timer_ = new QTimer(this);
  resize_timer_->setSingleShot(true);
  // A hidden page does no drawing here: it only sets gambar_tertunda, so the cost of a full redraw
  // waits until the page is needed.
  connect(resize_timer_, &QTimer::timeout, this, [this] {
    if (sedang_tampil()) {
      gambar_tertunda = false;
      gambar_ulang_penuh();
    } else {
      gambar_tertunda = true;
    }
  });
  hold_timer_ = new QTimer(this);
  hold_timer_->setSingleShot(true);
  connect(hold_timer_, &QTimer::timeout, this, [this] { hold_step(); });
}

// Installs the page's layout, and a QWidget takes only one, so call it once and not on a page that
// sets a layout itself. The canvas belongs to the page through its Qt parent. Zero margins make
// canvas coordinates equal page coordinates, which bind_corner_hold relies on.
Canvas* KioskPage::make_own_canvas() {
  auto* canvas = new Canvas(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(canvas);
  return canvas;
}

void KioskPage::bind_corner_hold(Canvas& canvas) {
  canvas.bind(CanvasEventKind::Press, [this](const CanvasEvent& e) {
    // width() is read at each press, so the corner follows a resize. On a page 1280 wide the zone
    // starts at x = 1160.
    if (e.x >= width() - 120 && e.y <= 120) hold_mulai();
  });
  canvas.bind(CanvasEventKind::Release, [this](const CanvasEvent&) {
    if (is_holding_settings) hold_batal();
  });
}

void KioskPage::draw_corner_hold_ring(glass::Glass& g, double page_w, const std::string& tag) {
  // Removing comes before the progress test, so a redraw after a cancelled hold, when progress is
  // 0, wipes the old ring.
  g.canvas().remove(tag);
  if (hold_progress > 0)
    g.draw_hold_ring(page_w - 64, 126, hold_progress, std::to_string(hold_sisa()) + "s", g.accent(), 68, tag);
}

// Empty font or colour values fall back to the theme. The handles come last because a new font or
// redraw can change the boxes they are placed around.
void KioskPage::apply_style() {
  Record& cfg = page_config();
  std::string family = text_or(cfg, "font", "");
  if (family.empty()) family = theme::family();
  std::string accent = text_or(cfg, "color", "");
  if (accent.empty()) accent = theme::ACCENT;
  restyle_fonts(this, family, number_or(cfg, "font_scale", 1.0));
  restyle_accent(this, accent);
  redraw_ui();
  refresh_handles();
}

namespace {

// Opposite corners lie on one diagonal and share a cursor; a name that is no known direction gets
// the move cursor.
Qt::CursorShape dot_cursor(const std::string& dot) {
  if (dot == "nw" || dot == "se") return Qt::SizeFDiagCursor;
  if (dot == "ne" || dot == "sw") return Qt::SizeBDiagCursor;
  if (dot == "n" || dot == "s") return Qt::SizeVerCursor;
  if (dot == "w" || dot == "e") return Qt::SizeHorCursor;
  return Qt::SizeAllCursor;
}

}  // namespace

void KioskPage::begin_edit() {
  // Drops handles from an earlier call, so entering edit mode twice does not leave a second set on
  // the page.
  end_edit();
  for (const auto& e : editables()) {
    Handles h;
    auto* move = new EditHandle(this);
    move->setText(QString::fromStdString("\u2725 " + e.label));
    QFont f(QString::fromStdString(theme::family()), 10, QFont::Bold);
    move->setFont(f);
    move->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px; padding: 2px 6px;").arg(theme::WHITE, theme::INFO));
    move->setCursor(Qt::SizeAllCursor);
    move->adjustSize();
    // The callbacks outlive this loop, so they capture a copy of the key and not a reference into
    // the element list.
    const std::string key = e.key;
    move->on_drag = [this, key](int dx, int dy) { move_editable(key, dx, dy); };
    // Dragging changes the record in memory at each step; the host is asked to save once, on
    // release.
    move->on_release = [this] { host_.persist_screen_configs(); };
    move->show();
    h.move = move;
    if (e.resizable) {
      for (const auto& d : pages::DIRS) {
        auto* dot = new EditHandle(this);
        dot->setFixedSize(pages::DOT, pages::DOT);
        dot->setStyleSheet(QString("background: %1; border: 2px solid %2; border-radius: 6px;").arg(theme::WHITE, theme::INFO));
        dot->setCursor(dot_cursor(d.dot));
        const std::string name = d.dot;
        dot->on_drag = [this, key, name](int dx, int dy) { resize_dir(key, name, dx, dy); };
        dot->on_release = [this] { host_.persist_screen_configs(); };
        dot->show();
        h.dots.emplace_back(name, dot);
      }
      if (e.rotatable) {
        auto* rot = new EditHandle(this);
        rot->setText(QString::fromUtf8("\u27F3"));
        rot->setAlignment(Qt::AlignCenter);
        rot->setFixedSize(26, 26);
        rot->setFont(QFont(QString::fromStdString(theme::family()), 13, QFont::Bold));
        rot->setStyleSheet(QString("color: %1; background: %2; border-radius: 13px;").arg(theme::INFO, theme::WHITE));
        rot->setCursor(Qt::ClosedHandCursor);
        // Only the horizontal movement turns the element; a double click puts the angle back to 0.
        rot->on_drag = [this, key](int dx, int) { rotate_editable(key, dx); };
        rot->on_release = [this] { host_.persist_screen_configs(); };
        rot->on_double_click = [this, key] { set_rotation(key, 0); };
        rot->show();
        h.rotate = rot;
      }
    }
    handles_[key] = h;
  }
  refresh_handles();
}

// Deletes the handles at once, so the map is cleared right after and no later refresh meets a
// dangling pointer. An element without a rotate handle holds null there, which delete accepts.
void KioskPage::end_edit() {
  for (auto& [key, h] : handles_) {
    delete h.move;
    for (auto& [name, dot] : h.dots) delete dot;
    delete h.rotate;
  }
  handles_.clear();
}

// Outside edit mode handles_ is empty and nothing is placed. Otherwise all handles are first put
// at their default spots, and only then does keep_handles_off_content move them, since it must
// know where every dot stands.
void KioskPage::refresh_handles() {
  std::vector<std::pair<QWidget*, QRectF>> placed;   // move handles and their element's box
  for (const auto& e : editables()) {
    auto it = handles_.find(e.key);
    if (it == handles_.end() || !it->second.move) continue;
    Handles& h = it->second;
    auto hide_all = [&] {
      h.move->hide();
      for (auto& [n, d] : h.dots) d->hide();
      if (h.rotate) h.rotate->hide();
    };
    if (!is_visible(e.key)) {
      hide_all();
      continue;
    }
    std::optional<QRectF> box;
    // The box comes from the real widget if there is one, then from the last drawing, then from
    // the anchor. An anchor gives a point of size 0, so such an element shows its move handle but
    // no dots or rotate handle.
    if (e.widget) box = QRectF(e.widget->geometry());
    else if (auto r = recorded_box(e.key)) box = r;
    else if (e.anchor_fn) {
      auto [ax, ay] = e.anchor_fn();
      box = QRectF(ax, ay, 0, 0);
    }
    if (!box) {
      hide_all();
      continue;
    }
    const double x = box->x(), y = box->y(), w = box->width(), hh = box->height();
    // A font change of the screen can reach the label after it was sized.
    h.move->adjustSize();
    h.move->show();   // placed below, once every handle stands
    h.move->raise();
    placed.emplace_back(h.move, *box);
    const bool sized = w > 0 || hh > 0;
    for (auto& [name, dot] : h.dots) {
      if (!sized) {
        dot->hide();
        continue;
      }
      // The letters of the name pick the edge, and a missing letter means the middle. For a box at
      // (100, 50) of 200 × 80, dot "e" aims at (300, 90) and is moved to (293, 83); "ne" aims at
      // (300, 50).
      double sx = x, sy = y;
      if (name.find('e') != std::string::npos) sx = x + w;
      else if (name.find('w') == std::string::npos) sx = x + w / 2;
      if (name.find('s') != std::string::npos) sy = y + hh;
      else if (name.find('n') == std::string::npos) sy = y + hh / 2;
      dot->move(static_cast<int>(sx - 6.5), static_cast<int>(sy - 6.5));
      dot->show();
      dot->raise();
    }
    if (h.rotate) {
      if (sized) {
        // Beside the box's top-right corner: centred above it, the handle sat
        // on whatever the screen shows just over the element.
        h.rotate->move(static_cast<int>(std::min(x + w + 6, width() - 26.0)), static_cast<int>(std::max(0.0, y - 32)));
        h.rotate->show();
        h.rotate->raise();
      } else {
        h.rotate->hide();
      }
    }
  }
  keep_handles_off_content(placed);
}

// A move handle placed over a text of the screen or another handle hides what
// the operator is editing: it tries the other corners around its element, and
// inside it. Whatever the page leaves free, the tags stay whole on the page
// and apart from each other (a tag over a tag names neither element).
void KioskPage::keep_handles_off_content(const std::vector<std::pair<QWidget*, QRectF>>& placed) {
  // A tag that ends where a text's capitals begin reads as lying on the text:
  // each text keeps a few pixels of free space around it.
  constexpr int CLEAR = 4;
  // Areas the handles should leave free. Ink boxes are taken as page coordinates, which fits a
  // canvas filling the page; a page without a canvas adds no texts.
  std::vector<QRect> content;
  if (auto* canvas = findChild<Canvas*>()) {
    for (int id : canvas->find_withtag("all"))
      if (canvas->is_text(id))
        if (const QRectF ink = canvas->ink_box(id); !ink.isEmpty())
          content.push_back(ink.toAlignedRect().adjusted(-CLEAR, -CLEAR, CLEAR, CLEAR));
  }
  // A copy taken before dots and rotate handles join content: the rotate handles are checked
  // against texts alone.
  const std::vector<QRect> texts = content;
  for (const auto& [key, h] : handles_) {
    for (const auto& [name, dot] : h.dots)
      if (dot->isVisible()) content.push_back(dot->geometry());
    if (!h.rotate || !h.rotate->isVisible()) continue;
    // The rotate handle beside the top-right corner may land on a text just
    // above a tall element: then it goes down that side.
    const auto it = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first == h.move; });
    if (it != placed.end()) {
      const QRectF& box = it->second;
      const QSize size = h.rotate->size();
      const int x = h.rotate->x(), top = static_cast<int>(box.y());
      // For a box from y = 100 to 300 and a handle 26 high, the spots offered are y = 68, 106 and
      // 187, all at the same x.
      h.rotate->move(tag_spot({h.rotate->pos(), {x, top + 6}, {x, static_cast<int>(box.center().y()) - size.height() / 2}},
                              size, {}, texts, rect()));
    }
    content.push_back(h.rotate->geometry());
  }
  constexpr int GAP = 2;   // between two tags, so that they read as two
  std::vector<QRect> tags;
  const QRect page = rect();
  for (const auto& [handle, box] : placed) {
    const QSize size = handle->size();
    // For a box at (100, 200) of 300 × 150 and a tag of 80 × 20: left 100, right 320, above 174,
    // under 358, middle 265. The spots beside the box start at x = 414 and x = 6. The clamps to 0
    // keep a box at the page's edge from pushing the first spots outside.
    const int left = static_cast<int>(std::max(0.0, box.x()));
    const int right = static_cast<int>(box.right()) - size.width();
    const int above = static_cast<int>(std::max(0.0, box.y() - 26));
    const int under = static_cast<int>(box.bottom()) + 8;
    const int top = static_cast<int>(box.y());
    const int middle = static_cast<int>(box.center().y()) - size.height() / 2;
    const QPoint at = tag_spot({{left, above}, {right, above}, {left, under}, {right, under},
                                {static_cast<int>(box.right()) + 14, top}, {left - size.width() - 14, top},
                                {left + 8, top + 8}, {right - 8, top + 8},
                                {static_cast<int>(box.right()) + 14, middle}, {left - size.width() - 14, middle}},
                               size, tags, content, page);
    handle->move(at);
    // Each placed tag becomes an obstacle for the ones after it, so elements earlier in the list
    // choose first.
    tags.push_back(QRect(at, size).adjusted(-GAP, -GAP, GAP, GAP));
    content.push_back(QRect(at, size));
  }
}

void KioskPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  saat_ukuran_berubah();
}

// start() restarts a running timer. With the default 70 ms, resizes at 0, 30 and 60 ms give one
// timeout, at about 130 ms.
void KioskPage::saat_ukuran_berubah(int delay_ms) { resize_timer_->start(delay_ms); }

bool KioskPage::resize_pending() const { return resize_timer_->isActive(); }

namespace {

// Every page shows the same background picture: one decoded copy, and one
// crop per size, for all of them (GUI thread only, like the pages). A picture
// is known by its path, modification time and size, so a replaced file is
// read again.
cv::Mat shared_picture(const std::string& path) {
  static std::map<std::string, cv::Mat> pictures;
  std::error_code ec;
  const auto mtime = std::filesystem::last_write_time(path, ec);
  const auto bytes = ec ? 0 : std::filesystem::file_size(path, ec);
  const std::string key = path + "|" + std::to_string(mtime.time_since_epoch().count()) + "|" + std::to_string(bytes);
  if (auto it = pictures.find(key); it != pictures.end()) return it->second;
  // A failed load is not stored, so the next call tries the file again; the empty result makes the
  // page fall back to the drawn background.
  auto img = imaging::load_image(path);
  if (!img) {
    diag("latar", "gagal memuat " + path + ": " + "file tidak terbaca sebagai gambar");
    return {};
  }
  cv::Mat rgb;
  // The conversion drops the alpha channel without blending. The picture without alpha shares its
  // pixels with the loaded image.
  if (img->has_alpha) cv::cvtColor(img->pixels, rgb, cv::COLOR_RGBA2RGB);
  else rgb = img->pixels;
  // Clearing frees only the cache's hold: cv::Mat counts references, so a page still showing a
  // picture keeps its pixels. For the same reason callers must not write into the returned image.
  if (pictures.size() >= 2) pictures.clear();
  return pictures[key] = rgb;
}

cv::Mat shared_crop(const cv::Mat& picture, int w, int h) {
  struct Entry {
    cv::Mat picture, crop;
    cv::Size size;
  };
  static std::vector<Entry> crops;
  for (const auto& e : crops)
    if (e.picture.data == picture.data && e.size == cv::Size(w, h)) return e.crop;
  // The larger ratio makes the picture cover the whole area. A 2000 × 1000 picture for 1000 × 2000
  // gets scale 2, becomes 4000 × 2000 and loses 1500 columns on each side.
  const double scale = std::max(static_cast<double>(w) / picture.cols, static_cast<double>(h) / picture.rows);
  const cv::Size scaled(std::max(1, static_cast<int>(std::floor(picture.cols * scale))),
                        std::max(1, static_cast<int>(std::floor(picture.rows * scale))));
  cv::Mat big = imaging::resample(picture, scaled, imaging::Resample::Bilinear);
  const int left = (scaled.width - w) / 2, top = (scaled.height - h) / 2;
  // Rounding down can leave the scaled picture a pixel short, so the rectangle is limited to what
  // exists, as cv::Mat requires. clone() lets the large scaled image go; a plain view would keep
  // all of it in memory.
  cv::Mat crop = big(cv::Rect(std::max(0, left), std::max(0, top), std::min(w, scaled.width), std::min(h, scaled.height))).clone();
  if (crops.size() >= 4) crops.erase(crops.begin());
  // Entries are matched by pixel address, so each holds its picture too: while it does, that
  // address cannot be reused for another picture.
  crops.push_back({picture, crop, cv::Size(w, h)});
  return crop;
}

}  // namespace

void KioskPage::sync_background(bool force) {
  std::optional<std::string> path = host_.custom_bg_path();
  if (path && path->empty()) path.reset();
  // An unchanged path counts as up to date, even after a failed load. A file replaced under the
  // same path is therefore picked up only by a forced call, as apply_global_settings_base makes.
  if (!force && bg_loaded_ && path == bg_source_) return;
  bg_loaded_ = true;
  bg_source_ = path;
  bg_picture_.release();
  bg_crop_.release();
  bg_crop_size_ = {};
  decor_ = {};
  if (!path) return;
  bg_picture_ = shared_picture(*path);
}

cv::Mat KioskPage::background_pil(int w, int h) {
  sync_background(false);
  w = std::max(1, w);
  h = std::max(1, h);
  if (bg_picture_.empty()) {
    std::string accent = text_or(page_config(), "color", "");
    if (accent.empty()) accent = theme::ACCENT;
    return glass::background_pil(decor_, w, h, accent);
  }
  if (bg_crop_.empty() || bg_crop_size_ != cv::Size(w, h)) {
    bg_crop_ = shared_crop(bg_picture_, w, h);
    // Keeps the size asked for, not that of the crop, which may be a pixel smaller and would then
    // never match.
    bg_crop_size_ = {w, h};
  }
  return bg_crop_;
}

// Looks up the record without creating one, as page_config would, so it stays const. With accent
// "#ff8800" at 1280 × 800 and no picture it gives "gradasi:#ff8800|0|0|1280|800". A picture adds
// its time in whole seconds and its size in bytes, both 0 when they cannot be read.
std::string KioskPage::tanda_latar(int w, int h) const {
  std::optional<std::string> path = host_.custom_bg_path();
  const std::string size = "|" + std::to_string(w) + "|" + std::to_string(h);
  if (path && !path->empty()) {
    std::error_code ec;
    const auto mtime = std::filesystem::last_write_time(*path, ec);
    const auto bytes = ec ? 0 : std::filesystem::file_size(*path, ec);
    const long long secs = ec ? 0 : std::chrono::duration_cast<std::chrono::seconds>(mtime.time_since_epoch()).count();
    return *path + "|" + std::to_string(ec ? 0 : secs) + "|" + std::to_string(ec ? 0 : bytes) + size;
  }
  const Record* cfg = find_key(host_.screen_configs(), page_key_);
  std::string accent = cfg ? text_or(*cfg, "color", "") : "";
  if (accent.empty()) accent = theme::ACCENT;
  return "gradasi:" + accent + "|0|0" + size;
}

void KioskPage::apply_global_settings_base() {
  sync_background(true);
  redraw_ui();
}

// A missing or non-numeric setting gives 5 seconds. The lower limit of 1 also keeps hold_step from
// dividing by zero.
double KioskPage::hold_seconds() const {
  const Record* v = find_key(host_.config_data(), "inspector_hold_seconds");
  if (!v) return 5.0;
  auto n = as_number(*v);
  if (!n) return 5.0;
  return std::max(1.0, *n);
}

void KioskPage::hold_mulai() {
  // No redraw here, because hold_step below draws the new state at once. The flag must be set
  // before that call, or hold_step returns without starting the chain.
  hold_batal(false);
  hold_clock_.start();
  is_holding_settings = true;
  hold_progress = 0.0;
  hold_step();
}

void KioskPage::hold_step() {
  if (!is_holding_settings) return;
  // Progress comes from elapsed time, not from counting ticks, so late ticks do not lengthen the
  // hold. After 2500 ms of a 5 second hold it is 0.5, and hold_sisa rounds 2.5 up to 3.
  hold_progress = std::min(1.0, hold_clock_.elapsed() / 1000.0 / hold_seconds());
  if (hold_progress >= 1.0) {
    // The hold is ended before the request, so whatever the host does next finds no hold running
    // and no ring; the return keeps the timer from starting again.
    hold_batal(true);
    host_.request_inspector();
    return;
  }
  hold_redraw();
  hold_timer_->start(60);
}

void KioskPage::hold_batal(bool redraw) {
  hold_timer_->stop();
  hold_clock_.invalidate();
  is_holding_settings = false;
  hold_progress = 0.0;
  if (redraw) hold_redraw();
}

int KioskPage::hold_sisa() const {
  // At least 1, so the ring does not show "0s" while the hold still runs.
  return std::max(1, static_cast<int>(std::ceil(hold_seconds() * (1.0 - std::min(1.0, hold_progress)))));
}

int KioskPage::timer_to_show() const {
  return host_.is_edit_mode() ? timer_seconds() : std::max(0, host_.session_time_left());
}

int KioskPage::timer_seconds() const {
  const Record* cfg = find_key(host_.screen_configs(), page_key_);
  if (cfg) {
    if (const Record* t = find_key(*cfg, "timer")) {
      // A negative limit becomes 0, meaning none; a value that is not an integer falls through to
      // the page's default.
      if (auto v = as_int(*t)) return static_cast<int>(std::max(0LL, *v));
    }
  }
  return pages::DEFAULT_TIMER(page_key_);
}

void KioskPage::on_timer_expired() { host_.end_session("timeout"); }

std::pair<int, int> KioskPage::drawing_size() const {
  // Either side under 100 is taken as not laid out yet. The substitute is wider than tall, so
  // is_portrait() is false until then.
  if (width() < 100 || height() < 100) return {1280, 800};
  return {width(), height()};
}

// With no frame shown the optional is empty, which compares unequal to any key.
bool KioskPage::sedang_tampil() const { return host_.current_frame_name() == page_key_; }

void KioskPage::gambar_ulang_penuh() {
  // Cleared before drawing, so a redraw_ui that has to wait can set the flag again and keep it.
  gambar_tertunda = false;
  redraw_ui();
}

PlaceholderPage::PlaceholderPage(std::string page_key, QWidget* parent, KioskHost& host)
    : KioskPage(std::move(page_key), parent, host), label_(new QLabel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_, 0, Qt::AlignCenter);
  // The parameter page_key hides the method of that name and has already been moved from, so
  // this-> is needed to read the stored key.
  label_->setText(QString::fromStdString(this->page_key()));
  QFont f(QString::fromStdString(theme::family()), 28, QFont::Bold);
  label_->setFont(f);
  label_->setStyleSheet(QString("color: %1;").arg(theme::TEXT));
}

// Only counts the calls: Qt paints the label itself, and the base's redraw_background is not run.
void PlaceholderPage::redraw_ui() { ++redraw_count_; }

}  // namespace tavelune
