#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/corner_hold.hpp"
#include "app/photo_booth_app.hpp"
#include "app/pin_keypad.hpp"
#include "core_logic/config.hpp"
#include "core_logic/operator_pin.hpp"
#include "support/damaged_config.hpp"
#include "support/page_config_change.hpp"
#include "support/temp_app_dir.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/inspector_sidebar.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// A paired kiosk of plain screens in a window of `width` × 800, with short
// edit-mode timings; `extra` keys go into its config.json.
struct Kiosk {
  std::unique_ptr<PhotoBoothApp> app;
  std::string start_log;

  Kiosk(const test::TempAppDir& dir, Record extra = Record::object(), int width = 1280,
        int hidden_close_ms = 120000) {
    Record c{{"device_id", 4}, {"device_token", "tok"}, {"device_name", "Booth"}};
    c.update(extra);
    dir.write("config.json", c.dump());
    start(width, hidden_close_ms);
  }
  // A kiosk started on whatever config.json is there already.
  struct AsFound {};
  Kiosk(AsFound) { start(1280, 120000); }

  void start(int width, int hidden_close_ms) {
    PhotoBoothApp::Options o;
    o.windowed = true;
    o.timing.first_heartbeat_ms = 600000;
    o.timing.warmup_start_ms = 600000;
    o.timing.begin_edit_delay_ms = 1;
    o.timing.corner_hold_tick_ms = 20;
    o.timing.hidden_panel_close_ms = hidden_close_ms;
    o.page_factory = [](const std::string&, QWidget*, KioskHost&) -> KioskPage* { return nullptr; };
    testing::internal::CaptureStdout();
    app = std::make_unique<PhotoBoothApp>(o);
    start_log = testing::internal::GetCapturedStdout();
    app->window().resize(width, 800);
    app->window().show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
  }
  // Mouse press / release at a point of the window, through the widget under it.
  void press(QPoint at) {
    QWidget* w = app->window().childAt(at);
    if (!w) w = &app->window();
    QTest::mousePress(w, Qt::LeftButton, {}, w->mapFrom(&app->window(), at));
  }
  void release(QPoint at) {
    QWidget* w = app->window().childAt(at);
    if (!w) w = &app->window();
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFrom(&app->window(), at));
  }
  int right_margin() const { return app->window().layout()->contentsMargins().right(); }
};

TEST(CornerHold, OnlyTheTopRightSquareStartsAHold) {
  struct Case {
    int dx, y;
    bool starts;
  };
  for (const Case c : {Case{121, 10, false}, Case{120, 120, true}, Case{120, 121, false}, Case{1, 0, true}})
    EXPECT_EQ(CornerHold::in_corner(QPoint(1280 - c.dx, c.y), 1280), c.starts) << c.dx << "," << c.y;

  test::TempAppDir dir;
  Kiosk k(dir);
  k.app->show_frame("ConnectPage");   // unpaired-looking screen without its own hold
  k.app->show_frame("FramesPage");    // no session: back to the start screen, which holds itself
  ASSERT_EQ(k.app->current_frame_name(), "TapToStartPage");
  k.press({1280 - 120, 120});
  EXPECT_FALSE(k.app->inspector().corner_hold().running());
  k.release({1280 - 120, 120});

  k.app->set_edit_mode(true);
  k.app->show_frame("CapturePage");
  k.app->set_edit_mode(false);
  k.press({1280 - 121, 10});
  EXPECT_FALSE(k.app->inspector().corner_hold().running());
  k.press({1280 - 120, 120});
  EXPECT_TRUE(k.app->inspector().corner_hold().running());
  k.release({1280 - 120, 120});
  EXPECT_FALSE(k.app->inspector().corner_hold().running());
}

TEST(CornerHold, ReleaseJustBeforeTheEndOpensNothingAndWholeSecondsCount) {
  struct Case {
    Record setting;
    int seconds;
  };
  for (const Case& c : {Case{Record(), 5}, Case{2.9, 2}, Case{0, 1}, Case{"abc", 5}, Case{1e300, 3600}}) {
    test::TempAppDir dir;
    Kiosk k(dir, c.setting.is_null() ? Record::object() : Record{{"inspector_hold_seconds", c.setting}});
    EXPECT_EQ(corner_hold_seconds(k.app->settings().config()), c.seconds) << c.setting.dump();
  }

  test::TempAppDir dir;
  Kiosk k(dir, Record{{"inspector_hold_seconds", 2.9}});
  long long now = 0;
  k.app->inspector().corner_hold().set_clock([&] { return now; });
  k.app->set_edit_mode(true);
  k.app->show_frame("CapturePage");
  k.app->set_edit_mode(false);
  const QPoint corner(1280 - 10, 10);

  k.press(corner);
  EXPECT_EQ(k.app->inspector().corner_hold().hold_seconds(), 2);
  now = 1900;
  ASSERT_TRUE(QTest::qWaitFor([&] { return k.app->inspector().corner_hold().ring() && k.app->inspector().corner_hold().ring()->isVisible(); }, 2000));
  QTest::qWait(60);
  EXPECT_EQ(k.app->inspector().corner_hold().seconds_label()->text(), "1s");
  EXPECT_EQ(k.app->inspector().corner_hold().ring()->geometry(), QRect(1280 - 30 - 72, 92, 72, 72));
  k.release(corner);
  EXPECT_FALSE(k.app->inspector().corner_hold().ring()->isVisible());
  EXPECT_FALSE(k.app->inspector().corner_hold().seconds_label()->isVisible());
  now = 5000;
  QTest::qWait(80);
  EXPECT_FALSE(k.app->edit_mode());
  EXPECT_EQ(k.app->inspector().requests(), 0);

  // Held through the second whole second: the inspector opens.
  now = 10000;
  k.press(corner);
  now = 11990;
  QTest::qWait(80);
  EXPECT_FALSE(k.app->edit_mode());
  now = 12000;
  EXPECT_TRUE(QTest::qWaitFor([&] { return k.app->edit_mode(); }, 2000));
  EXPECT_FALSE(k.app->inspector().corner_hold().ring()->isVisible());
  EXPECT_EQ(k.app->inspector().requests(), 1);
}

TEST(InspectorPanel, F2OpensBesideTheScreenAndF2AgainCloses) {
  struct Case {
    int window, panel;
  };
  for (const Case c : {Case{1000, 360}, Case{1280, 384}, Case{1600, 420}}) {
    test::TempAppDir dir;
    Kiosk k(dir, Record::object(), c.window);
    testing::internal::CaptureStdout();
    QTest::keyClick(k.app->frame("TapToStartPage"), Qt::Key_F2);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(k.app->edit_mode());
    ASSERT_NE(k.app->inspector().sidebar(), nullptr);
    EXPECT_EQ(k.app->inspector().panel_width(), c.panel);
    EXPECT_EQ(k.app->inspector().panel_holder()->geometry(), QRect(c.window - c.panel, 0, c.panel, 800));
    EXPECT_EQ(k.right_margin(), c.panel);
    EXPECT_EQ(k.app->inspector().sidebar()->edited_page(), "TapToStartPage");

    // Another screen while open: the panel follows it.
    k.app->show_frame("PrintPage");
    EXPECT_EQ(k.app->current_frame_name(), "PrintPage");
    EXPECT_EQ(k.app->inspector().sidebar()->edited_page(), "PrintPage");

    InspectorSidebar* built = k.app->inspector().sidebar();
    testing::internal::CaptureStdout();
    QTest::keyClick(k.app->frame("PrintPage"), Qt::Key_F2);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(k.app->edit_mode());
    EXPECT_EQ(k.app->inspector().panel_holder()->x(), c.window);   // slid out, kept
    EXPECT_EQ(k.right_margin(), 0);
    EXPECT_EQ(k.app->current_frame_name(), "TapToStartPage");   // no session for the print screen
    QTest::keyClick(k.app->frame("TapToStartPage"), Qt::Key_F2);
    EXPECT_EQ(k.app->inspector().sidebar(), built);
    EXPECT_EQ(k.app->inspector().panel_holder()->x(), c.window - c.panel);
  }
}

// The operator looked at the pairing screen: closing leaves a paired kiosk on
// the start screen, an unpaired one where it has to be.
TEST(InspectorPanel, ClosingOnThePairingScreenOfAPairedKioskGoesToTheStart) {
  for (const bool paired : {true, false}) {
    test::TempAppDir dir;
    Kiosk k(dir, paired ? Record::object() : Record{{"device_token", nullptr}, {"device_id", nullptr}});
    testing::internal::CaptureStdout();
    k.app->inspector().request_inspector();
    k.app->show_frame("ConnectPage");
    k.app->inspector().close_inspector();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(k.app->current_frame_name(), paired ? "TapToStartPage" : "ConnectPage") << paired;
  }
}

TEST(InspectorPanel, HiddenPanelShowsBadgeAndHandleThenClosesItselfAfterTwoMinutes) {
  test::TempAppDir dir;
  Kiosk k(dir, Record::object(), 1280, 150);
  k.app->inspector().toggle_inspector();
  k.app->show_frame("CapturePage");
  ASSERT_EQ(k.app->current_frame_name(), "CapturePage");
  test::change_page_config(k.app->settings(), "CapturePage", {{"marker", "kept"}});

  k.app->inspector().sembunyikan_panel(true);
  EXPECT_EQ(k.app->inspector().panel_holder()->x(), 1280);
  EXPECT_EQ(k.right_margin(), 0);
  ASSERT_NE(k.app->inspector().edit_badge(), nullptr);
  EXPECT_TRUE(k.app->inspector().edit_badge()->isVisible());
  EXPECT_EQ(k.app->inspector().edit_badge()->text().toStdString(),
            "🔧  MODE EDIT — ketukan tidak memulai sesi. Ketuk untuk kembali.");
  EXPECT_EQ(k.app->inspector().edit_badge()->height(), 34);
  EXPECT_EQ(k.app->inspector().edit_badge()->y(), 14);
  EXPECT_EQ(k.app->inspector().edge_handle()->geometry(), QRect(1280 - 4 - 26, (800 - 96) / 2, 26, 96));
  EXPECT_EQ(k.app->inspector().edge_handle()->text().toStdString(), "‹");

  // The handle brings it back and the pending close goes with it.
  QTest::mouseClick(k.app->inspector().edge_handle(), Qt::LeftButton);
  EXPECT_TRUE(k.app->inspector().panel_shown());
  EXPECT_FALSE(k.app->inspector().edit_badge()->isVisible());
  EXPECT_FALSE(k.app->inspector().edge_handle()->isVisible());
  QTest::qWait(250);
  EXPECT_TRUE(k.app->edit_mode());

  k.app->inspector().sembunyikan_panel(true);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !k.app->edit_mode(); }, 3000));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[inspector] panel tersembunyi 2 menit — mode edit ditutup otomatis\n"), std::string::npos);
  EXPECT_EQ(k.app->current_frame_name(), "TapToStartPage");
  EXPECT_FALSE(k.app->inspector().edit_badge()->isVisible());
  EXPECT_FALSE(k.app->inspector().edge_handle()->isVisible());
  EXPECT_EQ(text_or(load_config()["screen_configs"]["CapturePage"], "marker", ""), "kept");
}

// The styles service works from what the window's screens say of their look:
// the real presets, the theme family and a page's fresh record.
TEST(StylesWiring, PresetsAndFreshRecordsComeFromTheScreens) {
  test::TempAppDir dir;
  Kiosk k(dir);
  const Record before = k.app->settings().screen_configs();
  k.app->page_styles().apply_theme_preset("no-such-preset");
  EXPECT_EQ(k.app->settings().screen_configs(), before);

  k.app->page_styles().apply_theme_preset("bintang");
  const Record stored = load_config()["screen_configs"];
  for (const char* page : pages::ALL_PAGES) {
    for (const Record* cfg : {static_cast<const Record*>(&k.app->settings().screen_configs()[page]), &stored[page]}) {
      EXPECT_EQ(text_or(*cfg, "shape", ""), "star") << page;
      EXPECT_EQ(text_or(*cfg, "color", ""), "#f2b705") << page;
      EXPECT_EQ(text_or(*cfg, "font", ""), "Candara") << page;
      EXPECT_TRUE(bool_or(*cfg, "local", false)) << page;
    }
  }
  // A preset without a font of its own takes the theme family; only the given pages change.
  k.app->page_styles().apply_theme_preset("bulat", {"PrintPage"});
  EXPECT_EQ(text_or(k.app->settings().screen_configs()["PrintPage"], "font", ""), theme::family());
  EXPECT_EQ(text_or(k.app->settings().screen_configs()["PrintPage"], "shape", ""), "circle");
  EXPECT_EQ(text_or(k.app->settings().screen_configs()["EditorPage"], "shape", ""), "star");

  k.app->page_styles().reset_page_style("EditorPage");
  EXPECT_FALSE(bool_or(k.app->settings().screen_configs()["EditorPage"], "local", false));
  Record reset = k.app->settings().screen_configs()["EditorPage"];
  reset.erase("pos_v");   // the layout version the screen stamps on its record
  EXPECT_EQ(reset, pages::default_page_config("EditorPage", theme::family()));
}

TEST(InspectorHostSide, LayoutFlagsAndThePinFromThePanel) {
  test::TempAppDir dir;
  Kiosk k(dir);
  InspectorHost& host = k.app->inspector().host();
  host.set_layout_flag("active_receipt", false);
  EXPECT_FALSE(k.app->content_store().layout_flag("active_receipt").value());
  EXPECT_FALSE(host.layout_flag("active_receipt"));
  host.set_layout_flag("no_such_flag", false);
  EXPECT_TRUE(host.layout_flag("active_kolase"));

  std::string error;
  EXPECT_FALSE(host.set_operator_pin("", "12", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(host.operator_pin_set());
  testing::internal::CaptureStdout();
  ASSERT_TRUE(host.set_operator_pin("", "5555", error));
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("5555"), std::string::npos);
  EXPECT_TRUE(host.operator_pin_set());
  EXPECT_EQ(dir.read("config.json").find("5555"), std::string::npos);
  EXPECT_TRUE(operator_pin::verify_pin("5555", operator_pin::stored_hash(load_config())));
  ASSERT_TRUE(host.set_operator_pin("5555", "", error));
  EXPECT_FALSE(operator_pin::is_set(load_config()));
}

TEST(OperatorPinGate, NoPinOpensAtOnceAndSaysSoOnce) {
  test::TempAppDir dir;
  Kiosk k(dir);
  const std::string line = "[inspector] PIN operator belum diatur";
  const auto first = k.start_log.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(k.start_log.find(line, first + 1), std::string::npos);
  testing::internal::CaptureStdout();
  k.app->inspector().request_inspector();
  EXPECT_EQ(testing::internal::GetCapturedStdout().find(line), std::string::npos);
  EXPECT_TRUE(k.app->edit_mode());
  EXPECT_EQ(k.app->inspector().pin_keypad(), nullptr);
}

TEST(OperatorPinGate, WrongPinsWaitLongerAndTheRightOneOpens) {
  test::TempAppDir dir;
  Kiosk k(dir, Record{{operator_pin::CONFIG_KEY, operator_pin::hash_pin("2468")}});
  EXPECT_EQ(k.start_log.find("PIN operator belum diatur"), std::string::npos);
  k.app->inspector().request_inspector();
  ASSERT_NE(k.app->inspector().pin_keypad(), nullptr);
  PinKeypad& pad = *k.app->inspector().pin_keypad();
  EXPECT_TRUE(pad.isVisible());
  EXPECT_FALSE(k.app->edit_mode());
  auto now = operator_pin::Attempts::Clock::now();
  pad.set_clock([&] { return now; });

  const auto enter = [&](const std::string& pin) {
    for (char d : pin) pad.press_digit(d);
    testing::internal::CaptureStdout();
    pad.submit();
    const bool done = QTest::qWaitFor([&] { return !pad.checking(); }, 10000);
    testing::internal::GetCapturedStdout();
    return done;
  };
  // Too short is no try at all.
  pad.press_digit('1');
  pad.submit();
  EXPECT_FALSE(pad.checking());

  pad.erase();
  ASSERT_TRUE(enter("1111"));
  ASSERT_TRUE(enter("1112"));
  EXPECT_TRUE(pad.accepts_entry());
  ASSERT_TRUE(enter("1113"));
  EXPECT_FALSE(k.app->edit_mode());
  EXPECT_FALSE(pad.accepts_entry());
  EXPECT_NE(pad.message().find("Coba lagi dalam 2 dtk"), std::string::npos) << pad.message();
  pad.press_digit('2');
  EXPECT_EQ(pad.entered(), "");   // refused while waiting

  // Closing and opening again does not reset the wait.
  pad.cancel();
  k.app->inspector().request_inspector();
  EXPECT_FALSE(pad.accepts_entry());
  now += std::chrono::seconds(2);
  EXPECT_TRUE(pad.accepts_entry());
  ASSERT_TRUE(enter("1114"));
  EXPECT_NE(pad.message().find("Coba lagi dalam 4 dtk"), std::string::npos) << pad.message();

  now += std::chrono::seconds(4);
  ASSERT_TRUE(enter("2468"));
  EXPECT_TRUE(k.app->edit_mode());
  EXPECT_FALSE(pad.isVisible());
  // The next wrong entry starts from the beginning again.
  EXPECT_EQ(operator_pin::backoff_after(1).count(), 0);
}


// The operator tool sets or clears the PIN in the file while the kiosk runs:
// the kiosk's own later saves keep the tool's word, and the gate follows it.
TEST(OperatorPinGate, APinSetOrClearedBesideTheRunningKioskStays) {
  test::TempAppDir dir;
  Kiosk k(dir);
  Record file = load_config();
  std::string error;
  ASSERT_TRUE(operator_pin::set_pin(file, "8642", error));
  ASSERT_TRUE(save_config(file));

  k.app->page_styles().persist();
  EXPECT_TRUE(operator_pin::verify_pin("8642", operator_pin::stored_hash(load_config())));
  k.app->inspector().request_inspector();
  ASSERT_NE(k.app->inspector().pin_keypad(), nullptr);
  EXPECT_TRUE(k.app->inspector().pin_keypad()->isVisible());
  EXPECT_FALSE(k.app->edit_mode());
  k.app->inspector().pin_keypad()->cancel();

  file = load_config();
  file.erase(operator_pin::CONFIG_KEY);
  ASSERT_TRUE(save_config(file));
  k.app->inspector().request_inspector();
  EXPECT_TRUE(k.app->edit_mode());
  k.app->inspector().close_inspector();
  EXPECT_FALSE(operator_pin::is_set(load_config()));
}

// A damaged config.json is kept byte for byte through a whole start (which
// saves the screens' configuration at once) and keeps the inspector locked:
// the PIN hash in it cannot be read, so no PIN-less edit mode opens.
TEST(OperatorPinGate, ADamagedConfigurationSurvivesAStartAndKeepsTheInspectorLocked) {
  for (const auto& d : test::damaged_configs()) {
    test::TempAppDir dir;
    test::plant(dir, d);
    {
      test::ActingAsAnotherUser unprivileged(d.unreadable);
      Kiosk k{Kiosk::AsFound{}};
      EXPECT_NE(k.start_log.find("tidak ditimpa"), std::string::npos) << d.name << k.start_log;
      testing::internal::CaptureStdout();
      k.app->inspector().request_inspector();
      QTest::keyClick(k.app->frame("TapToStartPage"), Qt::Key_F2);
      k.app->inspector().close_inspector();   // saves the screens' configuration again
      const std::string log = testing::internal::GetCapturedStdout();
      EXPECT_FALSE(k.app->edit_mode()) << d.name;
      EXPECT_EQ(k.app->inspector().sidebar(), nullptr) << d.name;
      EXPECT_NE(log.find("[inspector] config.json tidak terbaca — inspector terkunci"), std::string::npos) << log;
    }
    EXPECT_EQ(test::bytes_of(dir), d.bytes) << d.name;
  }
}

// By keyboard: a panel that is out takes no focus and no keys, and outside
// edit mode neither "Sembunyikan" nor the badge opens anything.
TEST(InspectorPanel, APanelOutOfSightTakesNoKeysAndTheBadgeNeedsEditMode) {
  test::TempAppDir dir;
  Kiosk k(dir, Record{{operator_pin::CONFIG_KEY, operator_pin::hash_pin("2468")}});
  k.app->inspector().toggle_inspector();   // as after the right PIN
  auto* pin_entry = k.app->inspector().panel_holder()->findChild<QWidget*>("operatorPin");
  ASSERT_NE(pin_entry, nullptr);
  pin_entry->setFocus();
  testing::internal::CaptureStdout();
  k.app->inspector().close_inspector();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(k.app->inspector().panel_holder()->isVisible());
  EXPECT_FALSE(k.app->inspector().panel_holder()->isEnabled());
  EXPECT_FALSE(k.app->inspector().panel_holder()->isAncestorOf(QApplication::focusWidget()));
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &k.app->window(), Qt::Key_Tab);
    ASSERT_FALSE(k.app->inspector().panel_holder()->isAncestorOf(QApplication::focusWidget())) << "Tab " << i;
  }

  // "Sembunyikan" and the badge outside edit mode: nothing shows, nothing opens.
  k.app->inspector().host().sembunyikan_panel(true);
  EXPECT_TRUE(k.app->inspector().edit_badge() == nullptr || !k.app->inspector().edit_badge()->isVisible());
  k.app->inspector().sembunyikan_panel(false);
  EXPECT_FALSE(k.app->edit_mode());
  EXPECT_FALSE(k.app->inspector().panel_holder()->isVisible());
  EXPECT_EQ(k.right_margin(), 0);

  // In edit mode the panel slides as before.
  k.app->inspector().toggle_inspector();
  EXPECT_TRUE(k.app->inspector().panel_holder()->isVisible());
  EXPECT_TRUE(k.app->inspector().panel_holder()->isEnabled());
  k.app->inspector().sembunyikan_panel(true);
  EXPECT_FALSE(k.app->inspector().panel_holder()->isVisible());
  EXPECT_TRUE(k.app->inspector().edit_badge()->isVisible());
  QTest::mouseClick(k.app->inspector().edit_badge(), Qt::LeftButton);
  EXPECT_TRUE(k.app->inspector().panel_holder()->isVisible());
}

// Changing or clearing the PIN from the panel asks for the PIN itself; wrong
// ones count with the keypad's, and the count and its wait survive a
// restart, kept beside the hash.
TEST(OperatorPinGate, ThePanelAsksTheCurrentPinAndWrongOnesSurviveARestart) {
  test::TempAppDir dir;
  auto k = std::make_unique<Kiosk>(dir, Record{{operator_pin::CONFIG_KEY, operator_pin::hash_pin("2468")}});
  InspectorHost& host = k->app->inspector().host();
  std::string error;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(host.set_operator_pin("", "", error));
  EXPECT_FALSE(host.set_operator_pin("", "1357", error));
  for (const char* wrong : {"1111", "1112", "1113"}) EXPECT_FALSE(host.set_operator_pin(wrong, "", error)) << wrong;
  EXPECT_NE(error.find("PIN sekarang salah"), std::string::npos) << error;
  // Waiting now: even the right PIN is not taken.
  EXPECT_FALSE(host.set_operator_pin("2468", "1357", error));
  EXPECT_NE(error.find("Coba lagi dalam"), std::string::npos) << error;
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(operator_pin::verify_pin("2468", operator_pin::stored_hash(load_config())));
  const Record kept = load_config()[operator_pin::ATTEMPTS_KEY];
  EXPECT_EQ(kept["failures"], 3);

  // A restart gives no fresh tries: the keypad still waits.
  k.reset();
  k = std::make_unique<Kiosk>(Kiosk::AsFound{});
  k->app->inspector().request_inspector();
  ASSERT_NE(k->app->inspector().pin_keypad(), nullptr);
  EXPECT_FALSE(k->app->inspector().pin_keypad()->accepts_entry());
  k->app->inspector().pin_keypad()->set_clock([] { return operator_pin::Attempts::Clock::now() + std::chrono::seconds(3); });
  EXPECT_TRUE(k->app->inspector().pin_keypad()->accepts_entry());
  k->app->inspector().pin_keypad()->cancel();

  // The right PIN, once the wait is over, changes it and starts a clean count.
  QTest::qWait(2100);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(k->app->inspector().host().set_operator_pin("2468", "1357", error)) << error;
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(operator_pin::verify_pin("1357", operator_pin::stored_hash(load_config())));
  EXPECT_FALSE(load_config().contains(operator_pin::ATTEMPTS_KEY));
}

}  // namespace
}  // namespace tavelune
