// The page base on a host of its own, without a kiosk around it.
#include <gtest/gtest.h>

#include "support/fake_host.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "kiosk_base/page_names.hpp"

namespace tavelune {
namespace {

// A timer of 45 with 12 seconds left shows 12 in a session but 45 in edit mode. A stored -5 gives
// 0, while a missing timer falls back to 60.
TEST(PageOnFakeHost, TimerComesFromThePageRecordAndShowsWhatTheModeAsks) {
  struct Case {
    const char* name;
    Record timer;        // the record's `timer`, null: none
    bool edit_mode;
    int time_left;
    int want_seconds, want_shown;
  };
  const Case cases[] = {
      {"record's own timer while a session counts down", 45, false, 12, 45, 12},
      {"edit mode shows the time being edited", 45, true, 12, 45, 45},
      {"no timer in the record: the page's default", nullptr, true, 0, 60, 60},
      {"a negative timer is no timer at all", -5, true, 0, 0, 0},
      {"time left never shows below zero", 60, false, -3, 60, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeHost host;
    host.configs[pages::SELECT_LAYOUT] = Record::object();
    // A null case leaves the key out altogether, so the default is tested against an absent key
    // and not a stored null.
    if (!c.timer.is_null()) host.configs[pages::SELECT_LAYOUT]["timer"] = c.timer;
    host.edit_mode = c.edit_mode;
    host.time_left = c.time_left;
    PlaceholderPage page(pages::SELECT_LAYOUT, nullptr, host);
    EXPECT_EQ(page.timer_seconds(), c.want_seconds);
    EXPECT_EQ(page.timer_to_show(), c.want_shown);
  }
}

TEST(PageOnFakeHost, ExpiryEndsTheSessionAsTimeoutAndShownFollowsTheHost) {
  test::FakeHost host;
  // Filled first, so that the null check at the end proves the expiry cleared it.
  host.session_record = Record{{"code", "S-1"}};
  PlaceholderPage page(pages::PAYMENT, nullptr, host);
  EXPECT_FALSE(page.sedang_tampil());
  // Nothing tells the page about this change; sedang_tampil() has to read the host anew.
  host.current = pages::PAYMENT;
  EXPECT_TRUE(page.sedang_tampil());
  page.on_timer_expired();
  // Comparing the whole list also catches a session ended twice.
  EXPECT_EQ(host.ended, std::vector<std::string>{"timeout"});
  EXPECT_TRUE(host.session_record.is_null());
}

}  // namespace
}  // namespace tavelune
