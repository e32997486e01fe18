/*
 * Draws glass-styled panels, pills, text, sliders and rings on a canvas, as pictures composed over
 * the page background and cached as pixmaps. A redraw starts with begin(), which fetches the
 * background, empties the canvas and the click table, and drops the cache if the background
 * changed; the drawing calls then add their items. Cache keys carry the inputs of a picture, so
 * repeated redraws reuse finished ones. Clicks go from a canvas tag through handlers_ to the
 * command stored for it.
 */
#include "ui_screens/toolkit/glass.hpp"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core_logic/format_number.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::glass {
namespace {

const std::vector<std::string> TITLE_FAMILIES{"Segoe UI Variable Display", "Segoe UI Light", "Segoe UI Semilight",
                                              "Segoe UI"};

// The closing bar after each part keeps neighbours apart: "1","23" gives "1|23|" while "12","3"
// gives "12|3|".
std::string key_of(std::initializer_list<std::string> parts) {
  std::string k;
  for (const auto& p : parts) k += p + "|";
  return k;
}

std::string num(double v) { return std::to_string(static_cast<long long>(v)); }   // cut toward zero

}  // namespace

// A body family other than Segoe UI or the theme's own is used for titles too. Otherwise the first
// installed entry of TITLE_FAMILIES wins; that search runs once and its answer is kept for later
// calls.
std::string title_family(const std::string& body_family) {
  if (!body_family.empty() && body_family != "Segoe UI" && body_family != theme::family()) return body_family;
  static std::optional<std::string> chosen;
  if (!chosen) {
    const QStringList installed = QFontDatabase::families();
    for (const auto& f : TITLE_FAMILIES)
      if (installed.contains(QString::fromStdString(f))) {
        chosen = f;
        break;
      }
    if (!chosen) chosen = body_family.empty() ? theme::family() : body_family;
  }
  return *chosen;
}

QPixmap to_pixmap(const cv::Mat& img) {
  if (img.empty()) return {};
  cv::Mat m = img;
  // m starts out sharing pixels with img; the conversion gives it a buffer of its own, so the
  // caller's grey image stays as it was.
  if (m.channels() == 1) cv::cvtColor(img, m, cv::COLOR_GRAY2RGB);
  const QImage::Format format = m.channels() == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
  // The QImage only borrows the pixels of m, so m has to live until fromImage is done. The step is
  // passed because the rows of a Mat may be longer than width times channels.
  return QPixmap::fromImage(QImage(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step), format));
}

// A few backgrounds are kept; the least recently asked for goes first, so the
// picture the pages keep drawing stays while one-off pictures come and go.
QPixmap shared_pixmap(const cv::Mat& img) {
  struct Entry {
    cv::Mat image;
    QPixmap pixmap;
  };
  constexpr std::size_t KEPT = 4;
  // Pixmaps must not outlive the application: the list goes with it.
  static std::vector<Entry>* kept = nullptr;
  if (!kept) {
    kept = new std::vector<Entry>;
    qAddPostRoutine([] {
      delete kept;
      // Null makes a later call build a new list instead of touching the deleted one.
      kept = nullptr;
    });
  }
  std::vector<Entry>& entries = *kept;   // least recently used first
  if (img.empty()) return {};
  // Images are matched by buffer address, size and type, not by content. The entry holds its own
  // Mat reference, so the buffer stays alive and its address cannot pass to another picture. A
  // picture repainted in place would still get its old pixmap.
  auto hit = std::find_if(entries.begin(), entries.end(), [&img](const Entry& e) {
    return e.image.data == img.data && e.image.size() == img.size() && e.image.type() == img.type();
  });
  if (hit != entries.end()) {
    // Moves the hit to the back and closes the gap: with A B C D kept, asking for B leaves A C D
    // B, and A is the next to go.
    std::rotate(hit, hit + 1, entries.end());
    return entries.back().pixmap;
  }
  if (entries.size() >= KEPT) entries.erase(entries.begin());
  entries.push_back({img, to_pixmap(img)});
  return entries.back().pixmap;
}

// Both functions hold a reference to the page, so the page must outlive the Glass built from them.
GlassPage page_of(KioskPage& page) {
  return GlassPage{[&page]() -> const Record& { return page.page_config(); },
                   [&page](int w, int h) { return page.background_pil(w, h); }};
}

Glass::Glass(GlassPage page, Canvas& canvas) : page_(std::move(page)), canvas_(canvas) {}
Glass::Glass(KioskPage& page, Canvas& canvas) : Glass(page_of(page), canvas) {}

void Glass::begin(int w, int h) {
  const cv::Mat bg = page_.background ? page_.background(w, h) : cv::Mat();
  // The address comparison works because bg_ keeps the previous buffer alive. A new page size
  // counts as a change even if the same picture comes back.
  if (bg.data != bg_.data || bg.size() != bg_.size() || w != bg_w_ || h != bg_h_ || bg_pixmap_.isNull()) {
    bg_ = bg;
    bg_w_ = w, bg_h_ = h;
    // The version is part of each panel key, and emptying composed_ ends any reference still held
    // to one of its entries.
    ++bg_version_;
    composed_.clear();
    bg_pixmap_ = shared_pixmap(bg_);
  }
  handlers_.clear();
  recent_.clear();
  // Restarting the count gives the same automatic tags, such as "pill1", when a page repeats its
  // drawing calls in the same order.
  seq_ = 0;
  canvas_.remove("all");
  if (!bg_pixmap_.isNull()) canvas_.create_image(0, 0, bg_pixmap_, "nw", {BACKGROUND_TAG});
}

Record Glass::cfg() const { return page_.config ? page_.config() : Record::object(); }

std::string Glass::accent() const {
  if (!page_.config) return theme::ACCENT;
  const std::string c = text_or(page_.config(), "color", "");
  return c.empty() ? theme::ACCENT : c;
}

std::string Glass::family() const {
  if (!page_.config) return theme::family();
  const std::string f = text_or(page_.config(), "font", "");
  return f.empty() ? theme::family() : f;
}

// A missing, non-numeric or non-finite scale counts as 1, so font() never converts NaN or infinity
// to an integer.
double Glass::fs() const {
  if (!page_.config) return 1.0;
  const Record* v = find_key(page_.config(), "font_scale");
  if (!v) return 1.0;
  auto n = as_number(*v);
  return n && std::isfinite(*n) ? *n : 1.0;
}

theme::FontDesc Glass::font(double size, const std::string& weight, bool light) const {
  // Size 11 at scale 1.25 is 13.75 and becomes 14 pixels; size 9 at scale 0.5 is 4.5 and is lifted
  // to the minimum of 7.
  const int px = std::max(7, static_cast<int>(std::nearbyint(size * fs())));
  return theme::font_desc(light ? title_family(family()) : family(), px, weight);
}

// Most panels and pills are only ever shown: keeping their image beside the
// pixmap would hold every one of them twice.
const Glass::Composed& Glass::composed(const std::string& key, const std::function<cv::Mat()>& make, bool keep_image) {
  auto it = composed_.find(key);
  if (it == composed_.end()) {
    cv::Mat img = make();
    // The pixmap has to be made before the next line may move img away.
    QPixmap pix = to_pixmap(img);
    it = composed_.emplace(key, Composed{keep_image ? std::move(img) : cv::Mat(), std::move(pix)}).first;
  } else if (keep_image && it->second.image.empty()) {
    it->second.image = make();   // the same inputs give the same pixels
  }
  return it->second;
}

const Glass::Composed& Glass::panel_composed(double x, double y, double w, double h, const PanelLook& look,
                                             bool keep_image) {
  // Position belongs to the key because the panel is composed from the background at that spot:
  // two panels of equal size in different places are different pictures.
  return composed(key_of({"panel", num(x), num(y), num(w), num(h), fixed(look.radius, 2), std::to_string(look.alpha),
                          fixed(look.blur, 2), look.border ? "1" : "0", look.tint, look.shadow ? "1" : "0",
                          std::to_string(bg_version_)}),
                  [&] { return compose_panel(bg_, x, y, w, h, look); }, keep_image);
}

// The returned Mat shares its pixels with the cache entry, so a caller that wants to paint on it
// must clone it first.
cv::Mat Glass::panel_image(double x, double y, double w, double h, const PanelLook& look) {
  return panel_composed(x, y, w, h, look, true).image;
}

int Glass::panel(double x, double y, double w, double h, const PanelLook& look, const std::string& tag) {
  // The composed picture is larger than the panel by the shadow margin; shifting it up and left
  // puts the panel's own corner at x, y.
  const double m = look.shadow ? PANEL_SHADOW_MARGIN : 0;
  return place(x - m, y - m, panel_composed(x, y, w, h, look).pixmap, "nw", tag);
}

int Glass::place(double x, double y, const QPixmap& pixmap, const std::string& anchor, const std::string& tag) {
  std::vector<std::string> tags;
  if (!tag.empty()) tags.push_back(tag);
  return canvas_.create_image(x, y, pixmap, anchor, std::move(tags));
}

int Glass::image(double x, double y, const cv::Mat& img, const std::string& anchor, const std::string& tag, double radius) {
  return place(x, y, to_pixmap(radius > 0 ? round_corners(img, radius) : img), anchor, tag);
}

void Glass::update_image(const std::string& item_or_tag, const cv::Mat& img, double radius) {
  QPixmap pix = to_pixmap(radius > 0 ? round_corners(img, radius) : img);
  canvas_.set_image(item_or_tag, pix);
  // Holds on to the last eight pixmaps; the ninth pushes out the oldest, and begin() empties the
  // list.
  recent_.push_back(std::move(pix));
  while (recent_.size() > 8) recent_.pop_front();
}

int Glass::text_item(double x, double y, const std::string& text, const theme::FontDesc& font, const std::string& color,
                     const std::string& anchor, const std::string& tag, double width, const std::string& justify,
                     int halo) {
  TextStyle st;
  st.font = font;
  st.anchor = anchor;
  st.wrap_width = width;
  st.justify = justify;
  if (!tag.empty()) st.tags.push_back(tag);
  if (halo > 0) {
    st.fill = WHITE;
    const int s = halo;
    // Eight white copies around the text form the glow; with halo 2 they sit 2 pixels away on each
    // side and diagonal. They are created before the coloured text so that it lies on top. Only
    // the id of the coloured text is returned, so the glow can be reached through the tag alone.
    for (auto [dx, dy] : {std::pair{-s, 0}, {s, 0}, {0, -s}, {0, s}, {-s, -s}, {s, -s}, {-s, s}, {s, s}})
      canvas_.create_text(x + dx, y + dy, text, st);
  }
  st.fill = color;
  return canvas_.create_text(x, y, text, st);
}

int Glass::title(double x, double y, const std::string& text, const TitleOpts& o) {
  theme::FontDesc f = font(o.size, "normal", true);
  if (o.maks_lebar > 0) f = muat(text, f, o.maks_lebar);
  // The glow offset follows the requested size, before the page's font scale: 2 pixels below 30,
  // otherwise 3.
  return text_item(x, y, text, f, o.color, o.anchor, o.tag, 0, "left", o.glow ? (o.size < 30 ? 2 : 3) : 0);
}

int Glass::text(double x, double y, const std::string& text, const TextOpts& o) {
  theme::FontDesc f = font(o.size, o.weight);
  // A wrap width takes precedence: muat is used only when no width is given.
  if (o.width <= 0 && o.maks_lebar > 0) f = muat(text, f, o.maks_lebar, o.min_size);
  return text_item(x, y, text, f, o.color, o.anchor, o.tag, o.width, o.justify, o.glow ? 2 : 0);
}

int Glass::eyebrow(double x, double y, const std::string& text, const EyebrowOpts& o) {
  const std::string s = spaced(text, 1);
  theme::FontDesc f = font(o.size, "bold");
  // muat gets the spaced string because that is the one drawn.
  if (o.maks_lebar > 0) f = muat(s, f, o.maks_lebar);
  return text_item(x, y, s, f, o.color, o.anchor, o.tag, 0, "left", o.glow ? 2 : 0);
}

int Glass::rule(double x, double y, double w, const std::string& color) {
  ItemStyle st;
  st.outline = color;
  st.width = 1;
  return canvas_.create_line({{x, y}, {x + w, y}}, st);
}

const Glass::Composed& Glass::pill_composed(int w, int h, const std::string& style, const std::string& accent_in,
                                           bool disabled, bool keep_image) {
  // The accent is settled before the key is built, so a new page colour leads to a new picture,
  // and an empty accent shares its entry with the same colour given by name.
  const std::string acc = accent_in.empty() ? accent() : accent_in;
  const std::string key = key_of({"pill", std::to_string(w), std::to_string(h), style, acc, disabled ? "1" : "0"});
  const Composed& made = composed(key, [&] { return compose_pill(w, h, style, acc, disabled); }, keep_image);
  // On a scaled display the button body is drawn at the display's own pixels
  // (its edge stays as sharp as the label on it); the picture at page size
  // stays for callers that compose with it.
  const double scale = canvas_.devicePixelRatioF();
  // An entry already drawn for this display scale is reused; a page-size pixmap has ratio 1 and so
  // is redrawn once on a scaled display.
  if (scale <= 1.0 || (!made.pixmap.isNull() && made.pixmap.devicePixelRatio() == scale)) return made;
  const int dw = static_cast<int>(std::lround(w * scale)), dh = static_cast<int>(std::lround(h * scale));
  // This is the same entry as made: only its pixmap is replaced, while a kept image stays at page
  // size. At scale 1.5 a 96 by 36 pill is drawn as 144 by 54 pixels and still covers 96 by 36 on
  // the page.
  Composed& sharp = composed_[key];
  sharp.pixmap = to_pixmap(compose_pill(dw, dh, style, acc, disabled));
  sharp.pixmap.setDevicePixelRatio(scale);
  return sharp;
}

cv::Mat Glass::pill_image(int w, int h, const std::string& style, const std::string& accent_in, bool disabled) {
  return pill_composed(w, h, style, accent_in, disabled, true).image;
}

std::string Glass::pill(double x, double y, double w, double h, const std::string& label, const PillOpts& o) {
  // Any other anchor value leaves x, y as the top-left corner.
  if (o.anchor == "center") x -= w / 2, y -= h / 2;
  // Counts named pills too, so an automatic number reflects the place in the drawing order.
  ++seq_;
  const std::string tag = o.tag.empty() ? "pill" + std::to_string(seq_) : o.tag;
  place(x, y, pill_composed(static_cast<int>(w), static_cast<int>(h), o.style, o.accent, o.disabled).pixmap, "nw", tag);
  std::string colour = INK;
  // White comes first in the choice, so a disabled dark or accent pill keeps its white label and
  // only the other styles turn muted.
  if (o.style == "dark" || o.style == "accent") colour = WHITE;
  else if (o.disabled) colour = MUTED;
  text_item(x + w / 2, y + h / 2, o.icon.empty() ? label : o.icon + "  " + label, font(o.size, "bold"), colour, "center",
            tag, 0, "left", 0);
  if (o.command && !o.disabled) bind_click(tag, o.command);
  return tag;
}

void Glass::click(const std::string& tag) {
  auto it = handlers_.find(tag);
  // A canvas binding that remains from an earlier drawing finds no entry here and does nothing.
  if (it == handlers_.end()) return;
  Command cmd = it->second;   // a command may redraw and so empty the table
  cmd();
}

void Glass::bind_click(const std::string& tag, Command command) {
  handlers_[tag] = std::move(command);
  // The binding stores the tag, not the command, so binding a tag again swaps what it runs. It
  // also captures this, so the Glass must live as long as the binding can fire.
  canvas_.tag_bind(tag, CanvasEventKind::Release, [this, tag](const CanvasEvent&) { click(tag); });
  canvas_.set_tag_cursor(tag, Qt::PointingHandCursor);
}

std::string Glass::circle_button(double cx, double cy, double r, const std::string& label, const CircleOpts& o) {
  ++seq_;
  const std::string tag = o.tag.empty() ? "circ" + std::to_string(seq_) : o.tag;
  // A pill as wide as it is high serves as the circle: radius 22 asks for 44 by 44.
  const int d = static_cast<int>(2 * r);
  place(cx, cy, pill_composed(d, d, o.style, "", false).pixmap, "center", tag);
  const std::string colour = o.style == "dark" || o.style == "accent" ? WHITE : INK;
  text_item(cx, cy, label, font(o.size, "bold"), colour, "center", tag, 0, "left", 0);
  if (o.command) bind_click(tag, o.command);
  return tag;
}

void Glass::header(double w, const HeaderOpts& o) {
  // y is the bar's middle line, and the bar reaches 32 pixels above and below it. At w = 1000 it
  // spans 30 to 970, the back button is centred at 70, and the timer pill runs from 866 to 962.
  const double y = o.y;
  PanelLook look;
  look.radius = 32;
  look.alpha = 150;
  panel(0.03 * w, y - 32, 0.94 * w, 64, look);
  if (o.on_back) circle_button(0.03 * w + 40, y, 22, "←", {.command = o.on_back, .style = "light", .size = 16, .tag = "back"});
  // The brand and its subtitle sit as one block on the bar's middle line.
  const bool two_lines = !o.subtitle.empty();
  text(w / 2, two_lines ? y - 8 : y, "T A V E L U N E",
       {.size = 13, .color = INK, .weight = "bold", .anchor = "center", .tag = "brand"});
  if (two_lines) text(w / 2, y + 11, o.subtitle, {.size = 9, .color = MUTED, .anchor = "center"});
  if (!o.timer_text.empty())
    pill(0.97 * w - 104, y - 18, 96, 36, o.timer_text, {.style = "light", .size = 11, .tag = "timer"});
}

// Each slider needs a tag of its own, since its parts are found again by tag plus suffix; two
// sliders sharing one would move together.
std::string Glass::slider(double x, double y, double w, double value, std::function<void(double)> on_change,
                          const std::string& tag, double h) {
  PanelLook look;
  look.radius = static_cast<int>(h) / 2;
  look.alpha = 120;
  look.blur = 10;
  look.shadow = false;
  panel(x, y, w, h, look);
  // The track is inset 16 pixels at both ends, so its length is w - 32. With x = 100, w = 232 and
  // value 0.5, it runs from 116 to 316 and the knob sits at 216.
  const double cy = y + h / 2, x0 = x + 16, x1 = x + w - 16;
  const double kx = x0 + (w - 32) * std::clamp(value, 0.0, 1.0);
  ItemStyle bar;
  bar.outline = accent();
  bar.width = 4;
  bar.round_caps = true;
  bar.tags = {tag + "_bar"};
  canvas_.create_line({{x0, cy}, {kx, cy}}, bar);
  ItemStyle rest = bar;
  rest.outline = LINE;
  rest.tags = {tag + "_rest"};
  canvas_.create_line({{kx, cy}, {x1, cy}}, rest);
  place(kx, cy, pill_composed(26, 26, "light", "", false).pixmap, "center", tag + "_knob");

  // Captures the geometry by value because it runs long after slider() has returned. It moves the
  // existing items instead of redrawing, and calls on_change last, when knob and bars already show
  // the new value.
  auto drag = [this, tag, x0, x1, cy, w, on_change](const CanvasEvent& e) {
    // On the track from 116 to 316, a pointer at 166 gives 50 / 200 = 0.25. The lower bound of 1
    // prevents a division by zero at w = 32.
    const double v = std::clamp((e.x - x0) / std::max(1.0, w - 32), 0.0, 1.0);
    const double k = x0 + (w - 32) * v;
    canvas_.coords(tag + "_knob", k, cy);
    canvas_.set_points(tag + "_bar", {{x0, cy}, {k, cy}});
    canvas_.set_points(tag + "_rest", {{k, cy}, {x1, cy}});
    if (on_change) on_change(v);
  };
  for (const std::string part : {"_bar", "_rest", "_knob"}) {
    // Press shares the drag handler, so pressing anywhere on the line brings the knob there at
    // once.
    canvas_.tag_bind(tag + part, CanvasEventKind::Press, drag);
    canvas_.tag_bind(tag + part, CanvasEventKind::Drag, drag);
  }
  return tag;
}

// Each call adds a new ring and label under the same tag, so a caller showing progress can remove
// the previous pair by that tag.
void Glass::draw_hold_ring(double cx, double cy, double progress, const std::string& label, const std::string& acc,
                           int size, const std::string& tag) {
  place(cx, cy, to_pixmap(hold_ring_image(size, progress, acc)), "center", tag);
  text_item(cx, cy, label, font(11, "bold"), INK, "center", tag, 0, "left", 0);
}

}  // namespace tavelune::glass
