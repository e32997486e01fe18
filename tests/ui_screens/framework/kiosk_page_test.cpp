/*
 * Runs KioskPage inside a whole PhotoBoothApp and checks redraw debouncing, background pictures,
 * the hold gesture and the edit handles. PageKiosk writes config.json, then builds the app with a
 * factory that makes a CountingPage for every page asked of it; its overrides record redraws and
 * hold ticks for the tests to read. Each test creates its TempAppDir before its PageKiosk, as the
 * configuration goes to the directory named in TAVELUNE_APP_DIR. Timed behaviour is awaited by
 * running the Qt event loop with qWait or qWaitFor.
 */
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "app/photo_booth_app.hpp"
#include "support/temp_app_dir.hpp"
#include "ui_screens/toolkit/edit_handle.hpp"
#include "ui_screens/toolkit/glass_images.hpp"
#include "ui_screens/framework/kiosk_page.hpp"

namespace tavelune {
namespace {

class CountingPage : public KioskPage {
 public:
  using KioskPage::KioskPage;
  void redraw_ui() override { ++redraws; }
  void hold_redraw() override { seen_sisa.push_back(hold_sisa()); }
  int redraws = 0;
  std::vector<int> seen_sisa;
};

struct PageKiosk {
  std::unique_ptr<PhotoBoothApp> app;
  explicit PageKiosk(Record config = Record::object()) {
    Record c = {{"device_id", 1}, {"device_token", "t"}};
    c.update(config);
    // Must be on disk before the app is constructed below. TAVELUNE_APP_DIR has to be set, since a
    // path cannot be built from a null pointer.
    std::ofstream(std::filesystem::path(std::getenv("TAVELUNE_APP_DIR")) / "config.json") << c.dump();
    PhotoBoothApp::Options o;
    o.windowed = true;
    // Ten minutes puts the warm-up and the first heartbeat beyond the end of a test.
    o.timing.warmup_start_ms = 600000;
    o.timing.first_heartbeat_ms = 600000;
    o.page_factory = [](const std::string& page, QWidget* parent, KioskHost& a) -> KioskPage* {
      return new CountingPage(page, parent, a);
    };
    testing::internal::CaptureStdout();
    app = std::make_unique<PhotoBoothApp>(o);
    testing::internal::GetCapturedStdout();
  }
  // The cast holds because page_factory creates nothing but CountingPage.
  CountingPage& page(const char* name) { return *static_cast<CountingPage*>(app->frame(name)); }
};

TEST(KioskPageBase, ResizeDebounceRedrawsTheShownPageOnce) {
  test::TempAppDir dir;
  PageKiosk k;
  auto& shown = k.page("TapToStartPage");
  auto& hidden = k.page("PrintPage");
  // Building the app may already have drawn pages, so counting starts here.
  shown.redraws = hidden.redraws = 0;
  for (int i = 0; i < 3; ++i) {
    shown.saat_ukuran_berubah();
    hidden.saat_ukuran_berubah();
    QTest::qWait(20);
  }
  EXPECT_EQ(shown.redraws, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.resize_pending() && !hidden.resize_pending(); }, 5000));
  EXPECT_EQ(shown.redraws, 1);
  EXPECT_EQ(hidden.redraws, 0);
  EXPECT_TRUE(hidden.gambar_tertunda);
}

TEST(KioskPageBase, BackgroundCoverCropAndSignature) {
  test::TempAppDir dir;
  // 1920 x 1080 with a marker column at x = 71 / 0.7407 ≈ 96 (the crop's left edge).
  cv::Mat pic(1080, 1920, CV_8UC3, cv::Scalar(200, 200, 200));
  // Cover scaling takes the larger factor, 800 / 1080 = 0.7407. The width becomes 1422, which is
  // 142 too wide, so 71 scaled pixels or 96 source pixels go on each side: exactly this red band
  // on the left.
  pic.colRange(0, 96).setTo(cv::Scalar(0, 0, 255));
  cv::imwrite(dir.file("bg.png").string(), pic);
  PageKiosk k;
  auto& page = k.page("ConnectPage");
  k.app->settings().show_background(dir.file("bg.png").string());
  cv::Mat a = page.background_pil(1280, 800);
  ASSERT_EQ(a.size(), cv::Size(1280, 800));
  EXPECT_EQ(a.data, page.background_pil(1280, 800).data);   // the same image while nothing changes
  EXPECT_EQ(a.at<cv::Vec3b>(400, 5), cv::Vec3b(200, 200, 200));   // the red band lies left of the crop
  EXPECT_EQ(a.at<cv::Vec3b>(400, 1279), cv::Vec3b(200, 200, 200));
  EXPECT_NE(page.tanda_latar(1280, 800).find("bg.png|"), std::string::npos);

  k.app->settings().show_background(dir.file("missing.png").string());
  testing::internal::CaptureStdout();
  cv::Mat plain = page.background_pil(1280, 800);
  page.apply_global_settings();
  const std::string out = testing::internal::GetCapturedStdout();
  // Without a usable picture: the decorative background in the page accent.
  EXPECT_EQ(cv::norm(plain, glass::compose_background(1280, 800, theme::ACCENT), cv::NORM_INF), 0);
  EXPECT_NE(out.find("[latar] gagal memuat " + dir.file("missing.png").string()), std::string::npos);
  // The setting keeps the same path, so the picture can only come back if apply_global_settings()
  // tries a failed file again.
  cv::imwrite(dir.file("missing.png").string(), pic);
  page.apply_global_settings();
  EXPECT_EQ(page.background_pil(1280, 800).at<cv::Vec3b>(400, 5)[0], a.at<cv::Vec3b>(400, 5)[0]);
  k.app->settings().show_background(std::nullopt);
  EXPECT_EQ(page.tanda_latar(10, 20), "gradasi:#c62828|0|0|10|20");
}

TEST(KioskPageBase, HoldGesture) {
  struct Case {
    Record value;
    double seconds;
  };
  // 0.5 is raised to 1.0, text that is no number gives 5.0 like a missing key, and 2 is kept.
  for (const auto& tc : {Case{0.5, 1.0}, Case{"abc", 5.0}, Case{Record(), 5.0}, Case{2, 2.0}}) {
    test::TempAppDir dir;
    PageKiosk k(tc.value.is_null() ? Record::object() : Record{{"inspector_hold_seconds", tc.value}});
    EXPECT_DOUBLE_EQ(k.page("TapToStartPage").hold_seconds(), tc.seconds) << tc.value.dump();
  }
  test::TempAppDir dir;
  PageKiosk k(Record{{"inspector_hold_seconds", 1}});
  auto& page = k.page("TapToStartPage");
  page.hold_mulai();
  QTest::qWait(300);
  page.hold_batal();   // released early: no inspector
  EXPECT_EQ(k.app->inspector().requests(), 0);
  EXPECT_FALSE(page.is_holding_settings);
  // Drops what the cancelled hold recorded, so front() is the first tick of the full hold.
  page.seen_sisa.clear();
  testing::internal::CaptureStdout();
  page.hold_mulai();
  EXPECT_TRUE(QTest::qWaitFor([&] { return k.app->inspector().requests() == 1; }, 3000));
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(page.seen_sisa.empty());
  EXPECT_EQ(page.seen_sisa.front(), 1);
  for (int s : page.seen_sisa) EXPECT_GE(s, 1);
  EXPECT_FALSE(page.is_holding_settings);
}

}  // namespace
}  // namespace tavelune

namespace tavelune {
namespace {

TEST(KioskPageBase, EditHandlesFollowTheElements) {
  test::TempAppDir dir;
  PageKiosk k;
  auto& page = k.page("TapToStartPage");
  page.resize(800, 600);
  page.register_editable({"button", "Tombol", nullptr, {}, true, true, true});
  // This element gets its place from a callback, the button from box(). Both move handles sit 26
  // pixels higher: 200 gives 174 and 30 gives 4.
  page.register_editable({"title", "Judul", nullptr, [] { return std::pair{40.0, 30.0}; }, false, true, false});
  page.box("button", 100, 200, 300, 100);
  page.begin_edit();
  auto handles = page.findChildren<EditHandle*>();
  ASSERT_EQ(handles.size(), 1u + 8u + 1u + 1u);
  auto by_text = [&](const QString& prefix) -> EditHandle* {
    for (auto* h : handles)
      if (h->text().startsWith(prefix)) return h;
    return nullptr;
  };
  EditHandle* move = by_text(QString::fromUtf8("\u2725 Tombol"));
  ASSERT_TRUE(move);
  EXPECT_EQ(move->pos(), QPoint(100, 174));
  EXPECT_EQ(by_text(QString::fromUtf8("\u2725 Judul"))->pos(), QPoint(40, 4));
  // Dragging the move handle moves the element; the handles follow the new box.
  move->on_drag(10, 5);
  // The same box again, as a redraw would pass it, must not undo the drag: 100 + 10 = 110 and 200
  // + 5 - 26 = 179.
  page.box("button", 100, 200, 300, 100);
  page.refresh_handles_now();
  EXPECT_EQ(move->pos(), QPoint(110, 179));
  page.set_visible("button", false);
  EXPECT_FALSE(move->isVisible());
  page.end_edit();
  // The handles are gone as soon as end_edit() returns, with no event loop run in between, so
  // `move` must not be used after it.
  EXPECT_TRUE(page.findChildren<EditHandle*>().empty());
}

}  // namespace
}  // namespace tavelune
