#pragma once
#include <string>

namespace tavelune {

// The camera of the kiosk. Created with the stored settings when the controller
// starts, started by the screens that show a live picture, and always stopped on
// the way out of the process.
class CameraHandler {
 public:
  CameraHandler(int index, int width, int height, bool mirror, std::string aspect);

  void stop();
  bool running() const { return running_; }

  int index() const { return index_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool mirror() const { return mirror_; }
  const std::string& aspect() const { return aspect_; }

 private:
  int index_;
  int width_;
  int height_;
  bool mirror_;
  std::string aspect_;
  bool running_ = false;
};

}  // namespace tavelune
