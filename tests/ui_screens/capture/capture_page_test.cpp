/*
 * Drives the capture screen through its flow object and compares the flow's state, the session's
 * record and clock, and the texts on the canvas. A test builds the screen with show(), steers the
 * shared test camera, calls the flow and lets the Qt event loop turn until the flow reports what
 * it waits for. Order matters: the preview has to be live before the shutter works, and a capture
 * has to end before another press counts. Photos of a paid session land in the session keeper; in
 * edit mode they stay in the flow.
 */
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "app/photo_booth_app.hpp"
#include "support/canvas_texts.hpp"
#include "support/page_config_change.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "support/test_camera.hpp"
#include "support/text_layout_check.hpp"
#include "ui_screens/capture/capture_page.hpp"
#include "ui_screens/toolkit/edit_handle.hpp"

namespace tavelune {
namespace {

// A paid kolase session on the capture screen with a camera the test steers.
class Capture : public ::testing::Test {
 protected:
  // The callback swaps in the test camera, sets a paid session and applies the page settings. The
  // returned page lives with the current app_, so the reference must not be used after
  // app_.reset() or a further show().
  CapturePage& show(const Record& page_config = Record::object(), const Record& session_extra = Record::object(),
                    bool edit = false, int width = 1280) {
    CapturePage& p = test::show_paired_screen<CapturePage>(dir_, app_, "CapturePage", width, edit, [&](PhotoBoothApp& a) {
      a.replace_camera(test::TestCamera::handler(cam_));
      a.session_keeper().set_record(Record{{"code", "S-1"}, {"paid", true}, {"layout", "Kolase & Strip"}, {"layout_key", "kolase"}});
      // Extra keys are written one by one over the base record: a test can add frame_shots = 8
      // without losing the paid flag, and a key present in both takes the extra value.
      for (auto it = session_extra.begin(); it != session_extra.end(); ++it) a.session_keeper().update_record([&](Record& s) { s[it.key()] = it.value(); });
      test::change_page_config(a.settings(), "CapturePage", page_config);
    });
    return p;
  }
  // A failed ASSERT in a void helper leaves the helper, not the test body, so the lines after the
  // call still run.
  void wait_live(CapturePage& p) { ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().live(); }, 5000)); }
  // Presses the shutter and waits for the photo (or the failed capture).
  void shoot(CapturePage& p) {
    // Needs a live preview, an idle flow and a photo still to take. A capture that fails ends the
    // wait as well; the count then gives it away, because it has to be exactly one higher than
    // before the press.
    const int before = p.flow().taken();
    p.flow().take_photo();
    ASSERT_TRUE(p.flow().busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 15000));
    EXPECT_EQ(p.flow().taken(), before + 1);
  }
  bool shows(CapturePage& p, const std::string& text) { return test::canvas_shows(p.canvas(), text); }

  // Shared with the handler given to the app, so setting opens or delivers in the middle of a test
  // changes what the running screen gets.
  std::shared_ptr<test::TestCamera> cam_ = std::make_shared<test::TestCamera>();
  test::TempAppDir dir_;
  // Declared last and therefore destroyed first, before the folder and the camera it works with.
  std::unique_ptr<PhotoBoothApp> app_;
};

// The control bar's buttons stay whole on the screen and clear of the
// shutter's ring, down to a standing screen as narrow as the camera card's
// smallest width, and across the wide one; their labels stay on them.
TEST_F(Capture, ControlBarButtonsFitBesideTheShutter) {
  for (int width : {1280, 800, 480, 360}) {
    SCOPED_TRACE(width);
    CapturePage& p = show(Record::object(), Record::object(), false, width);
    const QRectF page(0, 0, p.width(), p.height());
    const QRectF ring = p.canvas().bbox("shutter_ring");
    const QRectF retake = p.canvas().bbox("side_retake"), next = p.canvas().bbox("side_next");
    for (const QRectF& button : {retake, next}) {
      EXPECT_TRUE(page.contains(button)) << button.x() << "," << button.y() << " " << button.width() << "x" << button.height();
      // Both are bounding rectangles, so a button that touches just the corner of the square
      // around the ring already fails.
      EXPECT_FALSE(button.intersects(ring));
      EXPECT_GE(button.width(), 44);
    }
    std::string faults;
    for (const auto& f : test::text_layout_faults(p.canvas(), page.size())) faults += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults;
  }
}

TEST_F(Capture, SettingsDefaultsAndLimits) {
  struct Case {
    Record config;
    int countdown, timer, retake_limit, retake_seconds;
    std::string sound;
  };
  // Numbers written as text count ("7" gives 7). Values that cannot be read fall back to the
  // default ("x" gives 3, null gives 30), while readable ones outside the range go to its nearest
  // end: countdown 0 becomes 1 and 99 becomes 10, retake_limit -1 becomes 0 and 50 becomes 20,
  // retake_seconds 1 becomes 5 and 9999 becomes 600.
  const std::vector<Case> cases{
      {Record::object(), 3, 60, 3, 30, "beep"},
      {{{"countdown", "7"}, {"timer", 45}, {"retake_limit", 5}, {"retake_seconds", 20}, {"sound", "tick"}}, 7, 45, 5, 20, "tick"},
      {{{"countdown", "x"}, {"timer", "lama"}, {"retake_limit", "?"}, {"retake_seconds", nullptr}, {"sound", "keras"}}, 3, 60, 3, 30, "beep"},
      {{{"countdown", 0}, {"retake_limit", -1}, {"retake_seconds", 1}}, 1, 60, 0, 5, "beep"},
      {{{"countdown", 99}, {"retake_limit", 50}, {"retake_seconds", 9999}}, 10, 60, 20, 600, "beep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config.dump());
    CapturePage& p = show(c.config);
    EXPECT_EQ(p.flow().countdown_from(), c.countdown);
    EXPECT_EQ(p.flow().timer_seconds(), c.timer);
    EXPECT_EQ(p.flow().retake_limit(), c.retake_limit);
    EXPECT_EQ(p.flow().retake_seconds(), c.retake_seconds);
    EXPECT_EQ(p.flow().sound_choice(), c.sound);
    // Showing the page starts the session clock from this setting, so a timer of 45 leaves 45
    // seconds.
    EXPECT_EQ(app_->session_keeper().time_left(), c.timer);
    app_.reset();
  }
}

TEST_F(Capture, ShutterIgnoredWhileBusyAndAfterTheLastPhoto) {
  CapturePage& p = show({{"countdown", 1}});
  wait_live(p);
  p.flow().take_photo();
  ASSERT_TRUE(p.flow().busy());
  p.flow().take_photo();   // while the countdown runs
  p.flow().start_auto();
  EXPECT_FALSE(p.flow().automatic());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 5000));
  // Exactly one photo: the press made during the countdown was dropped, not kept for later.
  EXPECT_EQ(p.flow().taken(), 1);
  shoot(p);
  shoot(p);
  // The third photo schedules the move to the next screen. No wait follows, so the page is still
  // there for the late press and for the texts below.
  EXPECT_TRUE(p.flow().finish_pending());
  p.flow().take_photo();   // all photos are in
  EXPECT_FALSE(p.flow().busy());
  EXPECT_EQ(p.flow().taken(), 3);
  EXPECT_TRUE(shows(p, "Foto 3 / 3"));
  EXPECT_TRUE(shows(p, "Lanjut \u2794"));
  EXPECT_FALSE(shows(p, "Otomatis \u25B6"));
}

// A second press during a three-second countdown neither restarts it nor
// takes a second photo.
TEST_F(Capture, ShutterPressedAgainMidCountdownChangesNothing) {
  CapturePage& p = show({{"countdown", 3}});
  wait_live(p);
  p.flow().take_photo();
  // Waiting for the 2 makes a restart visible, since a fresh countdown would show 3 again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().countdown_shown() == 2; }, 3000));
  p.flow().take_photo();
  EXPECT_EQ(p.flow().countdown_shown(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 5000));
  // Idle comes with the first photo; the extra time lets a wrongly queued second capture show
  // itself.
  QTest::qWait(300);
  EXPECT_EQ(p.flow().taken(), 1);
}

TEST_F(Capture, AutomaticModeTakesTheRestApartEachWithItsCountdown) {
  CapturePage& p = show({{"countdown", 1}});
  wait_live(p);
  QElapsedTimer clock;
  clock.start();
  p.flow().start_auto();
  std::vector<qint64> captured;
  int countdowns = 0;
  bool counting = false;
  // The condition doubles as a sampler on each poll. A countdown is counted when the shown number
  // goes from zero to positive, so one that stays visible over many polls counts once, and a photo
  // is stamped when the taken count passes the number of stamps.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (p.flow().countdown_shown() > 0 && !counting) ++countdowns;
    counting = p.flow().countdown_shown() > 0;
    if (p.flow().taken() > static_cast<int>(captured.size())) captured.push_back(clock.elapsed());
    return p.flow().taken() == 3;
  }, 15000));
  EXPECT_EQ(countdowns, 3);
  ASSERT_EQ(captured.size(), 3u);
  // The gap and then a one-second countdown (2.4 s) between photos; the times
  // are when this loop saw them, so only the gap itself is a safe lower bound.
  for (std::size_t i = 1; i < captured.size(); ++i)
    EXPECT_GE(captured[i] - captured[i - 1], CaptureFlow::AUTO_CAPTURE_GAP_MS);
  EXPECT_FALSE(p.flow().automatic());
  // The test calls no finish here: after the last automatic photo the flow leaves for the editor
  // by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name() == "EditorPage"; }, 4000));
  EXPECT_EQ(app_->session_keeper().photos().size(), 3u);
}

TEST_F(Capture, RetakeWithinTheFinishDelayStaysForAReplacement) {
  CapturePage& p = show({{"countdown", 1}});
  wait_live(p);
  for (int i = 0; i < 3; ++i) shoot(p);
  ASSERT_TRUE(p.flow().finish_pending());
  // A retake drops the last photo (3 to 2), cancels the scheduled finish, adds one to the
  // session's retakes and sets the clock to the default 30 retake seconds. One of three retakes is
  // used, hence "sisa 2".
  p.flow().retake();
  EXPECT_FALSE(p.flow().finish_pending());
  EXPECT_EQ(p.flow().taken(), 2);
  EXPECT_EQ(app_->session_keeper().record()["retakes"], 1);
  EXPECT_TRUE(p.flow().retake_pending());
  EXPECT_EQ(app_->session_keeper().time_left(), 30);
  EXPECT_TRUE(shows(p, "Ulangi (sisa 2)"));
  EXPECT_TRUE(shows(p, "Otomatis \u25B6"));
  // Waiting past the full delay shows that the finish was cancelled and not merely postponed.
  QTest::qWait(CaptureFlow::FINISH_DELAY_MS + 300);
  EXPECT_EQ(app_->current_frame_name(), "CapturePage");
  // Taken just before the replacement: a clock restarted at 30 or 60 would be above the few
  // seconds that have run off.
  const int before = app_->session_keeper().time_left();
  shoot(p);
  EXPECT_FALSE(p.flow().retake_pending());
  EXPECT_LE(app_->session_keeper().time_left(), before);   // not restarted after the last photo
}

TEST_F(Capture, RetakeLimitCountsOverTheWholeSession) {
  {
    // The inner block tears its app down, so the second half starts with a new session and the
    // default limit of three. With a limit of 0 the retake is refused and the photo stays.
    CapturePage& p = show({{"countdown", 1}, {"retake_limit", 0}});
    wait_live(p);
    shoot(p);
    EXPECT_TRUE(shows(p, "Ulangi (sisa 0)"));
    p.flow().retake();
    EXPECT_EQ(p.flow().taken(), 1);
    app_.reset();
  }
  CapturePage& p = show({{"countdown", 1}});
  wait_live(p);
  shoot(p);
  p.flow().retake();
  EXPECT_EQ(p.flow().retakes_left(), 2);
  // Leaving the page and coming back must not refill the allowance: 3 − 1 = 2 before and after.
  app_->show_frame("FramesPage");
  app_->show_frame("CapturePage");
  EXPECT_EQ(p.flow().retakes_left(), 2);
  EXPECT_TRUE(shows(p, "Ulangi (sisa 2)"));
}

// A customer who paid is never sent away by a camera that does not work: the
// screen keeps waiting for it and says so.
TEST_F(Capture, CameraThatNeverDeliversKeepsThePaidSessionWaiting) {
  // Set before show(), so that the camera already fails when the page first asks for it.
  cam_->opens = false;
  CapturePage& p = show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().status().title == "Kamera tidak tersedia"; }, 5000));
  p.flow().take_photo();
  EXPECT_EQ(p.flow().status().sub, "Tunggu pratinjau muncul sebelum memotret.");
  EXPECT_FALSE(p.flow().busy());
  // Expiry is called by hand to save the test a minute. The first one grants another full 60
  // seconds with a waiting text, the second keeps the paid session as well and switches to the
  // lasting message.
  p.on_timer_expired();
  EXPECT_EQ(p.flow().status().sub, "Menunggu pratinjau kamera\u2026");
  EXPECT_TRUE(app_->session_keeper().record().is_object());
  EXPECT_EQ(app_->session_keeper().time_left(), 60);
  p.on_timer_expired();
  ASSERT_TRUE(app_->session_keeper().record().is_object());
  EXPECT_EQ(app_->current_frame_name(), "CapturePage");
  EXPECT_EQ(p.flow().status().sub, CaptureFlow::PAID_WAIT_TEXT);
  EXPECT_EQ(app_->session_keeper().time_left(), 60);
  // The customer keeps reading it while the camera stays away: neither the
  // preview ticks, nor the shutter, nor the timer's seconds replace it.
  QTest::qWait(10 * CaptureFlow::PREVIEW_MS);
  p.flow().take_photo();
  p.on_timer_tick(59);
  EXPECT_EQ(p.flow().status().sub, CaptureFlow::PAID_WAIT_TEXT);
  EXPECT_TRUE(p.flow().status().shown);
  EXPECT_TRUE(shows(p, CaptureFlow::PAID_WAIT_TEXT));
  EXPECT_EQ(p.flow().auto_text(), CaptureFlow::WAITING_TEXT);
  // The camera comes back: the wait ends and the shutter works again.
  cam_->opens = true;
  // Nothing here asks for the camera again; the flow has to find it by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().live(); }, 8000));
  EXPECT_FALSE(p.flow().waiting_for_camera());
  EXPECT_FALSE(p.flow().status().shown);
}

TEST_F(Capture, CameraLostMidCountdownKeepsThePhotosAndRestartsTheTimer) {
  CapturePage& p = show({{"countdown", 1}});
  wait_live(p);
  shoot(p);
  // The first photo needs a short countdown, the automatic one a longer one, so that the camera is
  // lost well before the capture is due.
  test::change_page_config(app_->settings(), "CapturePage", {{"countdown", 3}});
  p.flow().start_auto();
  ASSERT_TRUE(p.flow().busy());
  cam_->delivers = false;   // the cable comes out
  // A low value makes the restart visible: the failed capture has to bring the clock back to 60.
  app_->session_keeper().set_time_left(5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 6000));
  EXPECT_EQ(p.flow().taken(), 1);
  EXPECT_FALSE(p.flow().automatic());
  // The failed capture's request, or already the next preview tick's news of the camera.
  const std::string sub = p.flow().status().sub;
  EXPECT_TRUE(sub == "Foto tidak terekam \u2014 coba tekan rana lagi." ||
              sub == "Kamera terputus saat digunakan.\nPeriksa sambungan webcam.") << sub;
  EXPECT_EQ(app_->session_keeper().time_left(), 60);
  EXPECT_EQ(app_->session_keeper().photos().size(), 1u);
  // The camera stays away: the photo already taken is printed, not dropped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().live(); }, 5000));
  // The first expiry still waits for the camera. The second moves on to the editor because one
  // photo exists; without a photo the page would go on waiting.
  p.on_timer_expired();
  EXPECT_EQ(app_->current_frame_name(), "CapturePage");
  p.on_timer_expired();
  ASSERT_TRUE(app_->session_keeper().record().is_object());
  EXPECT_EQ(app_->current_frame_name(), "EditorPage");
  EXPECT_EQ(app_->session_keeper().photos().size(), 1u);
}

TEST_F(Capture, TheNextCustomerNeverSeesTheLastPhotosInTheFrame) {
  CapturePage& p = show({{"countdown", 1}});
  wait_live(p);
  shoot(p);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().frame_preview().empty(); }, 5000));
  // Hide, empty the session and show again stands for a change of customer. The check comes
  // without a wait, so the old picture may not linger until a new one is composed.
  p.flow().on_hide();
  app_->session_keeper().set_photos({});
  p.flow().on_show();
  EXPECT_TRUE(p.flow().frame_preview().empty());
}

TEST_F(Capture, EightPhotosEightDotsAndTheCounterNeverPassesTheNeed) {
  CapturePage& p = show({{"countdown", 1}}, {{"frame_shots", 8}});
  EXPECT_EQ(p.flow().shots_needed(), 8);
  EXPECT_EQ(p.canvas().find_withtag("dots").size(), 8u);
  EXPECT_TRUE(shows(p, "Foto 0 / 8"));
  EXPECT_TRUE(shows(p, "Berikutnya: foto 1"));
  // The counter is capped at the need: nine photos of eight read 8 / 8. The nine matrices share
  // one pixel buffer, which is enough as their contents are not compared.
  app_->session_keeper().set_photos(std::vector<cv::Mat>(9, cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));   // more than needed somehow
  p.redraw_ui();
  EXPECT_TRUE(shows(p, "Foto 8 / 8"));
  EXPECT_TRUE(shows(p, "Semua foto lengkap \u2714"));
}

TEST_F(Capture, EditModeKeepsPhotosOnTheScreenAndStays) {
  CapturePage& p = show({{"countdown", 1}}, Record::object(), true);
  p.begin_edit();
  int moves = 0;
  // Adds one for each handle that is visible and carries the move sign; other handles and hidden
  // ones add nothing.
  for (auto* h : p.findChildren<EditHandle*>()) moves += h->isVisible() && h->text().startsWith(QString::fromUtf8("\u2725"));
  EXPECT_EQ(moves, 4);   // header, camera card, result panel, control bar
  p.end_edit();
  wait_live(p);
  for (int i = 0; i < 3; ++i) shoot(p);
  // In edit mode the photos stay in the flow, no finish is scheduled, a finish called by hand
  // stays on the page, and the session clock remains at 0.
  EXPECT_TRUE(app_->session_keeper().photos().empty());
  EXPECT_EQ(p.flow().photos().size(), 3u);
  EXPECT_FALSE(p.flow().finish_pending());
  p.flow().finish();
  EXPECT_EQ(app_->current_frame_name(), "CapturePage");
  EXPECT_EQ(app_->session_keeper().time_left(), 0);
}

TEST_F(Capture, FramePreviewShowsPlaceholdersAndTheGlyphWhenItFails) {
  CapturePage& p = show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().frame_preview().empty(); }, 5000));
  EXPECT_FALSE(p.flow().frame_preview_failed());
  EXPECT_EQ(p.canvas().find_withtag("fp_glyph").size(), 1u);
  // A text that is no colour makes the composition fail. Output is captured before composing
  // starts, and the failure flag is waited for because the result arrives later.
  app_->session_keeper().update_record([&](Record& s) { s["frame_color"] = "bukan warna"; });
  testing::internal::CaptureStdout();
  p.flow().compose_frame_preview();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().frame_preview_failed(); }, 5000));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[capture] pratinjau frame gagal: "), std::string::npos) << log;
}

}  // namespace
}  // namespace tavelune
