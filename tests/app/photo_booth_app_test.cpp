/*
 * Runs a real PhotoBoothApp through page changes, edit mode, the countdown, idle redraws and key
 * presses. Each test creates a TempAppDir, writes a paired config there if it needs one, and only
 * then builds a Kiosk, whose constructor starts the app. The page factory hands the app SpyPages
 * that append to one shared log, so the order of calls across pages can be compared as a single
 * list. Delays are cut to milliseconds, and what depends on a timer is awaited on the Qt event
 * loop.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/photo_booth_app.hpp"
#include "core_logic/config.hpp"
#include "support/temp_app_dir.hpp"
#include "ui_screens/framework/kiosk_page.hpp"

namespace tavelune {
namespace {

// Records every hook the controller calls, in order, across all pages.
class SpyPage : public KioskPage {
 public:
  SpyPage(const std::string& key, QWidget* parent, KioskHost& app, std::vector<std::string>& log)
      : KioskPage(key, parent, app), log_(log) {}
  void on_show() override { log_.push_back(page_key() + ".on_show"); }
  void on_hide() override { log_.push_back(page_key() + ".on_hide"); }
  void redraw_ui() override { log_.push_back(page_key() + ".redraw_ui"); }
  void end_edit() override { log_.push_back(page_key() + ".end_edit"); }
  void begin_edit() override { log_.push_back(page_key() + ".begin_edit"); }
  void on_timer_tick(int left) override { log_.push_back(page_key() + ".tick " + std::to_string(left)); }

 private:
  std::vector<std::string>& log_;
};

// Declares log before app, so the log is destroyed last and the references held by the pages stay
// valid during teardown. The page factory captures this, so a Kiosk must stay where it was built.
struct Kiosk {
  std::vector<std::string> log;
  std::unique_ptr<PhotoBoothApp> app;

  // The long default keeps idle warm-up redraws out of the log of tests that finish well before a
  // minute.
  explicit Kiosk(int warmup_start_ms = 60000) {
    PhotoBoothApp::Options o;
    o.windowed = true;
    o.timing.warmup_start_ms = warmup_start_ms;
    o.timing.warmup_ms = 10;
    o.timing.tick_ms = 20;
    o.timing.begin_edit_delay_ms = 1;
    o.page_factory = [this](const std::string& page, QWidget* parent, KioskHost& a) -> KioskPage* {
      return new SpyPage(page, parent, a, log);
    };
    testing::internal::CaptureStdout();
    app = std::make_unique<PhotoBoothApp>(o);
    testing::internal::GetCapturedStdout();
    // Drops what the pages logged while the app was built, so a test sees just the effects of its
    // own actions.
    log.clear();
  }
};

// Must run before a Kiosk is built, because startup reads the file. Top-level keys in extra are
// added or replace those of the same name.
void write_paired_config(const test::TempAppDir& dir, Record extra = Record::object()) {
  Record c = {{"device_id", 4}, {"device_token", "tok"}, {"device_name", "Booth A"}};
  c.update(extra);
  dir.write("config.json", c.dump());
}

TEST(Controller, StartsOnConnectPageWhenUnpairedAndWritesTheFile) {
  test::TempAppDir dir;
  Kiosk k;
  EXPECT_EQ(k.app->current_frame_name(), "ConnectPage");
  EXPECT_FALSE(k.app->device_link().device_id());
  EXPECT_EQ(k.app->window().windowTitle(), "Tavelune Kiosk");
  EXPECT_EQ(k.app->window().size(), QSize(1280, 800));
  Record stored = Record::parse(dir.read("config.json"));
  std::vector<std::string> keys;
  for (auto& [key, v] : stored.items()) keys.push_back(key);
  // The seven defaults come first, then the two keys that startup adds. The order is part of the
  // check.
  EXPECT_EQ(keys, (std::vector<std::string>{"server_url", "device_id", "device_token", "device_name", "location",
                                            "session_timer_seconds", "inspector_hold_seconds", "screen_configs",
                                            "custom_bg_path"}));
  EXPECT_TRUE(stored["custom_bg_path"].is_null());
  EXPECT_EQ(stored["screen_configs"].size(), 8u);
  EXPECT_EQ(k.app->device_link().device_info().at("location"), "Belum diatur");
}

TEST(Controller, PairedKioskStartsOnTapToStartAndMigratesStoredPages) {
  test::TempAppDir dir;
  write_paired_config(dir, {{"screen_configs",
                             {{"TapToStartPage", {{"pos", {10, 20}}, {"pos_v", 4}}}, {"OldPage", {{"color", "#000000"}}}}},
                            {"custom_bg_path", "/no/such/picture.png"},
                            {"camera_width", 0}});
  Kiosk k;
  EXPECT_EQ(k.app->current_frame_name(), "TapToStartPage");
  EXPECT_EQ(k.app->device_link().device_id(), 4);
  EXPECT_EQ(k.app->device_link().device_info().at("name"), "Booth A");
  EXPECT_FALSE(k.app->settings().custom_bg_path());   // the file is missing
  EXPECT_EQ(k.app->settings().local_background(), "/no/such/picture.png");
  // The stored width of 0 is unusable and gives way to 1280; the height is not stored at all and
  // becomes 720.
  EXPECT_EQ(k.app->camera()->width(), 1280);
  EXPECT_EQ(k.app->camera()->height(), 720);
  Record stored = Record::parse(dir.read("config.json"));
  // The bare pair [10, 20] is now filed under the element it belongs to, as {"button": [10, 20]}.
  EXPECT_EQ(stored["screen_configs"]["TapToStartPage"]["pos"], (Record{{"button", {10, 20}}}));
  EXPECT_FALSE(stored["screen_configs"].contains("OldPage"));
  EXPECT_EQ(stored["custom_bg_path"], "/no/such/picture.png");
}

TEST(Controller, ShowFrameCallsTheHooksInOrder) {
  test::TempAppDir dir;
  write_paired_config(dir);
  Kiosk k;
  k.app->session_keeper().set_record(Record{{"code", "S-1"}, {"paid", false}});
  k.app->show_frame("SelectLayoutPage");
  // Compared without running the event loop, so the hooks and the first tick, with the full 60,
  // must happen inside show_frame itself. The old page is closed before the new one is shown.
  EXPECT_EQ(k.log, (std::vector<std::string>{"TapToStartPage.on_hide", "TapToStartPage.end_edit",
                                             "SelectLayoutPage.on_show", "SelectLayoutPage.redraw_ui",
                                             "SelectLayoutPage.tick 60"}));
  EXPECT_EQ(k.app->session_keeper().time_left(), 60);

  k.log.clear();
  k.app->show_frame("SelectLayoutPage");   // already shown: no on_hide
  EXPECT_EQ(k.log, (std::vector<std::string>{"SelectLayoutPage.on_show", "SelectLayoutPage.redraw_ui",
                                             "SelectLayoutPage.tick 60"}));

  k.log.clear();
  k.app->show_frame("FramesPage");   // unpaid session stops at payment
  EXPECT_EQ(k.app->current_frame_name(), "PaymentPage");
}

TEST(Controller, EditModeLiftsSessionRulesAndBeginsEditing) {
  test::TempAppDir dir;
  write_paired_config(dir);
  Kiosk k;
  k.app->set_edit_mode(true);
  k.app->show_frame("CapturePage");
  EXPECT_EQ(k.app->current_frame_name(), "CapturePage");
  EXPECT_EQ(k.app->session_keeper().time_left(), 0);   // no countdown while editing
  // begin_edit arrives through a 1 ms delay after show_frame returns, so it has to be awaited.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !k.log.empty() && k.log.back() == "CapturePage.begin_edit"; }, 1000));
}

TEST(Controller, CountdownTicksDownAndExpiresOnce) {
  test::TempAppDir dir;
  // The stored timer of 2 sets this page's countdown; at 20 ms a tick it runs out almost at once.
  write_paired_config(dir, {{"screen_configs", {{"EditorPage", {{"timer", 2}}}}}});
  Kiosk k;
  k.app->session_keeper().set_record(Record{{"code", "S-1"}, {"paid", true}});
  k.app->show_frame("EditorPage");
  // The page base ends the session on expiry, which brings the kiosk home.
  EXPECT_TRUE(QTest::qWaitFor([&] { return k.app->current_frame_name() == "TapToStartPage"; }, 2000));
  EXPECT_TRUE(k.app->session_keeper().record().is_null());
  std::vector<std::string> ticks;
  for (const auto& e : k.log)
    if (e.rfind("EditorPage.tick", 0) == 0) ticks.push_back(e);
  // An exact list also catches a countdown that starts over or goes on below 0.
  EXPECT_EQ(ticks, (std::vector<std::string>{"EditorPage.tick 2", "EditorPage.tick 1", "EditorPage.tick 0"}));
}

TEST(Controller, IdleWarmupRedrawsOnePendingHiddenPagePerRun) {
  test::TempAppDir dir;
  write_paired_config(dir);
  Kiosk k(/*warmup_start_ms=*/1);
  k.app->frame("PrintPage")->gambar_tertunda = true;
  k.app->frame("PaymentPage")->gambar_tertunda = true;
  k.app->frame("TapToStartPage")->gambar_tertunda = true;   // the shown page is skipped
  EXPECT_TRUE(QTest::qWaitFor([&] { return k.log.size() >= 2; }, 2000));
  // Spans about five more 10 ms warm-up intervals, enough for an unwanted third redraw to show up
  // in the log.
  QTest::qWait(50);
  // PrintPage was marked first but is redrawn second, so the order does not follow the marking.
  EXPECT_EQ(k.log, (std::vector<std::string>{"PaymentPage.redraw_ui", "PrintPage.redraw_ui"}));
  EXPECT_FALSE(k.app->frame("PrintPage")->gambar_tertunda);
  EXPECT_TRUE(k.app->frame("TapToStartPage")->gambar_tertunda);
}

TEST(Controller, EscapeClosesTheWindowAndF2AsksForTheInspector) {
  test::TempAppDir dir;
  Kiosk k;
  k.app->window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&k.app->window()));
  testing::internal::CaptureStdout();
  QTest::keyClick(k.app->frame("ConnectPage"), Qt::Key_F2);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(k.app->edit_mode());   // no operator PIN set: the inspector opens at once
  // Edit mode is still on here, and Escape closes the window all the same.
  QTest::keyClick(k.app->frame("ConnectPage"), Qt::Key_Escape);
  EXPECT_FALSE(k.app->window().isVisible());
}

}  // namespace
}  // namespace tavelune
