#pragma once
#include <opencv2/core.hpp>

// How far a screenshot is from its reviewed reference picture.
namespace tavelune::visual {

// References are kept at this fraction of the screen size: small files, and
// the sub-pixel differences of text rendering average out.
inline constexpr double REFERENCE_SCALE = 0.5;
// A pixel counts as changed when a channel moved more than this (0..255):
// well above JPEG noise, well below a moved edge or a changed colour.
inline constexpr int CHANGED_LEVEL = 40;
// Side of the squares (in reference pixels) in which changes are also counted
// locally: a changed word is small against the screen but fills its square.
inline constexpr int BLOCK = 16;

struct Difference {
  double mean = 0;          // mean absolute difference over every channel, 0..255
  double changed = 0;       // fraction of pixels with a channel beyond CHANGED_LEVEL
  double worst_block = 0;   // the same fraction in the BLOCK square where it is largest
  cv::Mat map;              // per pixel, the largest channel difference (8 bit)
};

// The screenshot brought down to the reference size.
cv::Mat reduce_to_reference(const cv::Mat& screenshot);
cv::Mat reduce_to(const cv::Mat& screenshot, cv::Size size);

// Both pictures BGR of the same size.
Difference measure(const cv::Mat& reference, const cv::Mat& actual);

}  // namespace tavelune::visual
