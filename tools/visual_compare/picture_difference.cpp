#include "picture_difference.hpp"

#include <opencv2/imgproc.hpp>

namespace tavelune::visual {

cv::Mat reduce_to(const cv::Mat& screenshot, cv::Size size) {
  if (screenshot.size() == size) return screenshot.clone();
  cv::Mat small;
  cv::resize(screenshot, small, size, 0, 0, cv::INTER_AREA);
  return small;
}

cv::Mat reduce_to_reference(const cv::Mat& screenshot) {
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
  d.changed = total > 0 ? cv::countNonZero(d.map > CHANGED_LEVEL) / total : 0;
  return d;
}

}  // namespace tavelune::visual
