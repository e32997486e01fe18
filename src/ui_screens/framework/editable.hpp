#pragma once
#include <QRectF>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/record.hpp"

class QWidget;

namespace tavelune {

// "#rrggbb" with each channel multiplied by `factor` and cut to a whole
// number; the theme's dark accent for a malformed colour.
std::string _darken(const std::string& hex_color, double factor = 0.72);

// FONT_CHOICES that are installed (all of them when the list is unreadable or
// empty), with the theme family moved to or added at the front.
std::vector<std::string> available_fonts(const std::vector<std::string>& installed, const std::string& theme_family);
std::vector<std::string> available_fonts();

// Every widget below `root` (each before its children) gets `family` at its
// first-seen size × scale (halves to even, at least 6).
void restyle_fonts(QWidget* root, const std::string& family, double scale = 1.0);
// Widgets keep accent colours in the dynamic properties named by ACCENT_KEYS;
// those that held the default accent (or its dark form) the first time take
// `accent` (or its darkened form), so restyling works from the designed colours.
void restyle_accent(QWidget* root, const std::string& accent);

// The page-configuration side of an editable screen: element registry and the
// adjusted geometry of each element, read straight from the page record every
// time (nothing cached). Screens get it through the page base.
class EditableScreen {
 public:
  struct Element {
    std::string key;
    std::string label;
    QWidget* widget = nullptr;
    std::function<std::pair<double, double>()> anchor_fn;
    bool resizable = false, hideable = false, rotatable = false;
  };

  // `portrait` tells whether the screen is laid out standing (taller than
  // wide) right now; without it the screen always counts as landscape.
  EditableScreen(std::string page_key, Record& screen_configs, std::function<void()> redraw,
                 std::function<std::string()> theme_family, std::function<bool()> portrait = {});
  virtual ~EditableScreen() = default;

  void register_editable(Element element);
  const std::vector<Element>& editables() const { return elements_; }

  // The page record, created with defaults when missing; offsets from an older
  // layout version are dropped here.
  Record& page_config();
  // Offsets are kept per orientation, since a standing screen places its
  // elements elsewhere: `pos` (the key older files hold) for landscape,
  // `pos_portrait` for portrait. Sizes, rotations and hidden flags are shared.
  const char* offsets_key() const;
  std::pair<int, int> offset(const std::string& key);
  std::pair<int, int> size_delta(const std::string& key);
  double rotation(const std::string& key);
  bool is_visible(const std::string& key);
  void set_visible(const std::string& key, bool visible);
  void rotate_editable(const std::string& key, double delta);
  void set_rotation(const std::string& key, double degrees);
  void resize_dir(const std::string& key, const std::string& dot, int dx, int dy);
  void move_editable(const std::string& key, int dx, int dy);
  QRectF box(const std::string& key, double x, double y, double w, double h, double min_w = 90, double min_h = 48,
             bool center = false);
  std::optional<QRectF> recorded_box(const std::string& key) const;
  // An element the current drawing does not place has no handles.
  void forget_box(const std::string& key) { boxes_.erase(key); }
  void reset_positions();
  void reset_sizes();

 protected:
  virtual void refresh_handles() {}
  void mark_local();
  // The offset map of the orientation shown, made a map when it is not one.
  Record& offsets_for_writing();
  void store_rotation(const std::string& key, double degrees);

 private:
  std::string page_key_;
  Record& configs_;
  std::function<void()> redraw_;
  std::function<std::string()> theme_family_;
  std::function<bool()> portrait_;
  std::vector<Element> elements_;
  std::map<std::string, QRectF> boxes_;
};

}  // namespace tavelune
