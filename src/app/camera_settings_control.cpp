// The camera follows the configuration the inspector changed.
#include "app/photo_booth_app.hpp"

namespace tavelune {

// The new values reach the camera in two ways: mirror and aspect are set on it directly, while a
// new index or size needs a stop and a start.
void PhotoBoothApp::apply_camera_settings() {
  if (!camera_) return;
  const int index = static_cast<int>(int_or(settings_->config(), "camera_index", 0));
  int width = static_cast<int>(int_or(settings_->config(), "camera_width", 0));
  int height = static_cast<int>(int_or(settings_->config(), "camera_height", 0));
  // Zero or a negative number counts as no configured size, so the present one stays and the
  // comparison below finds it unchanged.
  if (width <= 0) width = camera_->width();
  if (height <= 0) height = camera_->height();
  camera_->set_mirror(bool_or(settings_->config(), "camera_mirror", true));
  camera_->set_aspect(text_or(settings_->config(), "camera_aspect", "asli"));
  device_->lupakan_hardware_cache();
  if (index != camera_->index() || width != camera_->width() || height != camera_->height()) {
    // Read before stop(), so that an idle camera stays idle on its new device.
    const bool was_running = camera_->running();
    camera_->stop();
    camera_->set_device(index, width, height);
    if (was_running) camera_->start();
  }
}

}  // namespace tavelune
