/*
 * Builds a real CameraHandler over a source whose behaviour two atomic flags decide. The test, the
 * handler's factory and every opened source share one TestCamera, so a flag flipped by the test
 * takes effect at the next open or read, even from another thread.
 */
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <opencv2/core.hpp>

#include "core_logic/camera/frame_source.hpp"
#include "core_logic/camera_handler.hpp"

namespace tavelune::test {

// A camera the test steers: it opens or not, and delivers small frames until
// told to stop (a cable pulled mid-session).
struct TestCamera {
  std::atomic<bool> opens{true};
  std::atomic<bool> delivers{true};

  class Source : public camera::FrameSource {
   public:
    explicit Source(std::shared_ptr<TestCamera> cam) : cam_(std::move(cam)) {}
    bool is_opened() const override { return true; }
    void request_size(int, int) override {}
    cv::Size reported_size() const override { return {320, 240}; }
    bool read(cv::Mat& bgr) override {
      // Sleeps before looking at delivers, so failed reads are paced too and a retrying reader
      // does not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!cam_->delivers.load()) return false;
      // A new buffer each time, so a frame the reader kept is not overwritten by the next.
      bgr = cv::Mat(240, 320, CV_8UC3, cv::Scalar(40, 120, 200));
      return true;
    }
    void release() override {}

   private:
    std::shared_ptr<TestCamera> cam_;
  };

  static std::unique_ptr<CameraHandler> handler(const std::shared_ptr<TestCamera>& cam) {
    return std::make_unique<CameraHandler>(0, 320, 240, true, 30, "asli",
                                           [cam](int, camera::Backend) -> std::unique_ptr<camera::FrameSource> {
                                             // Asked at every open, so a test can refuse one
                                             // attempt and allow the next.
                                             if (!cam->opens.load()) return nullptr;
                                             return std::make_unique<Source>(cam);
                                           });
  }
};

}  // namespace tavelune::test
