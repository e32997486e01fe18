#pragma once
#include <functional>
#include <memory>
#include <opencv2/core.hpp>

namespace tavelune::camera {

// The capture backends tried, in order, when a device is opened.
enum class Backend { V4L2, Default };

// One opened camera as the capture thread sees it: frames come as 8-bit BGR.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual bool is_opened() const = 0;
  // Requests a frame size; the device may choose another.
  virtual void request_size(int width, int height) = 0;
  // The size the device reports now (0 when unreadable).
  virtual cv::Size reported_size() const = 0;
  // Blocks until the next frame; false when none came.
  virtual bool read(cv::Mat& bgr) = 0;
  virtual void release() = 0;
};

// Opens device `index` with a backend; nullptr or a closed source when it does not open.
using SourceFactory = std::function<std::unique_ptr<FrameSource>(int index, Backend backend)>;

// Real devices through OpenCV, or the synthetic camera when TAVELUNE_CAMERA
// asks for it (see synthetic_source.hpp).
SourceFactory default_source_factory();

}  // namespace tavelune::camera
