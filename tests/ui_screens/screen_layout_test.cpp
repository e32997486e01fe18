#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <opencv2/core.hpp>

#include "app/bundled_fonts.hpp"
#include "app/photo_booth_app.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "support/text_layout_check.hpp"
#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/edit_handle.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/payment/payment_page.hpp"
#include "ui_screens/editor/editor_page.hpp"
#include "ui_screens/print/print_page.hpp"
#include "ui_screens/capture/capture_page.hpp"
#include "support/test_camera.hpp"

namespace tavelune {
namespace {

// Every common kiosk display, landscape and standing, and the windows the
// screens get on large ones at the display scale (1920 × 1080 and 1080 × 1920
// at 1.5).
struct Display {
  int width, height;
};
constexpr Display DISPLAYS[] = {{1280, 800}, {1920, 1080}, {1024, 600}, {800, 600}, {1366, 768},
                                {1080, 1920}, {1280, 720}, {720, 1280}};

// Content a busy day brings: a long device name and place, an event and bundles.
void busy_day(PhotoBoothApp& a) {
  a.device_link().set_device_info(Record{{"name", "Booth Atrium Timur"}, {"location", "Mal Kota Kasablanka Lantai 3"}});
  a.content_store().put_content("event", Record{{"nama", "Pesta Akhir Tahun"}, {"lokasi", "Atrium"}});
  a.content_store().put_content("bundles", Record::array({Record{{"id", 5}, {"nama", "Hemat Berdua"}, {"layout", "kolase"}, {"harga", 30000}, {"copies", 2}, {"frame_id", 11}},
                                        Record{{"id", 6}, {"nama", "Keluarga Besar"}, {"layout", "flipbook"}, {"harga", 55000}, {"copies", 4}}}));
  a.session_keeper().set_record(Record{{"code", "S-1"}, {"layout", "Kolase & Strip"}, {"layout_key", "kolase"}, {"harga", 20000}, {"qty", 1}});
}

// Every view a customer meets on the built screens, in its busiest form.
struct View {
  const char* name;
  const char* page;
  std::function<void(KioskPage&)> prepare;
  bool paid = false;   // screens past the payment need a paid session
  std::function<void(PhotoBoothApp&)> setup = {};   // before the screen is shown
};
// Four photos of a session, in the colours of a real room.
void four_photos(PhotoBoothApp& a) {
  std::vector<cv::Mat> taken;
  for (int i = 0; i < 4; ++i) taken.emplace_back(720, 1280, CV_8UC3, cv::Scalar(60 + 40 * i, 140, 200 - 30 * i));
  a.session_keeper().set_photos(std::move(taken));
}
// Server filters in five categories, names up to the longest drawn whole.
void many_filters(PhotoBoothApp& a) {
  four_photos(a);
  Record list = Record::array();
  const char* kategori[] = {"", "beauty", "vintage", "cinematic", "pesta malam"};
  for (int i = 0; i < 22; ++i)
    list.push_back(Record{{"nama", i % 4 == 1 ? "Senja Keemasan Pantai Barat" : "Film Hangat " + std::to_string(i)},
                          {"preset", "film"}, {"kategori", kategori[i % 5]}});
  a.content_store().put_content("filters", list);
}
// A finished strip with its download link, three sheets bought, one printed.
void finished(PhotoBoothApp& a) {
  four_photos(a);
  a.content_store().drop_content("filters");
  a.session_keeper().set_composed(cv::Mat(1800, 600, CV_8UC3, cv::Scalar(240, 240, 240)));
  a.session_keeper().update_record([&](Record& s) { s["download_url"] = "http://127.0.0.1:9/d/S-1"; });
  a.session_keeper().update_record([&](Record& s) { s["qty"] = 12; });
  a.session_keeper().update_record([&](Record& s) { s["printed"] = 1; });
  a.session_keeper().update_record([&](Record& s) { s["payment_method"] = "qris"; });
  a.session_keeper().update_record([&](Record& s) { s["filter"] = "Senja Keemasan Pantai Barat"; });
  a.session_keeper().update_record([&](Record& s) { s["queue_number"] = 128; });
}
void review(KioskPage& page, PaymentPage::View view, const Record& payment, const std::string& voucher = "",
            const std::string& paid = "") {
  dynamic_cast<PaymentPage&>(page).show_for_review(view, payment, voucher, paid);
}
const View VIEWS[] = {
    {"ConnectPage", "ConnectPage", {}},
    {"TapToStartPage", "TapToStartPage", {}},
    {"SelectLayoutPage", "SelectLayoutPage", {}},
    {"PaymentPage methods", "PaymentPage", {}},
    {"PaymentPage QRIS failed with a discount", "PaymentPage",
     [](KioskPage& p) {
       review(p, PaymentPage::View::QRISView, Record{{"status", "expired"}, {"amount", 15000}, {"discount", 10000}});
     }},
    {"PaymentPage QRIS pending", "PaymentPage",
     [](KioskPage& p) { review(p, PaymentPage::View::QRISView, Record{{"payment_id", 3}, {"status", "pending"}, {"amount", 20000}}); }},
    {"PaymentPage voucher", "PaymentPage", [](KioskPage& p) { review(p, PaymentPage::View::VoucherView, Record(), "PROMO20K"); }},
    {"PaymentPage paid", "PaymentPage",
     [](KioskPage& p) {
       review(p, PaymentPage::View::LunasView, Record{{"status", "paid"}}, "", "Promo Akhir Tahun  \u00B7  hemat Rp 20.000");
     }},
    {"FramesPage", "FramesPage", {}, true},
    {"CapturePage", "CapturePage", {}, true},
    {"EditorPage built-in filters", "EditorPage", {}, true, four_photos},
    {"EditorPage server filters in categories", "EditorPage", {}, true, many_filters},
    {"EditorPage confirm without photos", "EditorPage",
     [](KioskPage& p) { dynamic_cast<EditorPage&>(p).confirm(); }, true,
     [](PhotoBoothApp& a) { a.session_keeper().set_photos({}); }},
    {"PrintPage without a strip", "PrintPage", {}, true},
    {"PrintPage failed print", "PrintPage",
     [](KioskPage& p) {
       auto& print = dynamic_cast<PrintPage&>(p);
       print.do_print();   // nothing composed: the controller refuses, with its reason
       QTest::qWaitFor([&] { return !print.flow().printing(); }, 5000);
     },
     true, [](PhotoBoothApp& a) { a.session_keeper().update_record([](Record& s) { s["qty"] = 2; }); }},
    {"PrintPage finished strip", "PrintPage", {}, true, finished},
    {"PrintPage all sheets printed", "PrintPage", {}, true,
     [](PhotoBoothApp& a) {
       finished(a);
       a.session_keeper().update_record([&](Record& s) { s["printed"] = 12; });
     }},
};

// A paired, offline kiosk in edit mode, shown at the display's size.
std::unique_ptr<PhotoBoothApp> edit_mode_kiosk(test::TempAppDir& dir, Display d) {
  dir.write("config.json", test::offline_paired_config().dump());
  auto app = test::make_test_app();
  app->set_edit_mode(true);
  app->window().resize(d.width, d.height);
  app->window().show();
  return app;
}

std::string listing(const std::vector<std::string>& faults) {
  std::string out;
  for (const auto& f : faults) out += "\n  " + f;
  return out;
}

TEST(ScreenLayout, NoTextCollidesOrLeavesItsPanelOnAnyDisplay) {
  register_bundled_fonts();   // the designed face when setup could fetch it, as the kiosk runs
  for (const Display d : DISPLAYS) {
    test::TempAppDir dir;
    dir.write("config.json", test::offline_paired_config().dump());
    auto app = test::make_test_app();
    app->window().resize(d.width, d.height);
    app->window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    busy_day(*app);
    for (const View& v : VIEWS) {
      if (v.paid) app->session_keeper().update_record([&](Record& s) { s["paid"] = true; });
      if (v.setup) v.setup(*app);
      app->show_frame(v.page);
      ASSERT_EQ(app->current_frame_name(), v.page);
      auto* screen = dynamic_cast<KioskPage*>(app->frame(v.page));
      ASSERT_NE(screen, nullptr) << v.page;
      QTest::qWait(120);   // the debounced drawing at the new size settles
      screen->redraw_ui();
      if (v.prepare) v.prepare(*screen);
      auto* canvas = screen->findChild<Canvas*>();
      ASSERT_NE(canvas, nullptr) << v.page;
      const auto faults = test::text_layout_faults(*canvas, QSizeF(d.width, d.height));
      EXPECT_TRUE(faults.empty()) << v.name << " at " << d.width << "x" << d.height << listing(faults);
    }
  }
}

// In edit mode the labelled handles (move, rotate) stand beside what they
// edit, never on a text of the screen nor touching it (a tag that ends on a
// heading's capitals reads as lying on it), on a wide display, a small one,
// the screen left beside the inspector and a standing one.
TEST(ScreenLayout, EditHandlesLeaveTheTextsVisible) {
  register_bundled_fonts();
  constexpr double CLEAR = 3;   // the least free space between a tag and a text
  for (const Display d : {Display{1280, 800}, Display{1024, 600}, Display{896, 800}, Display{720, 1280}}) {
    test::TempAppDir dir;
    auto app = edit_mode_kiosk(dir, d);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    busy_day(*app);
    for (const char* page : {"TapToStartPage", "SelectLayoutPage", "PaymentPage", "EditorPage", "PrintPage"}) {
      SCOPED_TRACE(std::string(page) + " at " + std::to_string(d.width) + "x" + std::to_string(d.height));
      app->show_frame(page);
      auto* screen = dynamic_cast<KioskPage*>(app->frame(page));
      ASSERT_NE(screen, nullptr);
      screen->begin_edit();
      QTest::qWait(120);
      screen->redraw_ui();
      auto* canvas = screen->findChild<Canvas*>();
      ASSERT_NE(canvas, nullptr);
      for (auto* handle : screen->findChildren<EditHandle*>()) {
        if (!handle->isVisible() || handle->text().isEmpty()) continue;   // resize dots carry no label
        const QRectF tag = QRectF(handle->geometry()).adjusted(-CLEAR, -CLEAR, CLEAR, CLEAR);
        for (int id : canvas->find_withtag("all")) {
          if (!canvas->is_text(id)) continue;
          const QRectF ink = canvas->ink_box(id);
          EXPECT_FALSE(!ink.isEmpty() && tag.intersects(ink))
              << "'" << handle->text().toStdString() << "' at " << handle->x() << "," << handle->y() << " hides '"
              << canvas->text_of(id) << "' at " << ink.x() << "," << ink.y();
        }
      }
      screen->end_edit();
    }
  }
}

// The name tags of edit mode stay whole inside the window and apart from each
// other, also on the busiest screens of a small display, where the elements
// reach the top bar and each other's edges.
TEST(ScreenLayout, EditTagsStayInsideTheWindowAndApart) {
  register_bundled_fonts();
  for (const Display d : {Display{1280, 800}, Display{1024, 600}}) {
    test::TempAppDir dir;
    auto app = edit_mode_kiosk(dir, d);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    busy_day(*app);
    app->session_keeper().update_record([](Record& s) { s["paid"] = true; });
    const QRect window = app->window().rect();
    std::size_t shown = 0;
    for (const char* page : {"ConnectPage", "TapToStartPage", "SelectLayoutPage", "PaymentPage", "FramesPage",
                             "CapturePage", "EditorPage", "PrintPage"}) {
      SCOPED_TRACE(std::string(page) + " at " + std::to_string(d.width) + "x" + std::to_string(d.height));
      app->show_frame(page);
      auto* screen = dynamic_cast<KioskPage*>(app->frame(page));
      ASSERT_NE(screen, nullptr);
      QTest::qWait(120);
      screen->redraw_ui();
      screen->begin_edit();
      std::vector<std::pair<std::string, QRect>> tags;
      for (auto* handle : screen->findChildren<EditHandle*>()) {
        if (!handle->isVisible() || !handle->text().startsWith(QString::fromUtf8("\u2725"))) continue;
        tags.emplace_back(handle->text().toStdString(), QRect(handle->mapTo(&app->window(), QPoint(0, 0)), handle->size()));
      }
      shown += tags.size();
      for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_TRUE(window.contains(tags[i].second)) << "'" << tags[i].first << "' is cut off at " << tags[i].second.x()
                                                     << "," << tags[i].second.y();
        for (std::size_t j = i + 1; j < tags.size(); ++j)
          EXPECT_FALSE(tags[i].second.intersects(tags[j].second)) << "'" << tags[i].first << "' covers '" << tags[j].first << "'";
      }
      screen->end_edit();
    }
    EXPECT_GT(shown, 20u);   // the screens did show their tags
  }
}

// "N px each way" around a strip preview leaves N px free on every side of
// its area: the strip fills the rest along its longer fit.
TEST(ScreenLayout, StripPreviewsKeepTheirMarginOnEverySide) {
  struct Case {
    const char* page;
    double margin;
    std::function<QRectF(KioskPage&)> area;
    std::function<bool(KioskPage&)> ready;
  };
  const std::vector<Case> cases{
      {"CapturePage", 28, [](KioskPage& p) { return dynamic_cast<CapturePage&>(p).frame_area(); },
       [](KioskPage& p) { return !dynamic_cast<CapturePage&>(p).flow().frame_preview().empty(); }},
      {"EditorPage", 20, [](KioskPage& p) { return dynamic_cast<EditorPage&>(p).preview_area(); },
       [](KioskPage&) { return true; }},
      {"PrintPage", 28, [](KioskPage& p) { return dynamic_cast<PrintPage&>(p).paper_area(); },
       [](KioskPage&) { return true; }},
  };
  test::TempAppDir dir;
  dir.write("config.json", test::offline_paired_config().dump());
  auto app = test::make_test_app();
  auto cam = std::make_shared<test::TestCamera>();
  app->replace_camera(test::TestCamera::handler(cam));
  app->window().resize(1280, 800);
  app->window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
  busy_day(*app);
  finished(*app);
  app->session_keeper().update_record([&](Record& s) { s["paid"] = true; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    app->show_frame(c.page);
    auto* screen = dynamic_cast<KioskPage*>(app->frame(c.page));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.ready(*screen); }, 8000));
    QTest::qWait(120);
    screen->redraw_ui();
    auto* canvas = screen->findChild<Canvas*>();
    const QRectF area = c.area(*screen);
    const QRectF inner = area.adjusted(c.margin, c.margin, -c.margin, -c.margin);
    const QRectF shown = canvas->bbox(std::string(c.page) == "CapturePage" ? "fp_img" : "strip");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(inner.adjusted(-1, -1, 1, 1).contains(shown)) << "area " << area.width() << "x" << area.height()
                                                               << ", strip " << shown.width() << "x" << shown.height();
    EXPECT_TRUE(std::abs(shown.width() - inner.width()) <= 1 || std::abs(shown.height() - inner.height()) <= 1)
        << "area " << area.width() << "x" << area.height() << ", strip " << shown.width() << "x" << shown.height();
  }
}

}  // namespace
}  // namespace tavelune
