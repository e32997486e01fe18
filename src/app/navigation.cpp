#include "app/navigation.hpp"

namespace tavelune::nav {

const std::set<std::string, std::less<>> PAGES_NEED_SESSION{
    "PrintPage", "EditorPage", "FramesPage", "CapturePage", "PaymentPage", "SelectLayoutPage"};
const std::set<std::string, std::less<>> PAGES_NEED_PAID{"PrintPage", "EditorPage", "FramesPage",
                                                         "CapturePage"};
const std::set<std::string, std::less<>> HAS_OWN_HOLD{"TapToStartPage", "SelectLayoutPage", "PaymentPage"};

std::string redirect_target(std::string_view target, const NavState& s) {
  if (target != "ConnectPage" && !s.paired) return "ConnectPage";
  if (PAGES_NEED_SESSION.contains(target) && !s.has_session && !s.edit_mode) return "TapToStartPage";
  if (PAGES_NEED_PAID.contains(target) && !(s.has_session && s.paid) && !s.edit_mode) return "PaymentPage";
  return std::string(target);
}

}  // namespace tavelune::nav
