#include "app/navigation.hpp"

#include "kiosk_base/page_names.hpp"

namespace tavelune::nav {

std::string redirect_target(std::string_view target, const NavState& s) {
  // A paid session runs to its end even when the pairing is withdrawn under it.
  const bool paid_step = s.has_session && s.paid && pages::listed(pages::NEED_PAID, target);
  if (target != pages::CONNECT && !s.paired && !paid_step) return pages::CONNECT;
  if (pages::listed(pages::NEED_SESSION, target) && !s.has_session && !s.edit_mode) return pages::TAP_TO_START;
  if (pages::listed(pages::NEED_PAID, target) && !(s.has_session && s.paid) && !s.edit_mode) return pages::PAYMENT;
  return std::string(target);
}

}  // namespace tavelune::nav
