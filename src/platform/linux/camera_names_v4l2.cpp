/*
 * Maps capture indexes to camera names by walking the sysfs video folder and reading each device's
 * name file.
 */
#include <filesystem>
#include <fstream>

#include "os/camera_names.hpp"

namespace tavelune::os {

// /dev/videoN is capture index N for the V4L2 backend; sysfs holds its name.
CameraNames camera_names() {
  CameraNames result;
  result.exact = true;
  auto& names = result.by_index;
  std::error_code ec;
  const std::filesystem::path root = "/sys/class/video4linux";
  // With the error code, a missing folder gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    const std::string node = entry.path().filename().string();
    if (node.rfind("video", 0) != 0) continue;
    int index = -1;
    try {
      std::size_t used = 0;
      index = std::stoi(node.substr(5), &used);
      // Digits must fill the rest of the name: "video2" gives 2, "video2x" is skipped, and a bare
      // "video" throws and is skipped below.
      if (used != node.size() - 5) continue;
    } catch (const std::exception&) {
      continue;
    }
    std::ifstream in(entry.path() / "name");
    std::string name;
    std::getline(in, name);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (!name.empty()) names[index] = name;
  }
  return result;
}

}  // namespace tavelune::os
