/*
 * Builds the toolkit's bitmaps: frosted panels, pill buttons, the page decor, progress rings and
 * pictures with rounded corners. Blurred work runs on a quarter-size image that is scaled back up,
 * while pills and rings are drawn oversized and reduced for smooth edges. The compose functions
 * keep no state of their own; background_pil and hold_ring_image put static caches without locks
 * in front of them, so both belong on one thread. Cached matrices share their pixels with whoever
 * receives them, so results must be treated as read-only.
 */
#include "ui_screens/toolkit/glass_images.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <opencv2/imgproc.hpp>

#include "core_logic/format_number.hpp"
#include "core_logic/image_processor/resample.hpp"
#include "ui_screens/toolkit/image_draw.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::glass {
namespace {

using imaging::Resample;

cv::Mat to_rgba(const cv::Mat& rgb) {
  cv::Mat out;
  cv::cvtColor(rgb, out, cv::COLOR_RGB2RGBA);
  return out;
}

// Flat colour layer composited over an opaque image: only the colours change.
void veil(cv::Mat& rgba, const cv::Scalar& colour, int alpha, int rows) {
  rows = std::min(rows, rgba.rows);
  for (int y = 0; y < rows; ++y) {
    uchar* p = rgba.ptr<uchar>(y);
    for (int x = 0; x < rgba.cols; ++x, p += 4)
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uchar>((p[k] * (255 - alpha) + colour[k] * alpha + 127) / 255);
  }
}

// The result may be a view into `bg`, not a copy, so it must not be written to. A box running past
// the right or bottom edge is cut there and stretched back to w × h: with a 800 pixel wide
// background, x = 700 and w = 200 give a 100 pixel crop scaled to 200.
cv::Mat background_crop(const cv::Mat& bg, double x, double y, int w, int h) {
  if (bg.empty()) return cv::Mat(h, w, CV_8UC3, draw::rgba(theme::BG));
  const int W = bg.cols, H = bg.rows;
  const int x0 = std::clamp(static_cast<int>(x), 0, W - 1), y0 = std::clamp(static_cast<int>(y), 0, H - 1);
  const int x1 = std::min(W, x0 + w), y1 = std::min(H, y0 + h);
  cv::Mat crop = bg(cv::Rect(x0, y0, x1 - x0, y1 - y0));
  if (crop.cols < w || crop.rows < h) return imaging::resample(crop, {w, h}, Resample::Bicubic);
  return crop;
}

// A soft shadow of a rounded box; a single-colour layer blurs as its coverage,
// so only one channel is blurred.
void add_shadow(cv::Mat& canvas, double x0, double y0, double x1, double y1, double radius, const cv::Scalar& colour,
                double sigma) {
  cv::Mat cover = cv::Mat::zeros(canvas.size(), CV_8UC1);
  draw::fill_rounded_rect(cover, x0, y0, x1, y1, radius, cv::Scalar(255));
  cover = draw::gaussian(cover, sigma, true);
  // The margin is narrower than the blur: what is left of the shadow at the
  // image's edge would end in a visible seam.
  draw::fade_edges(cover, 8);
  const cv::Mat layer = draw::tinted_coverage(cover, colour);
  draw::over(canvas, layer, 0, 0);
}

}  // namespace

cv::Mat compose_panel(const cv::Mat& background, double x, double y, double w_in, double h_in, const PanelLook& look) {
  const int w = std::max(2, static_cast<int>(w_in)), h = std::max(2, static_cast<int>(h_in));
  const cv::Mat crop = background_crop(background, x, y, w, h);
  const int blur = static_cast<int>(look.blur);
  // Blurring at a quarter of the size is cheaper and needs a quarter of the strength: a blur of 22
  // becomes 5 here, about 20 at full size. The lower limits of 1 keep tiny panels from asking for
  // an empty image.
  cv::Mat small = imaging::resample(crop, {std::max(1, w / 4), std::max(1, h / 4)}, Resample::Bilinear);
  small = draw::gaussian(small, std::max(1, blur / 4));
  cv::Mat glass = to_rgba(imaging::resample(small, {w, h}, Resample::Bilinear));

  veil(glass, draw::rgba(look.tint, 255, WHITE), std::clamp(look.alpha, 0, 255), h);
  // A white sheen over the top half, at most 120 rows, fading downwards. For h = 400 its alpha is
  // 38 in row 0, 19 in row 60 and 0 in row 119.
  const int n = std::min(h / 2, 120);
  for (int i = 0; i < n; ++i) {
    const int a = static_cast<int>(38.0 * (1.0 - static_cast<double>(i) / n));
    uchar* p = glass.ptr<uchar>(i);
    for (int xx = 0; xx < w; ++xx, p += 4)
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uchar>((p[k] * (255 - a) + 255 * a + 127) / 255);
  }

  // The mask replaces the alpha channel, which is 255 everywhere until now. It has to come after
  // the tint and sheen, which change colours only, and before the border, which is drawn onto the
  // finished shape.
  cv::Mat mask = cv::Mat::zeros(h, w, CV_8UC1);
  draw::fill_rounded_rect(mask, 0, 0, w - 1, h - 1, look.radius, cv::Scalar(255));
  cv::insertChannel(mask, glass, 3);
  if (look.border) draw::outline_rounded_rect(glass, 0, 0, w - 1, h - 1, look.radius, 2, cv::Scalar(255, 255, 255, 200));
  if (!look.shadow) return glass;

  constexpr int m = PANEL_SHADOW_MARGIN;
  cv::Mat out = cv::Mat::zeros(h + 2 * m, w + 2 * m, CV_8UC4);
  // The shadow lies 10 pixels lower than the panel, leaving 18 of the 28 pixel margin below it. It
  // goes in first so that the panel covers its middle.
  add_shadow(out, m, m + 10, m + w, m + 10 + h, look.radius, cv::Scalar(20, 30, 50, 60), 16);
  draw::over(out, glass, m, m);
  return out;
}

cv::Mat compose_pill(int w, int h, const std::string& style, const std::string& accent, bool disabled) {
  w = std::max(1, w), h = std::max(1, h);
  cv::Mat big = cv::Mat::zeros(2 * h, 2 * w, CV_8UC4);
  // A negative first channel means no outline; the dark and accent styles leave it so.
  cv::Scalar fill, outline(-1, 0, 0, 0);
  if (style == "dark") {
    fill = cv::Scalar(26, 29, 36, disabled ? 120 : 255);
  } else if (style == "accent") {
    fill = draw::rgba(accent, disabled ? 110 : 255, theme::ACCENT);
  } else if (style == "light") {
    fill = cv::Scalar(255, 255, 255, disabled ? 150 : 235);
    outline = cv::Scalar(255, 255, 255, 255);
  } else {
    fill = cv::Scalar(255, 255, 255, 70);
    outline = cv::Scalar(255, 255, 255, 220);
  }
  // At double size a radius of h is half the height, so the ends are semicircles: a 120 × 40 pill
  // is drawn as 240 × 80 with radius 40. The outline width of 4 likewise ends up as 2.
  draw::fill_rounded_rect(big, 0, 0, 2 * w - 1, 2 * h - 1, h, fill);
  if (outline[0] >= 0) draw::outline_rounded_rect(big, 0, 0, 2 * w - 1, 2 * h - 1, h, 4, outline);
  return draw::resize_rgba(big, {w, h}, Resample::Lanczos);
}

cv::Mat compose_background(int w, int h, const std::string& accent) {
  const int sw = std::max(1, w / 4), sh = std::max(1, h / 4);
  cv::Mat grad(sh, sw, CV_8UC4);
  for (int i = 0; i < sh; ++i) {
    // The divisor is at least 1, so an image of a single row gets t = 0 instead of dividing by
    // zero.
    const double t = static_cast<double>(i) / std::max(1, sh - 1);
    grad.row(i).setTo(cv::Scalar(std::floor(228 + 10 * t), std::floor(231 + 8 * t), std::floor(236 + 6 * t), 255));
  }
  struct Blob {
    double fx, fy, fr;
    cv::Scalar colour;
  };
  // Centres are fractions of the width and height, radii of the shorter side, so the blobs stay
  // round in any window. At 1920 × 1080 the working size is 480 × 270, and the second blob sits at
  // (408, 189) with radius 91.
  const Blob blobs[] = {{0.15, 0.25, 0.30, draw::rgba(accent, 26, theme::ACCENT)},
                        {0.85, 0.70, 0.34, cv::Scalar(255, 255, 255, 190)},
                        {0.50, 0.90, 0.28, draw::rgba(accent, 14, theme::ACCENT)},
                        {0.70, 0.15, 0.20, cv::Scalar(255, 255, 255, 120)}};
  cv::Mat layer = cv::Mat::zeros(sh, sw, CV_8UC4);
  const int shorter = std::min(sw, sh);
  for (const Blob& b : blobs) {
    const double cx = b.fx * sw, cy = b.fy * sh, r = std::floor(shorter * b.fr);
    draw::fill_ellipse(layer, cx - r, cy - r, cx + r, cy + r, b.colour);
  }
  layer = draw::gaussian(layer, std::max(6, shorter / 8), true);
  draw::over(grad, layer, 0, 0);
  cv::Mat rgb;
  cv::cvtColor(grad, rgb, cv::COLOR_RGBA2RGB);
  return imaging::resample(rgb, {std::max(1, w), std::max(1, h)}, Resample::Bilinear);
}

cv::Mat compose_hold_ring(int size, double progress, const std::string& accent, int ss) {
  size = std::max(1, size);
  ss = std::max(1, ss);
  const int S = size * ss;
  cv::Mat img = cv::Mat::zeros(S, S, CV_8UC4);
  // All measures scale with the enlarged size S. For size 68 and ss 3, S is 204, pad 12 and ring
  // 11, so the arcs are boxed between 23 and 181.
  const int pad = static_cast<int>(0.06 * S);
  draw::fill_ellipse(img, pad, pad, S - pad, S - pad, cv::Scalar(255, 255, 255, 235));
  draw::outline_ellipse(img, pad, pad, S - pad, S - pad, 2 * ss, cv::Scalar(255, 255, 255, 255));
  const int ring = static_cast<int>(0.055 * S);
  const double b0 = pad + ring, b1 = S - pad - ring;
  draw::arc(img, b0, b0, b1, b1, -90, 270, ring, draw::rgba(LINE, 160));
  if (progress > 0) {
    // Any progress above zero shows at least 2 percent, an arc of 7.2 degrees, so a hold that has
    // just begun is visible.
    const double p = std::clamp(progress, 0.02, 1.0);
    draw::arc(img, b0, b0, b1, b1, -90, -90 + 360 * p, ring, draw::rgba(accent, 255, INK));
  }
  return draw::resize_rgba(img, {size, size}, Resample::Lanczos);
}

cv::Mat round_corners(const cv::Mat& img, double radius) {
  cv::Mat rgba;
  // The clone is needed because the alpha channel is overwritten below, which would otherwise
  // change the caller's pixels. Alpha that the picture already had is lost.
  if (img.channels() == 4) rgba = img.clone();
  else if (img.channels() == 1) cv::cvtColor(img, rgba, cv::COLOR_GRAY2RGBA);
  else rgba = to_rgba(img);
  cv::Mat mask = cv::Mat::zeros(rgba.size(), CV_8UC1);
  draw::fill_rounded_rect(mask, 0, 0, rgba.cols - 1, rgba.rows - 1, radius, cv::Scalar(255));
  cv::insertChannel(mask, rgba, 3);
  return rgba;
}

cv::Mat background_pil(DecorEntry& entry, int w, int h, const std::string& accent) {
  const std::string key = std::to_string(w) + "x" + std::to_string(h) + "|" + accent;
  if (entry.key == key && !entry.image.empty()) return entry.image;
  // Pages of one accent share the one decor at the window's size.
  static std::map<std::string, cv::Mat> shared;
  auto it = shared.find(key);
  if (it == shared.end()) {
    // Sizes and accents can keep changing, so the map is emptied before a fifth decor is added.
    // Entries that still hold an older image keep its pixels alive through the matrix's reference
    // count.
    if (shared.size() >= 4) shared.clear();
    it = shared.emplace(key, compose_background(w, h, accent)).first;
  }
  entry.key = key;
  entry.image = it->second;
  return entry.image;
}

// The pointer leads into the map and dies when the cache is emptied, which a later store may do;
// copy the matrix to keep it.
const cv::Mat* ImageCache::find(const std::string& key) const {
  auto it = images_.find(key);
  return it == images_.end() ? nullptr : &it->second;
}

const cv::Mat& ImageCache::store(const std::string& key, cv::Mat image, std::size_t bound) {
  // The test comes before the insertion, so the map can reach bound + 1 entries: with 80, the 81st
  // is still added and the next store starts afresh.
  if (images_.size() > bound) images_.clear();
  return images_[key] = std::move(image);
}

ImageCache& shared_images() {
  static ImageCache cache;
  return cache;
}

cv::Mat hold_ring_image(int size, double progress, const std::string& accent, int ss) {
  // Keyed on the progress as drawn: a hold just begun (below half a
  // hundredth) must not find the empty ring of progress 0 under the same key.
  const double shown = progress > 0 ? std::clamp(progress, 0.02, 1.0) : 0.0;
  // Progress values that round to the same hundredth share one ring: 0.371 and 0.374 both use
  // 0.37, and whichever comes first decides the pixels.
  const std::string key = "hold|" + std::to_string(size) + "|" + fixed(std::round(shown * 100) / 100, 2) + "|" +
                          accent + "|" + std::to_string(ss);
  if (const cv::Mat* hit = shared_images().find(key)) return *hit;
  return shared_images().store(key, compose_hold_ring(size, progress, accent, ss), 80);
}

}  // namespace tavelune::glass
