/*
 * Keeps an operator's layout edits of a page (offsets, size changes, rotations, hidden elements)
 * in a shared config Record, and applies offsets and sizes when the page asks for a box. An edit
 * first gets a repaired config from page_config(), writes its entry, marks the page local, then
 * redraws and refreshes the handles. That order matters, because box() records the new rectangles
 * during the redraw. Free functions beside it restyle the fonts and accent colours of a widget
 * tree, remembering each widget's initial state so that repeated calls do not add up.
 */
#include "ui_screens/framework/editable.hpp"

#include <QFontDatabase>
#include <QVariant>
#include <QWidget>
#include <cmath>

#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/toolkit/theme.hpp"
#include "core_logic/text_case.hpp"

namespace tavelune {
namespace {

// A missing key, a non-array, fewer than two entries or a non-number gives {0, 0}, meaning
// unchanged. Fractions are cut towards zero: [12.9, -3.7] reads as 12 and -3.
std::pair<int, int> int_pair(const Record& map, const std::string& key) {
  const Record* v = find_key(map, key);
  if (!v || !v->is_array() || v->size() < 2) return {0, 0};
  auto a = as_number((*v)[0]), b = as_number((*v)[1]);
  if (!a || !b) return {0, 0};
  return {static_cast<int>(*a), static_cast<int>(*b)};
}

double mod360(double deg) {
  // fmod keeps the sign of its input, so -30 stays -30 and needs the extra turn to become 330; 725
  // becomes 5.
  double m = std::fmod(deg, 360.0);
  if (m < 0) m += 360.0;
  return m;
}

}  // namespace

// Scales each channel and cuts fractions: #804020 with factor 0.5 gives #402010. The factor should
// lie between 0 and 1, so that each channel fits two hex digits and the text fits the buffer. An
// unreadable colour gives the theme's dark accent.
std::string _darken(const std::string& hex, double factor) {
  int rgb[3];
  if (!theme::parse_rrggbb(hex, rgb)) return theme::ACCENT_DARK;
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(rgb[0] * factor), static_cast<int>(rgb[1] * factor),
                static_cast<int>(rgb[2] * factor));
  return buf;
}

std::vector<std::string> available_fonts(const std::vector<std::string>& installed, const std::string& theme_family) {
  std::vector<std::string> out;
  // An empty list of installed fonts counts as unknown and keeps every choice.
  for (const char* f : pages::FONT_CHOICES)
    if (installed.empty() || std::find(installed.begin(), installed.end(), f) != installed.end()) out.emplace_back(f);
  // Removed and put back in front, so the theme's family comes first, appears once, and is offered
  // even if it is not among the installed ones.
  out.erase(std::remove(out.begin(), out.end(), theme_family), out.end());
  out.insert(out.begin(), theme_family);
  return out;
}

std::vector<std::string> available_fonts() {
  std::vector<std::string> installed;
  for (const QString& f : QFontDatabase::families()) installed.push_back(f.toStdString());
  return available_fonts(installed, theme::family());
}

void restyle_fonts(QWidget* root, const std::string& family, double scale) {
  if (!root) return;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // The size from the first call is kept on the widget and each scale starts from it: 12 at 1.5
    // gives 18, and a later 1.0 gives 12 again.
    QVariant initial = w->property("_tavelune_font_size");
    if (!initial.isValid()) {
      // pointSizeF() is not positive for a font set in pixels; its pixel number is then used as
      // the point size.
      initial = w->font().pointSizeF() > 0 ? w->font().pointSizeF() : w->font().pixelSize();
      w->setProperty("_tavelune_font_size", initial);
    }
    QFont f = w->font();
    f.setFamily(QString::fromStdString(family));
    f.setPointSize(std::max(6, static_cast<int>(std::nearbyint(initial.toDouble() * scale))));
    w->setFont(f);
  }
}

void restyle_accent(QWidget* root, const std::string& accent) {
  if (!root) return;
  const std::string dark = _darken(accent);
  for (QWidget* w : root->findChildren<QWidget*>()) {
    for (const char* key : pages::ACCENT_KEYS) {
      const QByteArray memo = QByteArray("_tavelune_initial_") + key;
      // The role is decided once, from the initial colour. After the first restyle the property
      // holds a custom colour and could no longer be recognised by comparison.
      QVariant first = w->property(memo);
      if (!first.isValid()) {
        const QVariant now = w->property(key);
        // Nothing is remembered for an absent property, so it is classified if a later call finds
        // it.
        if (!now.isValid()) continue;
        const std::string value = ascii_lower(now.toString().toStdString());
        first = value == theme::ACCENT ? QString("accent") : value == theme::ACCENT_DARK ? QString("dark") : QString("other");
        w->setProperty(memo, first);
      }
      if (first.toString() == "accent") w->setProperty(key, QString::fromStdString(accent));
      else if (first.toString() == "dark") w->setProperty(key, QString::fromStdString(dark));
    }
  }
}

EditableScreen::EditableScreen(std::string page_key, Record& configs, std::function<void()> redraw,
                               std::function<std::string()> theme_family, std::function<bool()> portrait)
    : page_key_(std::move(page_key)),
      configs_(configs),
      redraw_(std::move(redraw)),
      theme_family_(std::move(theme_family)),
      portrait_(std::move(portrait)) {}

// Offsets are kept apart for each orientation; sizes, rotations and hidden flags are shared by
// both.
const char* EditableScreen::offsets_key() const { return portrait_ && portrait_() ? "pos_portrait" : "pos"; }

void EditableScreen::register_editable(Element element) {
  for (auto& e : elements_)
    if (e.key == element.key) {
      // Registering a key again replaces the element in its place, so keys stay unique and the
      // order is kept.
      e = std::move(element);
      return;
    }
  elements_.push_back(std::move(element));
}

// Reading goes through here too, so even a getter can create or repair the page's entry. The
// result refers into the shared configs, not to a copy.
Record& EditableScreen::page_config() {
  if (!configs_.is_object()) configs_ = Record::object();
  Record& cfg = configs_[page_key_];
  if (!cfg.is_object()) cfg = pages::default_page_config(page_key_, theme_family_());
  if (!cfg.contains("pos") || !cfg["pos"].is_object()) cfg["pos"] = Record::object();
  // Offsets saved for another layout version, or without one, no longer fit the drawing and are
  // dropped for both orientations. Sizes, rotations and hidden flags survive.
  if (int_or(cfg, "pos_v", -1) != pages::LAYOUT_VERSION) {
    if (!cfg["pos"].empty()) cfg["pos"] = Record::object();
    cfg.erase("pos_portrait");
    cfg["pos_v"] = pages::LAYOUT_VERSION;
  }
  return cfg;
}

void EditableScreen::mark_local() { page_config()["local"] = true; }

std::pair<int, int> EditableScreen::offset(const std::string& key) {
  const Record* m = find_key(page_config(), offsets_key());
  return m ? int_pair(*m, key) : std::pair{0, 0};
}

// The portrait map is created only when something is first written to it; offset() treats its
// absence as no move.
Record& EditableScreen::offsets_for_writing() {
  Record& cfg = page_config();
  Record& m = cfg[offsets_key()];
  if (!m.is_object()) m = Record::object();
  return m;
}

// The stored pair is a difference from the drawn default size, not a size.
std::pair<int, int> EditableScreen::size_delta(const std::string& key) {
  const Record* m = find_key(page_config(), "size_el");
  return m ? int_pair(*m, key) : std::pair{0, 0};
}

double EditableScreen::rotation(const std::string& key) {
  const Record* m = find_key(page_config(), "rot");
  const Record* v = m ? find_key(*m, key) : nullptr;
  return v ? as_number(*v).value_or(0.0) : 0.0;
}

bool EditableScreen::is_visible(const std::string& key) {
  const Record* m = find_key(page_config(), "hidden");
  const Record* v = m ? find_key(*m, key) : nullptr;
  // Only a stored boolean true hides an element; a missing or differently typed value leaves it
  // visible.
  return !(v && v->is_boolean() && v->get<bool>());
}

void EditableScreen::set_visible(const std::string& key, bool visible) {
  Record& cfg = page_config();
  if (!cfg.contains("hidden") || !cfg["hidden"].is_object()) cfg["hidden"] = Record::object();
  // Showing erases the entry, since absence already means visible.
  if (visible) cfg["hidden"].erase(key);
  else cfg["hidden"][key] = true;
  mark_local();
  if (redraw_) redraw_();
  refresh_handles();
}

void EditableScreen::rotate_editable(const std::string& key, double delta) {
  // Wraps first, then rounds to a tenth of a degree, so small repeated steps do not gather long
  // fractions: 350 plus 15 is stored as 5.
  store_rotation(key, std::round(mod360(rotation(key) + delta) * 10) / 10);
}

void EditableScreen::set_rotation(const std::string& key, double degrees) { store_rotation(key, mod360(degrees)); }

void EditableScreen::store_rotation(const std::string& key, double degrees) {
  Record& cfg = page_config();
  if (!cfg.contains("rot") || !cfg["rot"].is_object()) cfg["rot"] = Record::object();
  cfg["rot"][key] = degrees;
  mark_local();
  if (redraw_) redraw_();
  refresh_handles();
}

void EditableScreen::resize_dir(const std::string& key, const std::string& dot, int dx, int dy) {
  const auto d = pages::resize_dir_for(dot);
  Record& cfg = page_config();
  if (!cfg.contains("size_el") || !cfg["size_el"].is_object()) cfg["size_el"] = Record::object();
  const auto [dw, dh] = size_delta(key);
  // The dot's signs turn a drag into growth. With width_sign -1, dragging 10 px left (dx = -10)
  // makes the element 10 wider.
  cfg["size_el"][key] = {dw + dx * d.width_sign, dh + dy * d.height_sign};
  // If the dot also moves the element, its offset follows the drag, so that the opposite edge
  // stays where it was.
  if (d.moves_x || d.moves_y) {
    const auto [ox, oy] = offset(key);
    offsets_for_writing()[key] = {ox + (d.moves_x ? dx : 0), oy + (d.moves_y ? dy : 0)};
  }
  mark_local();
  if (redraw_) redraw_();
  refresh_handles();
}

void EditableScreen::move_editable(const std::string& key, int dx, int dy) {
  const auto [ox, oy] = offset(key);
  offsets_for_writing()[key] = {ox + dx, oy + dy};
  mark_local();
  for (const auto& e : elements_)
    if (e.key == key && e.widget) e.widget->move(e.widget->pos() + QPoint(dx, dy));
  if (redraw_) redraw_();
  refresh_handles();
}

QRectF EditableScreen::box(const std::string& key, double x, double y, double w, double h, double min_w, double min_h,
                           bool center) {
  const auto [dx, dy] = offset(key);
  const auto [dw, dh] = size_delta(key);
  // The minimum limits the result, not the stored difference: height 64 with -30 and a minimum of
  // 44 gives 44.
  const double nw = std::max(min_w, w + dw), nh = std::max(min_h, h + dh);
  // With `center`, x and y name the middle, so a resized element grows to both sides; otherwise
  // its top left corner stays. The offset is added afterwards in both cases.
  if (center) {
    x -= nw / 2;
    y -= nh / 2;
  }
  const QRectF r(x + dx, y + dy, nw, nh);
  boxes_[key] = r;
  return r;
}

std::optional<QRectF> EditableScreen::recorded_box(const std::string& key) const {
  auto it = boxes_.find(key);
  // Empty until box() has run for this key; afterwards it is the rectangle of the latest call.
  if (it == boxes_.end()) return std::nullopt;
  return it->second;
}

// Clears offsets of both orientations together with sizes and rotations, but leaves hidden
// elements hidden.
void EditableScreen::reset_positions() {
  Record& cfg = page_config();
  cfg["pos"] = Record::object();
  cfg.erase("pos_portrait");
  cfg.erase("size_el");
  cfg.erase("rot");
  for (const auto& e : elements_)
    if (e.widget) e.widget->move(0, 0);
  if (redraw_) redraw_();
  refresh_handles();
}

// Offsets and widget positions stay; only sizes and rotations return to their defaults.
void EditableScreen::reset_sizes() {
  Record& cfg = page_config();
  cfg.erase("size_el");
  cfg.erase("rot");
  if (redraw_) redraw_();
  refresh_handles();
}

}  // namespace tavelune
