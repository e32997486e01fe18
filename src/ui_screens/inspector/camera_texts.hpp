#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core_logic/camera/discovery.hpp"
#include "ui_screens/inspector/section_note.hpp"

// What the camera section writes about cameras, sizes and ratios, apart from
// the widgets that show it.
namespace tavelune::inspector {

// 🎥 for system cameras, 💻 built-in, 🔌 USB, 📷 anything else.
std::string device_icon(const std::string& jenis);
// "{index} · {icon} {nama}", a device found by a search.
std::string camera_label(const camera::DeviceRecord& device);
// The menu's only entry before a search: "{index} · {name}", or "Kamera {index}"
// when no name was saved.
std::string saved_camera_label(int index, const std::string& name);
// The index a label without a device record stands for: the last word before
// "·" as an integer, 0 when it is none.
int index_from_label(const std::string& label);

// "16:9" for a known ratio, else w/h with two decimals and ":1".
std::string ratio_text(int w, int h);

// The status after a search; the count, and a warning when names were paired
// with indices by position.
Note search_result(const std::vector<camera::DeviceRecord>& devices);
// The status after a probe that found `sizes` (smallest first, not empty).
Note probe_result(const std::vector<std::pair<int, int>>& sizes);
// The status after a test that got a frame of w × h pixels.
Note test_result(int w, int h);

}  // namespace tavelune::inspector
