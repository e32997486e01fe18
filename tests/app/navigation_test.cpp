#include <gtest/gtest.h>

#include "app/navigation.hpp"

namespace tavelune::nav {
namespace {

TEST(Navigation, RedirectRules) {
  struct Case {
    const char* target;
    NavState state;   // paired, session, paid, edit
    const char* shown;
  };
  const Case cases[] = {
      // A paid session finishes its steps after the pairing was withdrawn...
      {"PrintPage", {false, true, true, false}, "PrintPage"},
      {"CapturePage", {false, true, true, true}, "CapturePage"},
      // ...and nothing else is reached unpaired, in edit mode neither.
      {"PaymentPage", {false, true, true, false}, "ConnectPage"},
      {"TapToStartPage", {false, true, true, false}, "ConnectPage"},
      {"PrintPage", {false, true, false, true}, "ConnectPage"},
      {"PrintPage", {false, false, false, true}, "ConnectPage"},   // pairing rule holds in edit mode
      {"ConnectPage", {false, false, false, false}, "ConnectPage"},
      {"TapToStartPage", {false, false, false, false}, "ConnectPage"},
      {"CapturePage", {true, false, false, false}, "TapToStartPage"},
      {"CapturePage", {true, false, false, true}, "CapturePage"},
      {"SelectLayoutPage", {true, false, false, false}, "TapToStartPage"},
      {"FramesPage", {true, true, false, false}, "PaymentPage"},
      {"SelectLayoutPage", {true, true, false, false}, "SelectLayoutPage"},
      {"PaymentPage", {true, true, false, false}, "PaymentPage"},
      {"EditorPage", {true, true, false, true}, "EditorPage"},
      {"PrintPage", {true, true, true, false}, "PrintPage"},
      {"TapToStartPage", {true, false, false, false}, "TapToStartPage"},
      {"ConnectPage", {true, true, true, false}, "ConnectPage"},
  };
  for (const auto& tc : cases) EXPECT_EQ(redirect_target(tc.target, tc.state), tc.shown) << tc.target;
}

}  // namespace
}  // namespace tavelune::nav
