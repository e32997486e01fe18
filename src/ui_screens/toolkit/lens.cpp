/*
 * Draws named shapes into 8-bit masks and builds the lens button from them. shape_mask gives the
 * supersampled silhouette, and _cincin gets its rings by subtracting a smaller mask of the same
 * shape. lens_image tints one RGBA body through these masks, sets its alpha from the silhouette,
 * lays it over a blurred shadow and scales the result down by `ss`. Finished lenses go into the
 * shared image cache when the caller gives a key, and cached_lens_image looks them up under the
 * same key without drawing.
 */
#include "ui_screens/toolkit/lens.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core_logic/image_processor/resample.hpp"
#include "ui_screens/toolkit/glass_images.hpp"
#include "ui_screens/toolkit/image_draw.hpp"

namespace tavelune::glass {
namespace {

using imaging::Resample;
constexpr double DEG = CV_PI / 180.0;

// Replaces each edge of the closed outline by its points at 1/4 and 3/4, which cuts off every
// corner and doubles the point count. The modulo joins the last point to the first.
std::vector<cv::Point2d> corner_cut(const std::vector<cv::Point2d>& pts) {
  std::vector<cv::Point2d> out;
  out.reserve(pts.size() * 2);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const cv::Point2d p = pts[i], q = pts[(i + 1) % pts.size()];
    out.push_back(0.75 * p + 0.25 * q);
    out.push_back(0.25 * p + 0.75 * q);
  }
  return out;
}

// Angles are in degrees and y grows downwards, so -90 points up.
std::vector<cv::Point2d> radial(double cx, double cy, const std::vector<std::pair<double, double>>& angle_dist) {
  std::vector<cv::Point2d> pts;
  for (auto [a, d] : angle_dist) pts.emplace_back(cx + d * std::cos(a * DEG), cy + d * std::sin(a * DEG));
  return pts;
}

void disc(cv::Mat& m, double cx, double cy, double r, const cv::Scalar& v) {
  draw::fill_ellipse(m, cx - r, cy - r, cx + r, cy + r, v);
}

}  // namespace

void draw_shape(cv::Mat& m, const std::string& shape, double cx, double cy, double r, int value) {
  // Only the first channel is set, which is why the target must be a single-channel mask.
  const cv::Scalar v(value);
  auto rrect = [&](double l, double t, double rt, double b, double rad) {
    draw::fill_rounded_rect(m, cx + l * r, cy + t * r, cx + rt * r, cy + b * r, rad * r, v);
  };
  if (shape == "rect") return rrect(-1.5, -0.9, 1.5, 0.9, 0.28);
  if (shape == "pill") return rrect(-1.55, -0.72, 1.55, 0.72, 0.72);
  if (shape == "star") {
    std::vector<std::pair<double, double>> ad;
    // Ten points 36 degrees apart, starting at the top, alternate between the tips at r and the
    // notches at 0.47 r.
    for (int i = 0; i < 10; ++i) ad.emplace_back(36.0 * i - 90, i % 2 == 0 ? r : 0.47 * r);
    return draw::fill_polygon(m, radial(cx, cy, ad), v);
  }
  if (shape == "hexagon") {
    std::vector<std::pair<double, double>> ad;
    for (int i = 0; i < 6; ++i) ad.emplace_back(60.0 * i, r);
    return draw::fill_polygon(m, radial(cx, cy, ad), v);
  }
  if (shape == "diamond") return draw::fill_polygon(m, radial(cx, cy, {{-90, r}, {0, r}, {90, r}, {180, r}}), v);
  if (shape == "heart") {
    // The heart's points are laid out for r = 80 and scaled from there. Two rounds of corner
    // cutting turn its 8 points into 32.
    const double k = r / 80.0;
    std::vector<cv::Point2d> pts;
    for (auto [x, y] : std::vector<std::pair<double, double>>{
             {0, 50}, {-70, -10}, {-70, -50}, {-30, -80}, {0, -40}, {30, -80}, {70, -50}, {70, -10}})
      pts.emplace_back(cx + x * k, cy + y * k);
    return draw::fill_polygon(m, corner_cut(corner_cut(pts)), v);
  }
  if (shape == "clover") {
    // Parts of a shape may overlap freely, since each one sets the same value instead of adding to
    // it.
    for (double a : {45.0, 135.0, 225.0, 315.0})
      disc(m, cx + 0.52 * r * std::cos(a * DEG), cy + 0.52 * r * std::sin(a * DEG) - 0.08 * r, 0.46 * r, v);
    draw::fill_ellipse(m, cx - 0.26 * r, cy - 0.34 * r, cx + 0.26 * r, cy + 0.18 * r, v);
    return rrect(-0.09, 0.1, 0.09, 0.9, 0.09);
  }
  if (shape == "mushroom") {
    rrect(-0.4, -0.1, 0.4, 0.95, 0.32);
    draw::fill_upper_half_ellipse(m, cx - 0.99 * r, cy - 0.98 * r, cx + 0.99 * r, cy + 0.52 * r, v);
    return rrect(-0.99, -0.3, 0.99, 0.06, 0.16);
  }
  if (shape == "cloud") {
    disc(m, cx - 0.52 * r, cy + 0.1 * r, 0.52 * r, v);
    disc(m, cx, cy - 0.16 * r, 0.66 * r, v);
    disc(m, cx + 0.54 * r, cy + 0.12 * r, 0.5 * r, v);
    return rrect(-0.95, 0.05, 0.95, 0.62, 0.3);
  }
  if (shape == "flower") {
    for (int k = 0; k < 6; ++k) {
      const double a = (60.0 * k - 90) * DEG;
      const double pcx = cx + 0.6 * r * std::cos(a), pcy = cy + 0.6 * r * std::sin(a);
      std::vector<cv::Point2d> petal;
      // A petal is an ellipse turned to point away from the centre, which fill_ellipse cannot
      // draw, so it is traced as a 36-point polygon. It runs from 0.16 r to 1.04 r, and the final
      // disc of 0.34 r covers the inner ends.
      for (int t = 0; t < 360; t += 10) {
        const double across = 0.3 * r * std::cos(t * DEG), along = 0.44 * r * std::sin(t * DEG);
        petal.emplace_back(pcx + across * -std::sin(a) + along * std::cos(a), pcy + across * std::cos(a) + along * std::sin(a));
      }
      draw::fill_polygon(m, petal, v);
    }
    return disc(m, cx, cy, 0.34 * r, v);
  }
  disc(m, cx, cy, r, v);   // "circle", and any key without an outline of its own
}

cv::Mat shape_mask(const std::string& shape, int size, int ss) {
  const double r = static_cast<double>(size) * ss;
  int W = static_cast<int>(2 * r), H = W;
  if (shape == "rect") {
    // The size must match the factors in draw_shape: half-widths of 1.5 r and 0.9 r need 3 r by
    // 1.8 r. Size 180 at ss = 3 gives r = 540 and a mask of 1620 × 972.
    W = static_cast<int>(3 * r), H = static_cast<int>(1.8 * r);
  } else if (shape == "pill") {
    W = static_cast<int>(3.1 * r) + 4, H = static_cast<int>(1.44 * r) + 4;
  }
  cv::Mat m = cv::Mat::zeros(std::max(1, H), std::max(1, W), CV_8UC1);
  draw_shape(m, shape, W / 2, H / 2, r);
  return m;
}

cv::Mat _mask_sebangun(const std::string& shape, int W, int H, double r) {
  cv::Mat m = cv::Mat::zeros(std::max(1, H), std::max(1, W), CV_8UC1);
  draw_shape(m, shape, W / 2, H / 2, std::max(1.0, std::floor(r)));
  return m;
}

cv::Mat _cincin(const std::string& shape, int W, int H, double r_outer, int thickness) {
  cv::Mat ring;
  // cv::subtract saturates at 0, so only pixels in the larger shape and outside the smaller one
  // remain.
  cv::subtract(_mask_sebangun(shape, W, H, r_outer), _mask_sebangun(shape, W, H, r_outer - std::max(1, thickness)), ring);
  return ring;
}

namespace {
// Neither the background nor `ss` is part of this key, so the caller's `key` must differ wherever
// those change the picture.
std::string lens_cache_key(const std::string& shape, int size, const std::string& accent, const std::string& key) {
  return "lensa3|" + shape + "|" + std::to_string(size) + "|" + accent + "|" + key;
}
}  // namespace

const cv::Mat* cached_lens_image(const std::string& shape, int size, const std::string& accent,
                                 const std::string& cache_key) {
  return shared_images().find(lens_cache_key(shape, size, accent, cache_key));
}

cv::Mat lens_image(const std::string& shape, int size, const std::string& accent, const cv::Mat& bg_crop, int ss,
                   const std::optional<std::string>& cache_key) {
  if (ss <= 0) ss = size <= 200 ? 3 : 2;
  std::string key;
  if (cache_key) {
    key = lens_cache_key(shape, size, accent, *cache_key);
    // The returned cv::Mat shares its pixels with the cached one, so callers must not draw into
    // it.
    if (const cv::Mat* hit = shared_images().find(key)) return *hit;
  }
  const cv::Mat M = shape_mask(shape, size, ss);
  const int W = M.cols, H = M.rows, ow = W / ss, oh = H / ss;
  const double R = static_cast<double>(size) * ss;

  cv::Mat body;
  if (!bg_crop.empty()) {
    cv::Mat rgb = bg_crop;
    if (rgb.channels() == 4) cv::cvtColor(bg_crop, rgb, cv::COLOR_RGBA2RGB);
    // The background is blurred at half the output size and enlarged afterwards, which is much
    // cheaper than blurring the supersampled body.
    cv::Mat small = imaging::resample(rgb, {std::max(1, ow / 2), std::max(1, oh / 2)}, Resample::Bilinear);
    small = draw::gaussian(small, std::max(2, ow / 22));
    cv::cvtColor(imaging::resample(small, {W, H}, Resample::Bilinear), body, cv::COLOR_RGB2RGBA);
    draw::mix_through(body, cv::Mat(H, W, CV_8UC1, cv::Scalar(138)), cv::Scalar(255, 255, 255));
  } else {
    body.create(H, W, CV_8UC4);
    for (int i = 0; i < H; ++i) {
      // Without a background the body is a vertical gradient from 253 in the top row to 229 in the
      // bottom row.
      const int c = static_cast<int>(std::floor(253 - 24.0 * i / std::max(1, H - 1)));
      body.row(i).setTo(cv::Scalar(c, c, std::min(255, c + 3), 240));
    }
  }

  cv::Mat highlight = cv::Mat::zeros(H, W, CV_8UC1);
  draw::fill_ellipse(highlight, 0.14 * W, 0.07 * H, 0.6 * W, 0.4 * H, cv::Scalar(150));
  draw::mix_through(body, draw::gaussian(highlight, std::max(2, W / 13), true), cv::Scalar(255, 255, 255));

  // The rim width t sets the ring layout. For R = 540, t = 18: the rim covers 522..540, the inner
  // shadow starts from a ring at 499..522 and the accent ring lies at 489..493. The rim is mixed
  // in last, so it covers the shadow's outward blur.
  const int t = std::max(2, static_cast<int>(0.034 * R));
  const cv::Mat inner = draw::gaussian(_cincin(shape, W, H, R - t, static_cast<int>(1.3 * t)),
                                       std::max(1, static_cast<int>(1.2 * t)), true);
  draw::mix_through(body, inner, cv::Scalar(118, 136, 166));
  draw::mix_through(body, _cincin(shape, W, H, R - 2.6 * t, std::max(2, static_cast<int>(0.008 * R))),
                    draw::rgba(accent, 255, INK));
  draw::mix_through(body, _cincin(shape, W, H, R, t), cv::Scalar(255, 255, 255));
  // The silhouette replaces whatever alpha the body had, so blurred light and shadow outside the
  // shape vanish.
  cv::insertChannel(M, body, 3);

  const int pad = std::max(4, W / 13);
  cv::Mat out = cv::Mat::zeros(H + 2 * pad, W + 2 * pad, CV_8UC4);
  cv::Mat cover = cv::Mat::zeros(out.size(), CV_8UC1);
  // pad is at least 4, so the downward shift still fits in the margin and the intersection keeps
  // the full W × H that copyTo needs to write into `cover`.
  M.copyTo(cover(cv::Rect(pad, pad + std::max(1, pad / 3), W, H) & cv::Rect(0, 0, cover.cols, cover.rows)));
  cover = draw::gaussian(cover, 0.75 * pad, true);
  draw::fade_edges(cover, pad / 2);   // the shadow outgrows the margin; no seam at the border
  draw::over(out, draw::tinted_coverage(cover, cv::Scalar(24, 36, 58, 74)), 0, 0);
  draw::over(out, body, pad, pad);
  cv::Mat lens = draw::resize_rgba(out, {out.cols / ss, out.rows / ss}, Resample::Lanczos);
  if (cache_key) return shared_images().store(key, std::move(lens), 96);
  return lens;
}

}  // namespace tavelune::glass
