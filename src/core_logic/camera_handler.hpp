#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "core_logic/camera/frame_source.hpp"

namespace tavelune {

// The kiosk's camera: a capture thread opens the device, keeps only the newest
// mirrored and cropped frame, and hands out copies. No call here waits for the
// device, so the screen never freezes on a slow or vanished camera.
class CameraHandler {
 public:
  CameraHandler(int index = 0, int width = 1280, int height = 720, bool mirror = true, int fps_limit = 24,
                std::string aspect = "asli", camera::SourceFactory factory = camera::default_source_factory());
  ~CameraHandler();
  CameraHandler(const CameraHandler&) = delete;
  CameraHandler& operator=(const CameraHandler&) = delete;

  // Starts the capture thread (at most one); false only when capture is not
  // available in this build.
  bool start();
  // Ends the run. Returns at once; the thread releases the device on its way
  // out, and a later start() opens it only after that.
  void stop();
  bool running() const;
  bool is_live() const;
  // Why the camera is not delivering, if it is not.
  std::optional<std::string> error() const;
  // Size of the first frame of this run, before cropping; (0, 0) until then.
  cv::Size actual_size() const;

  // The newest frame as RGB, scaled to max_width when wider (or narrower with
  // upscale); nothing before the first frame.
  std::optional<cv::Mat> latest_frame(std::optional<int> max_width = std::nullopt, bool upscale = false) const;
  // A full-size RGB copy of the newest frame, independent of later frames;
  // nothing when that frame is older than PHOTO_FRAME_MAX_AGE.
  std::optional<cv::Mat> capture() const;
  static constexpr std::chrono::milliseconds PHOTO_FRAME_MAX_AGE{1000};

  // Read when the device is opened (change them between stop and start).
  int index() const { return index_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int fps_limit() const { return fps_limit_; }
  void set_device(int index, int width, int height);
  // Applied to the next frame.
  bool mirror() const;
  void set_mirror(bool mirror);
  std::string aspect() const;
  void set_aspect(std::string aspect);

  struct Shared;   // state the capture thread shares with the handler

 private:
  int index_;
  int width_;
  int height_;
  int fps_limit_;
  camera::SourceFactory factory_;
  std::shared_ptr<Shared> shared_;
};

// Centred crop of a frame to "w:h" ("asli" or unreadable text: unchanged).
cv::Mat crop_to_aspect(const cv::Mat& frame, const std::string& aspect);

}  // namespace tavelune
