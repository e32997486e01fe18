#pragma once
#include <opencv2/core.hpp>
#include <string>

// Pictures of the filter editor that need no canvas. RGB or RGBA (straight alpha).
namespace tavelune::editor {

// Stand-in for a session photo: a light grey card with a camera outline.
// `colour` is the card colour ("#rrggbb"; anything else is the default grey).
cv::Mat placeholder_photo(int w = 480, int h = 360, const std::string& colour = "#d8dce3");

// A filter icon of d × d (RGBA): a ring (3 px in the accent when chosen, else
// 2 px white) around a disc showing `sample` cover-fitted, or `disc_colour`
// when there is no sample. Drawn at twice the size and reduced.
cv::Mat filter_icon(const cv::Mat& sample, const std::string& disc_colour, int d, bool chosen, const std::string& accent);

}  // namespace tavelune::editor
