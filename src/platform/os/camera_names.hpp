#pragma once
#include <map>
#include <string>

namespace tavelune::os {

struct CameraNames {
  // Name per capture index.
  std::map<int, std::string> by_index;
  // True when the system ties each name to its index; false when names only
  // come in enumeration order and were numbered 0, 1, ... (a guess).
  bool exact = false;
};

// Camera names as the system enumerates them; empty when it offers none.
CameraNames camera_names();

}  // namespace tavelune::os
