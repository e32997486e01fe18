// Compares a kiosk screenshot with its reviewed reference picture, or writes
// that reference.
//   tavelune-visual-compare REFERENCE.jpg SCREENSHOT.png [--max-mean M] [--max-changed F] [--max-block B]
//                           [--diff OUT.png]
//   tavelune-visual-compare --write-reference SCREENSHOT.png REFERENCE.jpg
// Exit 0: within the tolerance (or written); 1: beyond it; 2: bad arguments or unreadable pictures.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "core_logic/format_number.hpp"
#include "picture_difference.hpp"

namespace {

using namespace tavelune;

constexpr int REFERENCE_JPEG_QUALITY = 90;

// The reference went through JPEG; the screenshot goes the same way, so the
// compression's own noise cancels and only real changes remain.
cv::Mat as_reference_would_be(const cv::Mat& screenshot) {
  std::vector<unsigned char> bytes;
  cv::imencode(".jpg", visual::reduce_to_reference(screenshot), bytes, {cv::IMWRITE_JPEG_QUALITY, REFERENCE_JPEG_QUALITY});
  return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

int usage() {
  std::cerr << "usage: tavelune-visual-compare REFERENCE SCREENSHOT [--max-mean M] [--max-changed F] [--max-block B] "
               "[--diff OUT.png]\n"
               "       tavelune-visual-compare --write-reference SCREENSHOT REFERENCE\n";
  return 2;
}

int write_reference(const std::string& screenshot, const std::string& reference) {
  const cv::Mat shot = cv::imread(screenshot, cv::IMREAD_COLOR);
  if (shot.empty()) {
    std::cerr << "error: cannot read " << screenshot << "\n";
    return 2;
  }
  if (!cv::imwrite(reference, visual::reduce_to_reference(shot), {cv::IMWRITE_JPEG_QUALITY, REFERENCE_JPEG_QUALITY})) {
    std::cerr << "error: cannot write " << reference << "\n";
    return 2;
  }
  return 0;
}

// The difference map, brightened, over a faded copy of the screenshot: what
// moved stands out in red.
void write_diff(const std::string& out, const cv::Mat& actual, const visual::Difference& d) {
  cv::Mat picture;
  cv::addWeighted(actual, 0.35, cv::Mat(actual.size(), actual.type(), cv::Scalar::all(255)), 0.65, 0, picture);
  picture.setTo(cv::Scalar(0, 0, 255), d.map > visual::CHANGED_LEVEL);
  cv::imwrite(out, picture);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--write-reference") return write_reference(args[1], args[2]);
  if (args.size() < 2) return usage();
  double max_mean = 1.5, max_changed = 0.0025, max_block = 0.25;
  std::string diff_out;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return usage();
    const auto value = parse_real(args[i + 1]);
    if (args[i] == "--diff") diff_out = args[i + 1];
    else if (args[i] == "--max-mean" && value && *value >= 0) max_mean = *value;
    else if (args[i] == "--max-changed" && value && *value >= 0 && *value <= 1) max_changed = *value;
    else if (args[i] == "--max-block" && value && *value >= 0 && *value <= 1) max_block = *value;
    else return usage();
  }
  const cv::Mat reference = cv::imread(args[0], cv::IMREAD_COLOR);
  const cv::Mat shot = cv::imread(args[1], cv::IMREAD_COLOR);
  if (reference.empty() || shot.empty()) {
    std::cerr << "error: cannot read " << (reference.empty() ? args[0] : args[1]) << "\n";
    return 2;
  }
  // A screenshot of another shape than the reference's screen is a changed screen.
  const cv::Mat actual = as_reference_would_be(shot);
  if (actual.size() != reference.size()) {
    std::cout << "size " << shot.cols << "x" << shot.rows << " does not match the reference " << reference.cols << "x"
              << reference.rows << " (at half size)\n";
    return 1;
  }
  const visual::Difference d = visual::measure(reference, actual);
  const bool pass = d.mean <= max_mean && d.changed <= max_changed && d.worst_block <= max_block;
  std::cout << "mean " << fixed(d.mean, 2) << " (max " << fixed(max_mean, 2) << "), changed " << fixed(d.changed * 100, 2)
            << " % (max " << fixed(max_changed * 100, 2) << " %), worst square " << fixed(d.worst_block * 100, 0)
            << " % (max " << fixed(max_block * 100, 0) << " %)\n";
  if (!pass && !diff_out.empty()) write_diff(diff_out, actual, d);
  return pass ? 0 : 1;
}
