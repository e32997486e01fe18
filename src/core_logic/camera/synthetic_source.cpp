#include "core_logic/camera/synthetic_source.hpp"

#include <chrono>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <thread>

#include "core_logic/local_time.hpp"

namespace tavelune::camera {
namespace {

using Clock = std::chrono::steady_clock;

class SyntheticSource final : public FrameSource {
 public:
  explicit SyntheticSource(SyntheticSpec spec) : spec_(std::move(spec)) {
    if (!spec_.video_file.empty()) {
      video_.open(spec_.video_file);
      opened_ = video_.isOpened();
      const double fps = opened_ ? video_.get(cv::CAP_PROP_FPS) : 0;
      // A plausible rate from the file replaces the default, cut to a whole number: 29.97 becomes
      // 29. Otherwise the spec's own rate stays.
      if (fps > 1 && fps < 240) spec_.fps = static_cast<int>(fps);
    }
    next_ = Clock::now();
  }
  bool is_opened() const override { return opened_; }
  void request_size(int width, int height) override {
    // A size outside the range is ignored and the former one kept, which the caller sees through
    // reported_size().
    if (width > 0 && height > 0 && width <= 3840 && height <= 2160) size_ = {width, height};
  }
  cv::Size reported_size() const override { return size_; }
  bool read(cv::Mat& bgr) override {
    if (!opened_) return false;
    // With a limit of 3, three reads succeed and the fourth fails; 0 fails from the first read,
    // and a negative limit never applies.
    if (spec_.stop_after >= 0 && delivered_ >= spec_.stop_after) return false;
    // A real camera blocks until its next frame is exposed.
    next_ += std::chrono::microseconds(1000000 / std::max(1, spec_.fps));
    const auto now = Clock::now();
    if (next_ > now) std::this_thread::sleep_until(next_);
    else next_ = now;
    if (!spec_.video_file.empty()) {
      if (!next_video_frame(bgr)) return false;
    } else {
      draw_scene(bgr);
    }
    ++delivered_;
    return true;
  }
  void release() override {
    // Needed besides closing the video, because the drawn scene has no video whose state could end
    // the reads.
    opened_ = false;
    video_.release();
  }

 private:
  bool next_video_frame(cv::Mat& bgr) {
    cv::Mat frame;
    // At the end of the file it rewinds and tries once more; a second failure ends the read, so a
    // file without readable frames cannot loop forever.
    if (!video_.read(frame) || frame.empty()) {
      video_.set(cv::CAP_PROP_POS_FRAMES, 0);
      if (!video_.read(frame) || frame.empty()) return false;
    }
    // Scales straight to the requested size, so a video of another shape is stretched.
    if (frame.size() != size_) cv::resize(frame, bgr, size_, 0, 0, cv::INTER_AREA);
    else bgr = frame;
    return true;
  }

  // A recognisable moving scene: colour bands, a travelling disc, a frame
  // counter and the wall-clock time, so consecutive captures always differ.
  void draw_scene(cv::Mat& bgr) {
    // The colour gradient is rebuilt only when the size changes. At width 640, the blue value runs
    // from 90 at the left to 150 in the middle.
    if (base_.size() != size_) {
      base_.create(size_, CV_8UC3);
      for (int y = 0; y < size_.height; ++y) {
        cv::Vec3b* row = base_.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size_.width; ++x)
          row[x] = cv::Vec3b(static_cast<uchar>(90 + 120 * x / size_.width), static_cast<uchar>(60 + 100 * y / size_.height),
                             static_cast<uchar>(200 - 80 * x / size_.width));
      }
    }
    // Drawing goes onto a copy, which keeps the cached gradient clean and leaves frames handed out
    // earlier untouched.
    bgr = base_.clone();
    const int w = size_.width, h = size_.height;
    // One radian per 60 frames: the disc swings across and back in about 377 frames, some 12.6
    // seconds at 30 fps.
    const double phase = delivered_ / 60.0;
    const cv::Point centre(static_cast<int>(w / 2 + w / 3 * std::cos(phase)), static_cast<int>(h / 2 + h / 4 * std::sin(phase * 1.3)));
    cv::circle(bgr, centre, std::max(8, h / 8), cv::Scalar(40, 200, 250), cv::FILLED, cv::LINE_AA);
    cv::rectangle(bgr, cv::Rect(0, 0, w / 12, h), cv::Scalar(30, 30, 200), cv::FILLED);   // marks the left edge
    const std::string clock = local_time_text(CLOCK_FORMAT);
    // Text grows with the picture: height 720 gives scale 2 and line thickness 4, while heights
    // below 180 stay at 0.5.
    const double scale = std::max(0.5, h / 360.0);
    cv::putText(bgr, "TAVELUNE CAM", cv::Point(w / 10, h / 6), cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(255, 255, 255),
                std::max(1, static_cast<int>(scale * 2)), cv::LINE_AA);
    cv::putText(bgr, std::string("#") + std::to_string(delivered_) + "  " + clock, cv::Point(w / 10, h - h / 10),
                cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(255, 255, 255), std::max(1, static_cast<int>(scale * 2)), cv::LINE_AA);
  }

  SyntheticSpec spec_;
  cv::VideoCapture video_;
  // True from the start for the drawn scene; for a video file the constructor replaces it with the
  // result of opening.
  bool opened_ = true;
  cv::Size size_{640, 480};
  cv::Mat base_;
  long delivered_ = 0;
  Clock::time_point next_;
};

}  // namespace

std::optional<SyntheticSpec> parse_synthetic_spec(const std::string& text) {
  if (text.empty()) return std::nullopt;
  SyntheticSpec spec;
  const std::string prefix = "synthetic";
  if (text.rfind(prefix, 0) != 0) {
    spec.video_file = text;
    return spec;
  }
  std::string rest = text.substr(prefix.size());
  if (rest.empty()) return spec;
  const std::string stop = ":stop-after=";
  if (rest.rfind(stop, 0) == 0) {
    try {
      // Negative numbers become 0, because -1 would mean no limit. Text that is not a number
      // throws and falls through to being a file name.
      spec.stop_after = std::max(0, std::stoi(rest.substr(stop.size())));
      return spec;
    } catch (const std::exception&) {
    }
  }
  spec.video_file = text;   // a file that happens to start with "synthetic"
  return spec;
}

std::optional<SyntheticSpec> synthetic_spec_from_environment() {
  const char* v = std::getenv("TAVELUNE_CAMERA");
  // An unset variable gives a null pointer, from which a string must not be built.
  return parse_synthetic_spec(v ? v : "");
}

SourceFactory synthetic_factory(SyntheticSpec spec) {
  // The spec is captured by value, so the factory can be copied and used after its maker has
  // returned.
  return [spec](int index, Backend backend) -> std::unique_ptr<FrameSource> {
    // One device, found through the first backend like a real camera.
    if (index != 0 || backend != Backend::V4L2) return nullptr;
    return std::make_unique<SyntheticSource>(spec);
  };
}

SourceFactory synthetic_factory_from_environment() {
  auto spec = synthetic_spec_from_environment();
  if (!spec) return {};
  return synthetic_factory(*spec);
}

}  // namespace tavelune::camera
