#pragma once
#include <opencv2/core.hpp>
#include <string>

// Pictures of the capture screen that need no canvas.
namespace tavelune::capture {

// Stand-in for photo i (from 0) still to be taken: a grey 640 × 480 card with
// the number i + 1 and "FOTO". Cached per i; GUI thread only (it paints text).
cv::Mat numbered_placeholder(int i);

// The countdown's shrinking ring: an arc of radius `r` and width `width`,
// from the top clockwise over `extent` degrees, on a transparent square (RGBA).
cv::Mat countdown_arc(int r, int width, double extent, const std::string& colour);

// Rounds the corners of a premultiplied 4-channel image: pixels outside a
// rounded rectangle of its size become fully transparent, those on the arc
// keep the share of them inside it (every channel scaled alike).
void cut_round_corners(cv::Mat& img, int radius);

// The shutter ring colour at pulse step `step` (0..5): the accent mixed toward
// white by 0, .12, .24, .36, .24, .12; an accent that is not #rrggbb unmixed.
std::string pulse_colour(const std::string& accent, int step);

}  // namespace tavelune::capture
