/*
 * Draws hard-edged shapes row by row and composites 8-bit images pixel by pixel; no state is kept
 * between calls. Each shape except the polygon works out its exact horizontal extent on a row as a
 * Span. for_rows walks the rows that lie inside the image, and the fill helpers round the extents
 * to whole pixels, which set_pixels clips to the columns and writes. An outline is the outer span
 * minus the span of the same shape inset by the line width, and arc filters that band by angle as
 * well.
 */
#include "ui_screens/toolkit/image_draw.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::draw {
namespace {

struct Span {
  // The defaults already form an empty span, so `return {}` in the span functions means that the
  // shape misses this row.
  double a = 0, b = -1;   // first and last x covered; empty when b < a
  bool empty() const { return b < a; }
};

// The radius is cut to half the shorter side, so the corners never overlap. dy is how far the row
// reaches into a corner zone, and the circle equation gives the matching dx. For a box 0..10 with
// r = 4, row 0 has dy = 4, dx = 0 and covers 4..6; row 4 has dy = 0 and covers 0..10.
Span rounded_span(double x0, double y0, double x1, double y1, double r, double y) {
  if (y < y0 || y > y1 || x1 < x0) return {};
  r = std::max(0.0, std::min({r, (x1 - x0) / 2, (y1 - y0) / 2}));
  double dy = 0;
  if (y < y0 + r) dy = y0 + r - y;
  else if (y > y1 - r) dy = y - (y1 - r);
  const double dx = std::sqrt(std::max(0.0, r * r - dy * dy));
  return {x0 + r - dx, x1 - r + dx};
}

Span ellipse_span(double x0, double y0, double x1, double y1, double y) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, a = (x1 - x0) / 2, b = (y1 - y0) / 2;
  // An inset larger than half the box turns it inside out; the empty result then makes the outline
  // solid on these rows.
  if (a < 0 || b < 0) return {};
  // A flat box would divide by zero below, so it covers its single line only.
  if (b == 0) return y == cy ? Span{x0, x1} : Span{};
  const double t = (y - cy) / b;
  if (std::abs(t) > 1) return {};
  const double dx = a * std::sqrt(1 - t * t);
  return {cx - dx, cx + dx};
}

// Only the columns are clipped here. The caller must pass a row inside the image, as for_rows
// does, and an image of at most four 8-bit channels.
void set_pixels(cv::Mat& img, int y, int xa, int xb, const cv::Scalar& v) {
  xa = std::max(xa, 0);
  xb = std::min(xb, img.cols - 1);
  if (xb < xa) return;
  const int ch = img.channels();
  uchar* row = img.ptr<uchar>(y);
  uchar px[4];
  for (int c = 0; c < ch; ++c) px[c] = cv::saturate_cast<uchar>(v[c]);
  for (int x = xa; x <= xb; ++x)
    for (int c = 0; c < ch; ++c) row[x * ch + c] = px[c];
}

// Pixels whose centres lie within the span (a hair of tolerance so exact
// edges count as inside).
void fill_span(cv::Mat& img, int y, const Span& s, const cv::Scalar& v) {
  if (s.empty()) return;
  set_pixels(img, y, static_cast<int>(std::ceil(s.a - 1e-9)), static_cast<int>(std::floor(s.b + 1e-9)), v);
}

// Outer span minus inner span: up to two runs.
void fill_ring_span(cv::Mat& img, int y, const Span& outer, const Span& inner, const cv::Scalar& v) {
  if (outer.empty()) return;
  // With no inner shape on this row, as in the top and bottom edges of an outline, the whole outer
  // span is filled.
  if (inner.empty()) return fill_span(img, y, outer, v);
  const int oa = static_cast<int>(std::ceil(outer.a - 1e-9)), ob = static_cast<int>(std::floor(outer.b + 1e-9));
  const int ia = static_cast<int>(std::ceil(inner.a - 1e-9)), ib = static_cast<int>(std::floor(inner.b + 1e-9));
  // Outer 0..10 and inner 3..7 give the runs 0..2 and 8..10. If the inner span holds no pixel
  // centre, say 3.2..3.8, then ia = 4 and ib = 3, and the two runs meet without a gap.
  set_pixels(img, y, oa, std::min(ob, ia - 1), v);
  set_pixels(img, y, std::max(oa, ib + 1), ob, v);
}

template <typename SpanFn>
void for_rows(cv::Mat& img, double y0, double y1, SpanFn fn) {
  const int ya = std::max(0, static_cast<int>(std::ceil(y0 - 1e-9)));
  const int yb = std::min(img.rows - 1, static_cast<int>(std::floor(y1 + 1e-9)));
  for (int y = ya; y <= yb; ++y) fn(y);
}

}  // namespace

cv::Scalar rgba(const std::string& hex, int alpha, const char* fallback) {
  int c[3];
  // A failed parse may already have written some channels, so all three are reset to black when
  // the fallback fails too.
  if (!theme::parse_rrggbb(hex, c) && !theme::parse_rrggbb(fallback, c)) c[0] = c[1] = c[2] = 0;
  return cv::Scalar(c[0], c[1], c[2], alpha);
}

void fill_rounded_rect(cv::Mat& img, double x0, double y0, double x1, double y1, double r, const cv::Scalar& v) {
  for_rows(img, y0, y1, [&](int y) { fill_span(img, y, rounded_span(x0, y0, x1, y1, r, y), v); });
}

void outline_rounded_rect(cv::Mat& img, double x0, double y0, double x1, double y1, double r, int width,
                          const cv::Scalar& v) {
  // Insetting the box by n and reducing the radius by n keeps both corner arcs on one centre, so
  // the band is equally wide around the bend.
  const double n = std::max(1, width);
  for_rows(img, y0, y1, [&](int y) {
    fill_ring_span(img, y, rounded_span(x0, y0, x1, y1, r, y),
                   rounded_span(x0 + n, y0 + n, x1 - n, y1 - n, std::max(0.0, r - n), y), v);
  });
}

void fill_ellipse(cv::Mat& img, double x0, double y0, double x1, double y1, const cv::Scalar& v) {
  for_rows(img, y0, y1, [&](int y) { fill_span(img, y, ellipse_span(x0, y0, x1, y1, y), v); });
}

void outline_ellipse(cv::Mat& img, double x0, double y0, double x1, double y1, int width, const cv::Scalar& v) {
  const double n = std::max(1, width);
  for_rows(img, y0, y1, [&](int y) {
    fill_ring_span(img, y, ellipse_span(x0, y0, x1, y1, y), ellipse_span(x0 + n, y0 + n, x1 - n, y1 - n, y), v);
  });
}

void fill_upper_half_ellipse(cv::Mat& img, double x0, double y0, double x1, double y1, const cv::Scalar& v) {
  for_rows(img, y0, (y0 + y1) / 2, [&](int y) { fill_span(img, y, ellipse_span(x0, y0, x1, y1, y), v); });
}

void arc(cv::Mat& img, double x0, double y0, double x1, double y1, double start, double end, int width,
         const cv::Scalar& v) {
  const double sweep = end - start;
  if (sweep <= 0) return;
  const double n = std::max(1, width);
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  for_rows(img, y0, y1, [&](int y) {
    const Span outer = ellipse_span(x0, y0, x1, y1, y), inner = ellipse_span(x0 + n, y0 + n, x1 - n, y1 - n, y);
    if (outer.empty()) return;
    const int xa = std::max(0, static_cast<int>(std::ceil(outer.a - 1e-9)));
    const int xb = std::min(img.cols - 1, static_cast<int>(std::floor(outer.b + 1e-9)));
    for (int x = xa; x <= xb; ++x) {
      if (!inner.empty() && x >= inner.a - 1e-9 && x <= inner.b + 1e-9) continue;
      if (sweep < 360) {
        const double deg = std::atan2(y - cy, x - cx) * 180.0 / CV_PI;
        // Turns the pixel's angle into its distance from `start` in 0..360; adding 720 keeps the
        // operand of fmod non-negative for a start of up to 540. With start = -90 and end = 0, a
        // pixel at -45 gives 45 and is drawn, while one at 90 gives 180 and is skipped.
        const double rel = std::fmod(deg - start + 720.0, 360.0);
        if (rel > sweep) continue;
      }
      set_pixels(img, y, x, x, v);
    }
  });
}

void fill_polygon(cv::Mat& img, const std::vector<cv::Point2d>& points, const cv::Scalar& v) {
  if (points.size() < 3) return;
  // fillPoly takes integer points, so coordinates carry 8 fractional bits: 1.5 is passed as 384.
  constexpr int shift = 8;
  std::vector<cv::Point> pts;
  pts.reserve(points.size());
  for (const auto& p : points)
    pts.emplace_back(static_cast<int>(std::lround(p.x * (1 << shift))), static_cast<int>(std::lround(p.y * (1 << shift))));
  cv::fillPoly(img, std::vector<std::vector<cv::Point>>{pts}, v, cv::LINE_8, shift);
}

void over(cv::Mat& dst, const cv::Mat& src, int x, int y) {
  CV_Assert(dst.type() == CV_8UC4 && src.type() == CV_8UC4);
  // Clipping first keeps every row and column below valid in both images; a negative x or y skips
  // that many source pixels.
  const cv::Rect area = cv::Rect(x, y, src.cols, src.rows) & cv::Rect(0, 0, dst.cols, dst.rows);
  for (int r = area.y; r < area.y + area.height; ++r) {
    const uchar* s = src.ptr<uchar>(r - y) + 4 * (area.x - x);
    uchar* d = dst.ptr<uchar>(r) + 4 * area.x;
    for (int c = 0; c < area.width; ++c, s += 4, d += 4) {
      const int sa = s[3];
      if (sa == 0) continue;
      // An opaque source hides the target, and a fully transparent target has no colour to
      // contribute, so both cases are a plain copy.
      if (sa == 255 || d[3] == 0) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
        continue;
      }
      const int da = d[3];
      const int keep = da * (255 - sa);                // dst weight, scaled by 255
      const int out = sa * 255 + keep;                 // resulting alpha, scaled by 255
      // Colours are weighted by alpha and divided by the resulting alpha. With sa = 128 over da =
      // 255, keep = 32385 and out = 65025, so 200 over 100 gives 150. `out` cannot be 0, because
      // sa is at least 1 here.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uchar>((s[k] * sa * 255 + d[k] * keep + out / 2) / out);
      d[3] = static_cast<uchar>((out + 127) / 255);
    }
  }
}

void mix_through(cv::Mat& img, const cv::Mat& mask, const cv::Scalar& colour) {
  CV_Assert(mask.type() == CV_8UC1 && mask.size() == img.size());
  const int ch = img.channels();
  const int col[3] = {static_cast<int>(colour[0]), static_cast<int>(colour[1]), static_cast<int>(colour[2])};
  for (int y = 0; y < img.rows; ++y) {
    uchar* p = img.ptr<uchar>(y);
    const uchar* m = mask.ptr<uchar>(y);
    for (int x = 0; x < img.cols; ++x, p += ch) {
      const int a = m[x];
      if (a == 0) continue;
      // Adding 127 rounds to the nearest value: 100 mixed with 255 at a = 138 gives 47017 / 255 =
      // 184. The image needs at least three channels.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uchar>((p[k] * (255 - a) + col[k] * a + 127) / 255);
    }
  }
}

void fade_edges(cv::Mat& mask, int width) {
  CV_Assert(mask.type() == CV_8UC1);
  if (width <= 0) return;
  for (int y = 0; y < mask.rows; ++y) {
    uchar* c = mask.ptr<uchar>(y);
    const int dy = std::min(y, mask.rows - 1 - y);
    for (int x = 0; x < mask.cols; ++x) {
      const int d = std::min({dy, x, mask.cols - 1 - x});
      // With width 4 the outermost pixel keeps 1/5 of its value, the fourth keeps 4/5 and the
      // fifth is untouched, so the ramp joins the interior without a step.
      if (d < width) c[x] = static_cast<uchar>(c[x] * (d + 1) / (width + 1));
    }
  }
}

cv::Mat tinted_coverage(const cv::Mat& coverage, const cv::Scalar& colour) {
  CV_Assert(coverage.type() == CV_8UC1);
  cv::Mat layer(coverage.size(), CV_8UC4);
  for (int y = 0; y < layer.rows; ++y) {
    const uchar* c = coverage.ptr<uchar>(y);
    uchar* p = layer.ptr<uchar>(y);
    for (int x = 0; x < layer.cols; ++x, p += 4)
      for (int k = 0; k < 4; ++k) p[k] = static_cast<uchar>((colour[k] * c[x] + 127) / 255);
  }
  return layer;
}

cv::Mat gaussian(const cv::Mat& img, double sigma, bool transparent_surround) {
  if (sigma <= 0 || img.empty()) return img.clone();
  const int border = transparent_surround ? cv::BORDER_CONSTANT : cv::BORDER_REPLICATE;
  cv::Mat out;
  constexpr double direct_limit = 6.0;
  if (sigma <= direct_limit) {
    cv::GaussianBlur(img, out, cv::Size(0, 0), sigma, sigma, border);
    return out;
  }
  // The factor grows with sigma, so the blur on the reduced copy stays between about 3 and 6:
  // sigma 20 gives f = 5 and a blur of 4. Sizes round up, so no dimension becomes 0.
  const int f = std::max(2, static_cast<int>(sigma / 4.0));
  const cv::Size small_size(std::max(1, (img.cols + f - 1) / f), std::max(1, (img.rows + f - 1) / f));
  cv::Mat small;
  cv::resize(img, small, small_size, 0, 0, cv::INTER_AREA);
  cv::GaussianBlur(small, small, cv::Size(0, 0), sigma / f, sigma / f, border);
  cv::resize(small, out, img.size(), 0, 0, cv::INTER_LINEAR);
  return out;
}

cv::Mat resize_rgba(const cv::Mat& img, cv::Size size, imaging::Resample filter) {
  if (img.type() != CV_8UC4) return imaging::resample(img, size, filter);
  cv::Mat pre = img.clone();
  for (int y = 0; y < pre.rows; ++y) {
    uchar* p = pre.ptr<uchar>(y);
    for (int x = 0; x < pre.cols; ++x, p += 4)
      if (p[3] != 255)
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uchar>((p[k] * p[3] + 127) / 255);
  }
  cv::Mat out = imaging::resample(pre, size, filter);
  for (int y = 0; y < out.rows; ++y) {
    uchar* p = out.ptr<uchar>(y);
    for (int x = 0; x < out.cols; ++x, p += 4) {
      const int a = p[3];
      if (a == 255) continue;
      if (a == 0) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      // Undoes the premultiplication. Colour 200 at alpha 128 was stored as 100 and returns as
      // 199. Filtering and rounding can leave a colour above its alpha, hence the cap at 255;
      // alpha 0 is handled above because it cannot be divided by.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uchar>(std::min(255, (p[k] * 255 + a / 2) / a));
    }
  }
  return out;
}

}  // namespace tavelune::draw
