/*
 * Wraps an OpenCV capture as a frame source and chooses between it and the synthetic camera.
 * Failures to open or read, exceptions included, come out as a closed source or a false result, so
 * the capture thread needs no OpenCV error handling.
 */
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

#include "core_logic/camera/frame_source.hpp"
#include "core_logic/camera/synthetic_source.hpp"

namespace tavelune::camera {
namespace {

class OpenCvSource final : public FrameSource {
 public:
  OpenCvSource(int index, Backend backend) {
    // Probing indices that have no device is normal; OpenCV would warn on each.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    // After an exception the capture stays closed, which is_opened() then reports.
    try {
      cap_.open(index, backend == Backend::V4L2 ? cv::CAP_V4L2 : cv::CAP_ANY);
    } catch (const cv::Exception&) {
    }
  }
  bool is_opened() const override { return cap_.isOpened(); }
  void request_size(int width, int height) override {
    cap_.set(cv::CAP_PROP_FRAME_WIDTH, width);
    cap_.set(cv::CAP_PROP_FRAME_HEIGHT, height);
  }
  cv::Size reported_size() const override {
    return {static_cast<int>(cap_.get(cv::CAP_PROP_FRAME_WIDTH)), static_cast<int>(cap_.get(cv::CAP_PROP_FRAME_HEIGHT))};
  }
  bool read(cv::Mat& bgr) override {
    try {
      // Anything but three 8-bit channels counts as a failed read, since later steps convert from
      // BGR.
      return cap_.read(bgr) && !bgr.empty() && bgr.type() == CV_8UC3;
    } catch (const cv::Exception&) {
      return false;
    }
  }
  void release() override { cap_.release(); }

 private:
  mutable cv::VideoCapture cap_;
};

}  // namespace

SourceFactory default_source_factory() {
  // The environment is consulted when the factory is made, not at each opening.
  if (auto synthetic = synthetic_factory_from_environment()) return synthetic;
  return [](int index, Backend backend) -> std::unique_ptr<FrameSource> {
    return std::make_unique<OpenCvSource>(index, backend);
  };
}

}  // namespace tavelune::camera
