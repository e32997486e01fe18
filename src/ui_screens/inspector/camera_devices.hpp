#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "core_logic/camera/discovery.hpp"

// The slow camera queries of the camera section, replaceable in tests.
namespace tavelune::inspector {

struct CameraDevices {
  std::function<bool()> opencv_available;
  std::function<std::vector<camera::DeviceRecord>(int max_index)> list_devices;
  std::function<std::vector<std::pair<int, int>>(int index)> probe_resolutions;

  // The kiosk's own devices.
  static CameraDevices system();
};

}  // namespace tavelune::inspector
