#pragma once
#include <algorithm>
#include <QPixmap>
#include <deque>
#include <functional>
#include <map>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"
#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/glass_images.hpp"
#include "ui_screens/toolkit/glass_text.hpp"

namespace tavelune {

class KioskPage;

namespace glass {

// The light title family for a body family (a user's own font is kept).
std::string title_family(const std::string& body_family);

// What the toolkit needs from the page that owns the canvas.
struct GlassPage {
  std::function<const Record&()> config;
  std::function<cv::Mat(int, int)> background;
};
GlassPage page_of(KioskPage& page);

using Command = std::function<void()>;

// The tag of the background image laid by `begin` (the lowest item).
inline constexpr const char* BACKGROUND_TAG = "latar";

struct TitleOpts {
  double size = 40;
  std::string color = INK;
  std::string anchor = "w";
  std::string tag;
  bool glow = false;
  double maks_lebar = 0;
};
struct TextOpts {
  double size = 14;
  std::string color = INK_SOFT;
  std::string weight = "normal";
  std::string anchor = "w";
  double width = 0;   // wrap width; 0 = no wrapping
  std::string tag;
  std::string justify = "left";
  bool glow = false;
  double maks_lebar = 0;
  int min_size = 9;   // the smallest size `maks_lebar` may shrink the text to
};
struct EyebrowOpts {
  std::string color = MUTED;
  std::string anchor = "w";
  double size = 9;
  std::string tag;
  bool glow = false;
  double maks_lebar = 0;
};
struct PillOpts {
  std::string style = "dark";
  Command command;
  std::string icon;
  double size = 12;
  bool disabled = false;
  std::string anchor = "nw";
  std::string tag;
  std::string accent;   // empty: the page accent
};
struct CircleOpts {
  Command command;
  std::string style = "light";
  double size = 16;
  std::string tag;
};
struct HeaderOpts {
  Command on_back;
  std::string subtitle;
  std::string timer_text;
  double y = 56;
};

// Draws a screen on its canvas: background, frosted panels, text, pills,
// round buttons, the navigation bar and a slider, in painting order after
// `begin`. Composed images are kept per background version and turned into
// pixmaps once. GUI thread only.
class Glass {
 public:
  Glass(GlassPage page, Canvas& canvas);
  Glass(KioskPage& page, Canvas& canvas);

  Canvas& canvas() { return canvas_; }
  void begin(int w, int h);

  Record cfg() const;
  std::string accent() const;
  std::string family() const;
  double fs() const;
  theme::FontDesc font(double size, const std::string& weight = "normal", bool light = false) const;
  double ukur(const std::string& text, const theme::FontDesc& font) const { return glass::ukur(text, font); }
  int tinggi(const theme::FontDesc& font) const { return glass::tinggi(font); }
  theme::FontDesc muat(const std::string& text, const theme::FontDesc& font, double maks_lebar, int min_size = 9) const {
    return glass::muat(text, font, maks_lebar, min_size);
  }
  // The y of a line centred under another: where the design puts it, or lower
  // when the measured heights of the two faces would make their glyphs touch.
  // Line boxes hold room above the capitals, so they may overlap a little.
  double below(double designed_y, double above_y, const theme::FontDesc& above, const theme::FontDesc& font) const {
    return std::max(designed_y, above_y + (tinggi(above) + tinggi(font)) / 2.0 - 2);
  }
  std::vector<std::string> bungkus(const std::string& text, const theme::FontDesc& font, double maks_lebar) const {
    return glass::bungkus(text, font, maks_lebar);
  }

  cv::Mat panel_image(double x, double y, double w, double h, const PanelLook& look = {});
  int panel(double x, double y, double w, double h, const PanelLook& look = {}, const std::string& tag = "");
  int image(double x, double y, const cv::Mat& img, const std::string& anchor = "nw", const std::string& tag = "",
            double radius = 0);
  void update_image(const std::string& item_or_tag, const cv::Mat& img, double radius = 0);
  int title(double x, double y, const std::string& text, const TitleOpts& o = {});
  int text(double x, double y, const std::string& text, const TextOpts& o = {});
  int eyebrow(double x, double y, const std::string& text, const EyebrowOpts& o = {});
  int rule(double x, double y, double w, const std::string& color = LINE);
  cv::Mat pill_image(int w, int h, const std::string& style = "dark", const std::string& accent = "",
                     bool disabled = false);
  std::string pill(double x, double y, double w, double h, const std::string& text, const PillOpts& o = {});
  void bind_click(const std::string& tag, Command command);
  // The tag no longer runs a command (until bound again).
  void forget_click(const std::string& tag) { handlers_.erase(tag); }
  std::string circle_button(double cx, double cy, double r, const std::string& text, const CircleOpts& o = {});
  void header(double w, const HeaderOpts& o = {});
  std::string slider(double x, double y, double w, double value, std::function<void(double)> on_change,
                     const std::string& tag = "slider", double h = 36);
  // The hold ring centred at (cx, cy) with its text above it.
  void draw_hold_ring(double cx, double cy, double progress, const std::string& text, const std::string& accent,
                      int size = 68, const std::string& tag = "");

  // Generated-tag counter ("pill3", "circ4"); screens may use it for their own tags.
  int next_seq() { return ++seq_; }
  int background_version() const { return bg_version_; }
  std::size_t composed_count() const { return composed_.size(); }
  bool has_handler(const std::string& tag) const { return handlers_.count(tag) > 0; }

 private:
  struct Composed {
    cv::Mat image;
    QPixmap pixmap;
  };
  // The pixmap always; the image only for callers that ask for it.
  const Composed& composed(const std::string& key, const std::function<cv::Mat()>& make, bool keep_image);
  const Composed& panel_composed(double x, double y, double w, double h, const PanelLook& look, bool keep_image = false);
  const Composed& pill_composed(int w, int h, const std::string& style, const std::string& accent, bool disabled,
                                bool keep_image = false);
  int place(double x, double y, const QPixmap& pixmap, const std::string& anchor, const std::string& tag);
  int text_item(double x, double y, const std::string& text, const theme::FontDesc& font, const std::string& color,
                const std::string& anchor, const std::string& tag, double width, const std::string& justify, int halo);
  void click(const std::string& tag);

  GlassPage page_;
  Canvas& canvas_;
  std::map<std::string, Composed> composed_;      // panels and pills of this background version
  std::deque<QPixmap> recent_;                     // the latest replacement images
  std::map<std::string, Command> handlers_;
  std::vector<std::string> bound_;                 // tags with canvas bindings made here
  cv::Mat bg_;
  QPixmap bg_pixmap_;
  int bg_w_ = 0, bg_h_ = 0;
  int bg_version_ = 0;
  int seq_ = 0;
};

// An OpenCV image (grey, RGB or RGBA with straight alpha) as a pixmap.
QPixmap to_pixmap(const cv::Mat& img);

// Pages with the same background image (the shared picture or decor at the
// window's size) share one pixmap of it. The image is kept with its pixmap,
// so its pixels cannot be freed and their address reused while it is here.
// GUI thread only, like the pages.
QPixmap shared_pixmap(const cv::Mat& img);

}  // namespace glass
}  // namespace tavelune
