#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "core_logic/image_processor/resample.hpp"

// Hard-edged drawing and straight-alpha compositing on 8-bit images, the
// building blocks of the glass elements. Shapes set pixels to a value (no
// blending with what was there); smooth edges come from supersampling.
namespace tavelune::draw {

// "#rrggbb" as an RGB(A) value with the given alpha; `fallback` when the text
// is not such a colour.
cv::Scalar rgba(const std::string& hex, int alpha = 255, const char* fallback = "#000000");

// Boxes are (left, top, right, bottom), right and bottom included.
void fill_rounded_rect(cv::Mat& img, double x0, double y0, double x1, double y1, double radius, const cv::Scalar& value);
// An outline `width` pixels wide lying inside the box.
void outline_rounded_rect(cv::Mat& img, double x0, double y0, double x1, double y1, double radius, int width,
                          const cv::Scalar& value);
void fill_ellipse(cv::Mat& img, double x0, double y0, double x1, double y1, const cv::Scalar& value);
void outline_ellipse(cv::Mat& img, double x0, double y0, double x1, double y1, int width, const cv::Scalar& value);
// The part of the ellipse above its horizontal axis (a half pie slice).
void fill_upper_half_ellipse(cv::Mat& img, double x0, double y0, double x1, double y1, const cv::Scalar& value);
// An arc `width` wide inside the ellipse of the box, from `start` to `end`
// degrees (3 o'clock = 0, clockwise on screen).
void arc(cv::Mat& img, double x0, double y0, double x1, double y1, double start, double end, int width,
         const cv::Scalar& value);
void fill_polygon(cv::Mat& img, const std::vector<cv::Point2d>& points, const cv::Scalar& value);

// Porter–Duff "over" of a straight-alpha RGBA image onto an RGBA image at
// (x, y); parts outside `dst` are clipped.
void over(cv::Mat& dst, const cv::Mat& src, int x, int y);
// Mixes a colour into an RGB(A) image through an 8-bit mask:
// channel · (1 − m) + colour · m with m = mask / 255. Alpha is left alone.
void mix_through(cv::Mat& img, const cv::Mat& mask, const cv::Scalar& colour);

// A layer of one colour whose pixels are scaled by a coverage mask, colour
// and alpha alike: what blurring that colour on a transparent-black surround
// channel by channel gives, at the cost of blurring one channel.
cv::Mat tinted_coverage(const cv::Mat& coverage, const cv::Scalar& colour);

// Scales an 8-bit mask down linearly to 0 over the last `width` pixels at
// every edge (for soft layers cut off by the image's border).
void fade_edges(cv::Mat& mask, int width);

// Gaussian blur with standard deviation `sigma`, every channel on its own.
// Wide blurs of smooth content run on a reduced copy: the result is smooth
// enough that the difference is below what 8 bits show. Pictures extend their
// edge pixels beyond the border; layers drawn on a transparent surround
// (`transparent_surround`) fade out there instead of piling up at the edge.
cv::Mat gaussian(const cv::Mat& img, double sigma, bool transparent_surround = false);

// Resizes an RGBA image through premultiplied alpha, so transparent
// surroundings do not darken the edges; other images resize as they are.
cv::Mat resize_rgba(const cv::Mat& img, cv::Size size, imaging::Resample filter);

}  // namespace tavelune::draw
