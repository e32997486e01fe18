#pragma once
#include <map>
#include <opencv2/core.hpp>
#include <string>

#include "ui_screens/toolkit/glass_text.hpp"

// The composed images of the glass toolkit, made with OpenCV (RGB or RGBA with
// straight alpha). Caching is the caller's, except for the shared lens and
// ring cache below.
namespace tavelune::glass {

struct PanelLook {
  double radius = 36;
  int alpha = 168;
  double blur = 22;
  bool border = true;
  std::string tint = WHITE;
  bool shadow = true;
};
inline constexpr int PANEL_SHADOW_MARGIN = 28;

// The frosted panel over (x, y, w, h) of `background` (RGB; empty: a plain
// page-colour surface). With a shadow the image is 28 pixels larger on every side.
cv::Mat compose_panel(const cv::Mat& background, double x, double y, double w, double h, const PanelLook& look);

// A fully rounded button body of w × h, drawn at twice the size and reduced.
cv::Mat compose_pill(int w, int h, const std::string& style, const std::string& accent, bool disabled);

// The decorative gradient-and-blobs page background (RGB).
cv::Mat compose_background(int w, int h, const std::string& accent);

// The hold-gesture ring: a white disc with a grey track and an accent arc.
cv::Mat compose_hold_ring(int size, double progress, const std::string& accent, int ss = 3);

// RGBA copy whose alpha is a hard-edged rounded rectangle of the image's size.
cv::Mat round_corners(const cv::Mat& img, double radius);

// One decorative background per page, keyed by size and accent.
struct DecorEntry {
  std::string key;
  cv::Mat image;
};
cv::Mat background_pil(DecorEntry& entry, int w, int h, const std::string& accent);

// Rings and lenses, shared by every screen; GUI thread only.
class ImageCache {
 public:
  const cv::Mat* find(const std::string& key) const;
  // Empties itself first when it already holds more than `bound` entries.
  const cv::Mat& store(const std::string& key, cv::Mat image, std::size_t bound);
  std::size_t size() const { return images_.size(); }
  void clear() { images_.clear(); }

 private:
  std::map<std::string, cv::Mat> images_;
};
ImageCache& shared_images();

// hold_ring_image with the shared cache: progress counts in hundredths.
cv::Mat hold_ring_image(int size = 68, double progress = 0.0, const std::string& accent = INK, int ss = 3);

}  // namespace tavelune::glass
