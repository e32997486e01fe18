#pragma once
#include <string>
#include <string_view>

namespace tavelune::nav {

struct NavState {
  bool paired = false;
  bool has_session = false;
  bool paid = false;
  bool edit_mode = false;
};

// The page actually shown when `target` is asked for: the first matching rule
// wins and its result is not checked again.
std::string redirect_target(std::string_view target, const NavState& state);

}  // namespace tavelune::nav
