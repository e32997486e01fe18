/*
 * Draws the frame screen's small pictures straight into OpenCV matrices and keeps the reusable
 * ones for the life of the process. The placeholder photo and the thumbnail cache each guard their
 * map with a mutex, because workers and the GUI thread both reach them. Matrices handed out share
 * their pixels with the cache, so callers must treat them as read-only.
 */
#include "ui_screens/frames/frame_images.hpp"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "core_logic/image_processor/resample.hpp"
#include "ui_screens/toolkit/image_draw.hpp"

namespace tavelune::frames {
namespace {

// Channel order is RGB here, not OpenCV's customary BGR. This grey is also the backdrop under
// transparent thumbnails.
const cv::Scalar GREY(216, 220, 227);
const cv::Scalar CAMERA(163, 177, 198);

}  // namespace

cv::Mat placeholder_photo(cv::Size size) {
  // Never destroyed: a worker may still ask while the process exits.
  static auto* m = new std::mutex;
  static auto* cache = new std::map<std::pair<int, int>, cv::Mat>;
  // Held while drawing too, so a second caller asking for the same size waits and gets the
  // finished picture instead of drawing it again.
  std::lock_guard lock(*m);
  auto& slot = (*cache)[{size.width, size.height}];
  if (!slot.empty()) return slot;
  cv::Mat img(std::max(1, size.height), std::max(1, size.width), CV_8UC3, GREY);
  // All measures follow the shorter side. At 800 × 600 that is 600: the body is 204 × 144 with its
  // top at 228, and the lens radii are 51 and 30.
  const int s = std::min(img.cols, img.rows), cx = img.cols / 2, cy = img.rows / 2;
  const int bw = static_cast<int>(0.34 * s), bh = static_cast<int>(0.24 * s);
  const int top = cy - bh / 2;
  draw::fill_rounded_rect(img, cx - bw / 2, top, cx + bw / 2, top + bh, static_cast<int>(0.03 * s), CAMERA);
  // Reaches 4 px into the body so that no gap shows between the two shapes.
  draw::fill_rounded_rect(img, cx - bw / 6, top - static_cast<int>(0.04 * s), cx + bw / 6, top + 4,
                          static_cast<int>(0.015 * s), CAMERA);
  const int r1 = static_cast<int>(0.085 * s), r2 = static_cast<int>(0.05 * s);
  // The grey disc must come before the smaller one, which covers its middle and leaves a grey
  // ring.
  draw::fill_ellipse(img, cx - r1, cy - r1, cx + r1, cy + r1, GREY);
  draw::fill_ellipse(img, cx - r2, cy - r2, cx + r2, cy + r2, CAMERA);
  slot = img;
  return slot;
}

ThumbnailCache& ThumbnailCache::shared() {
  static auto* cache = new ThumbnailCache;   // never destroyed, like placeholder_photo's
  return *cache;
}

std::optional<cv::Mat> ThumbnailCache::find(const std::string& url) const {
  std::lock_guard lock(m_);
  auto it = thumbs_.find(url);
  if (it == thumbs_.end()) return std::nullopt;
  return it->second;
}

bool ThumbnailCache::contains(const std::string& url) const {
  std::lock_guard lock(m_);
  return thumbs_.count(url) > 0;
}

void ThumbnailCache::store(const std::string& url, const cv::Mat& thumb) {
  std::lock_guard lock(m_);
  // Assigning a matrix shares its pixels, so the caller must not draw into `thumb` afterwards. An
  // earlier entry for the same URL is replaced.
  thumbs_[url] = thumb;
}

void ThumbnailCache::clear_for_tests() {
  std::lock_guard lock(m_);
  thumbs_.clear();
}

cv::Mat shrink_to_fit(const cv::Mat& img, int w, int h) {
  // An empty image or a box without area comes back as it is, sharing the pixels of `img`, just
  // like one that already fits.
  if (img.empty() || w <= 0 || h <= 0) return img;
  if (img.cols <= w && img.rows <= h) return img;
  const double k = std::min(static_cast<double>(w) / img.cols, static_cast<double>(h) / img.rows);
  // 1440 × 720 into 360 × 360 gives k = 0.25 and 360 × 180. A strip of 4000 × 5 would come out 0
  // high, hence the lower bound of 1.
  const cv::Size to(std::max(1, static_cast<int>(img.cols * k)), std::max(1, static_cast<int>(img.rows * k)));
  return img.channels() == 4 ? draw::resize_rgba(img, to, imaging::Resample::Lanczos)
                             : imaging::resample(img, to, imaging::Resample::Lanczos);
}

cv::Mat thumbnail_of(const imaging::LoadedImage& image, int max_side) {
  cv::Mat rgb;
  if (image.has_alpha && image.pixels.channels() == 4) {
    // Small first: compositing the reduced picture is the same and cheaper.
    const cv::Mat small = shrink_to_fit(image.pixels, max_side, max_side);
    rgb = cv::Mat(small.size(), CV_8UC3, GREY);
    for (int y = 0; y < small.rows; ++y) {
      const auto* s = small.ptr<cv::Vec4b>(y);
      auto* d = rgb.ptr<cv::Vec3b>(y);
      for (int x = 0; x < small.cols; ++x) {
        const int a = s[x][3];
        // `d` starts as the grey backdrop, and 127 rounds to the nearest value. Black at alpha 128
        // over 216 gives (216 * 127 + 127) / 255 = 108; alpha 255 keeps the source and alpha 0 the
        // grey.
        for (int c = 0; c < 3; ++c) d[x][c] = static_cast<uchar>((s[x][c] * a + d[x][c] * (255 - a) + 127) / 255);
      }
    }
    return rgb;
  }
  if (image.pixels.channels() == 4) cv::cvtColor(image.pixels, rgb, cv::COLOR_RGBA2RGB);
  else rgb = image.pixels;
  return shrink_to_fit(rgb, max_side, max_side);
}

cv::Mat card_background(int w, int h, bool chosen, const std::string& accent) {
  w = std::max(2, w), h = std::max(2, h);
  // Drawn at twice the size and reduced at the end for smooth edges, so the radius of 44 ends up
  // as 22 and the ring of 6 as 3.
  cv::Mat big(2 * h, 2 * w, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  draw::fill_rounded_rect(big, 0, 0, 2 * w - 1, 2 * h - 1, 44, cv::Scalar(255, 255, 255, 215));
  draw::outline_rounded_rect(big, 0, 0, 2 * w - 1, 2 * h - 1, 44, 4, cv::Scalar(255, 255, 255, 255));
  if (chosen) draw::outline_rounded_rect(big, 1, 1, 2 * w - 2, 2 * h - 2, 43, 6, draw::rgba(accent));
  return draw::resize_rgba(big, {w, h}, imaging::Resample::Lanczos);
}

cv::Mat colour_swatch(int w, int h, const std::string& color) {
  // The minimum width leaves the bars, which run from 14 to w - 14, at least 2 px across.
  w = std::max(30, w), h = std::max(30, h);
  cv::Mat img(h, w, CV_8UC3, cv::Scalar(255, 255, 255));
  draw::fill_rounded_rect(img, 0, 0, w - 1, h - 1, 12, draw::rgba(color, 255, "#ffffff"));
  draw::outline_rounded_rect(img, 0, 0, w - 1, h - 1, 12, 1, cv::Scalar(217, 221, 229));
  // At a height of 100 each bar is 72 / 3 - 6 = 18 high, and they start at 10, 34 and 58.
  const int bar = std::max(8, (h - 28) / 3 - 6);
  int y = 10;
  for (int i = 0; i < 3; ++i) {
    draw::fill_rounded_rect(img, 14, y, w - 14, y + bar, 4, cv::Scalar(228, 231, 236));
    y += bar + 6;
  }
  return img;
}

cv::Mat card_placeholder(int w, int h, bool failed) {
  w = std::max(30, w), h = std::max(30, h);
  cv::Mat img(h, w, CV_8UC3, cv::Scalar(226, 229, 235));
  const int cx = w / 2, cy = h / 2;
  if (failed) {
    const cv::Scalar red(190, 60, 60);
    cv::line(img, {cx - 9, cy - 9}, {cx + 9, cy + 9}, red, 3, cv::LINE_AA);
    cv::line(img, {cx - 9, cy + 9}, {cx + 9, cy - 9}, red, 3, cv::LINE_AA);
  } else {
    for (int dx : {-12, 0, 12}) cv::circle(img, {cx + dx, cy}, 3, cv::Scalar(163, 177, 198), cv::FILLED, cv::LINE_AA);
  }
  return img;
}

}  // namespace tavelune::frames
