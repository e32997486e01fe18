#pragma once
#include <set>
#include <string>
#include <string_view>

namespace tavelune::nav {

extern const std::set<std::string, std::less<>> PAGES_NEED_SESSION;
extern const std::set<std::string, std::less<>> PAGES_NEED_PAID;
// Screens that run the inspector hold gesture themselves.
extern const std::set<std::string, std::less<>> HAS_OWN_HOLD;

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
