/*
 * Binds the three camera queries to the real discovery functions; no device is queried until one
 * is called.
 */
#include "ui_screens/inspector/camera_devices.hpp"

namespace tavelune::inspector {

CameraDevices CameraDevices::system() {
  return {
      [] { return camera::opencv_available(); },
      [](int max_index) { return camera::list_devices(max_index); },
      [](int index) { return camera::probe_resolutions(index); },
  };
}

}  // namespace tavelune::inspector
