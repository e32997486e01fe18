/*
 * Shrinks screenshots to the reference size and measures how far two pictures differ, as an
 * average, as a share of changed pixels and as the worst local share.
 */
#include "picture_difference.hpp"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace tavelune::visual {

cv::Mat reduce_to(const cv::Mat& screenshot, cv::Size size) {
  if (screenshot.size() == size) return screenshot.clone();
  cv::Mat small;
  cv::resize(screenshot, small, size, 0, 0, cv::INTER_AREA);
  return small;
}

cv::Mat reduce_to_reference(const cv::Mat& screenshot) {
  // Adding 0.5 rounds to the nearest pixel: 1365 * 0.5 + 0.5 gives 683.
  const cv::Size size(static_cast<int>(screenshot.cols * REFERENCE_SCALE + 0.5),
                      static_cast<int>(screenshot.rows * REFERENCE_SCALE + 0.5));
  return reduce_to(screenshot, size);
}

Difference measure(const cv::Mat& reference, const cv::Mat& actual) {
  CV_Assert(reference.size() == actual.size() && reference.type() == CV_8UC3 && actual.type() == CV_8UC3);
  Difference d;
  cv::Mat diff;
  cv::absdiff(reference, actual, diff);
  const cv::Scalar per_channel = cv::mean(diff);
  d.mean = (per_channel[0] + per_channel[1] + per_channel[2]) / 3.0;
  std::vector<cv::Mat> channels;
  cv::split(diff, channels);
  cv::max(channels[0], channels[1], d.map);
  cv::max(d.map, channels[2], d.map);
  const double total = static_cast<double>(d.map.total());
  const cv::Mat changed = d.map > CHANGED_LEVEL;
  d.changed = total > 0 ? cv::countNonZero(changed) / total : 0;
  cv::Mat share, blocks;
  // Mask values of 255 become 1.0, so the area average of a square is its changed share. A 960x540
  // picture gives 60x33 squares, slightly taller than BLOCK; max keeps at least one.
  changed.convertTo(share, CV_32F, 1.0 / 255);
  cv::resize(share, blocks, cv::Size(std::max(1, share.cols / BLOCK), std::max(1, share.rows / BLOCK)), 0, 0, cv::INTER_AREA);
  cv::minMaxLoc(blocks, nullptr, &d.worst_block);
  return d;
}

}  // namespace tavelune::visual
