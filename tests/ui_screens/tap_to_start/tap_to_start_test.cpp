#include <QTest>
#include <gtest/gtest.h>

#include "app/photo_booth_app.hpp"
#include "core_logic/printer/printer_readiness.hpp"
#include "support/canvas_texts.hpp"
#include "support/temp_app_dir.hpp"
#include "support/text_layout_check.hpp"
#include "support/test_app.hpp"
#include "ui_screens/tap_to_start/tap_to_start_page.hpp"

namespace tavelune {
namespace {

// A paired kiosk (no server needed: heartbeats are far away) on its start screen.
class TapToStart : public ::testing::Test {
 protected:
  TapToStartPage& start(bool edit_mode = false) {
    return test::show_paired_screen<TapToStartPage>(dir_, app_, "TapToStartPage", 1280, edit_mode);
  }
  std::vector<std::string> texts(TapToStartPage& p) { return test::canvas_texts(p.canvas()); }
  bool shows(TapToStartPage& p, const std::string& text) { return test::canvas_shows(p.canvas(), text); }
  test::TempAppDir dir_;
  std::unique_ptr<PhotoBoothApp> app_;
};

TEST_F(TapToStart, ButtonGeometryAndNoTimeLimit) {
  TapToStartPage& p = start();
  EXPECT_EQ(p.button_radius(), 180);
  EXPECT_EQ(p.button_centre(), (std::pair<double, double>{640, 432}));
  EXPECT_EQ(p.timer_seconds(), 0);
  p.page_config()["size_el"] = Record{{"button", {-400, 0}}};
  p.redraw_ui();
  EXPECT_EQ(p.button_radius(), 60);
}

TEST_F(TapToStart, TouchesNearTheButtonStartOneSession) {
  TapToStartPage& p = start();
  const auto [cx, cy] = p.button_centre();
  const double reach = 1.1 * p.button_radius();
  p.on_press(cx + reach + 1, cy);   // just outside
  EXPECT_FALSE(p.starting());
  p.on_press(cx + reach - 1, cy);   // just inside
  EXPECT_TRUE(p.starting());
  EXPECT_LT(p.press_scale(), 1.0);   // the press animation dips first
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->session_keeper().record().is_object(); }, 2000));
  app_->session_keeper().update_record([&](Record& s) { s["marker"] = true; });   // a second start would replace the record
  p.on_press(cx, cy);
  QTest::qWait(400);
  EXPECT_TRUE(app_->session_keeper().record().value("marker", false));
  EXPECT_NE(app_->current_frame_name().value_or(""), "TapToStartPage");
  EXPECT_EQ(p.press_scale(), 1.0);
}

// The session starts 240 ms after the touch: a pairing lost in between
// starts none.
TEST_F(TapToStart, NoSessionStartsAfterThePairingIsLost) {
  TapToStartPage& p = start();
  const auto [cx, cy] = p.button_centre();
  p.on_press(cx, cy);
  ASSERT_TRUE(p.starting());
  app_->device_link().forget_pairing("Perangkat diputus dari admin. Masukkan kode pairing baru.");
  QTest::qWait(400);
  EXPECT_TRUE(app_->session_keeper().record().is_null());
  EXPECT_EQ(app_->current_frame_name(), "ConnectPage");
}

// While the printer cannot print, the start screen says so and a touch sells
// no session; a kiosk set to sell download-only sessions, or a printer back
// in order, starts one again.
TEST_F(TapToStart, APrinterThatCannotPrintSellsNoSession) {
  TapToStartPage& p = start();
  printer::PrinterLook look;
  look.name = "Tav_rig";
  look.found = true;
  look.state = "stopped";
  look.reasons = {"media-empty-error"};
  PrinterGate& gate = app_->print_desk().printer_gate();
  gate.apply(printer::readiness_of(look));   // the screen is drawn again by itself
  EXPECT_TRUE(shows(p, "Printer belum siap \u2014 mohon hubungi petugas."));
  EXPECT_TRUE(shows(p, "Kertas habis"));
  const auto [cx, cy] = p.button_centre();
  p.on_press(cx, cy);
  EXPECT_FALSE(p.starting());
  QTest::qWait(400);
  EXPECT_TRUE(app_->session_keeper().record().is_null());
  EXPECT_EQ(app_->current_frame_name(), "TapToStartPage");
  EXPECT_FALSE(app_->session_keeper().start());   // not by any other way either

  // Sold for download only: the screen says so instead of the notice.
  app_->settings().store_key("printer_required", Record(false));
  app_->show_frame("TapToStartPage");
  EXPECT_FALSE(shows(p, "Printer belum siap \u2014 mohon hubungi petugas."));
  EXPECT_TRUE(shows(p, "Printer belum siap: Kertas habis. Sesi ini hanya untuk unduh foto lewat QR."));
  EXPECT_TRUE(app_->session_keeper().start());
  app_->end_session("cancel");
  app_->settings().store_key("printer_required", Record(true));

  look.state = "idle";
  look.reasons = {"media-low-warning"};
  gate.apply(printer::readiness_of(look));
  EXPECT_FALSE(shows(p, "Printer belum siap \u2014 mohon hubungi petugas."));
  p.on_press(cx, cy);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->session_keeper().record().is_object(); }, 2000));
}

TEST_F(TapToStart, DeviceChip) {
  TapToStartPage& p = start();
  app_->device_link().set_device_info(Record{{"name", " Booth A "}, {"location", "Belum diatur"}});
  p.redraw_ui();
  EXPECT_TRUE(shows(p, "Booth A"));
  app_->device_link().set_device_info(Record{{"name", "Booth A"}, {"location", "Mall Kota"}});
  p.redraw_ui();
  EXPECT_TRUE(shows(p, "Booth A   \u00B7   Mall Kota"));
  app_->device_link().set_device_info(Record{{"name", ""}, {"location", "-"}});
  p.redraw_ui();
  for (const auto& t : texts(p)) EXPECT_EQ(t.find("Booth"), std::string::npos) << t;
  EXPECT_FALSE(shows(p, "-"));
}

// The top bar keeps its brand, subtitle and status apart however narrow the
// screen gets: wide, where the subtitle sits in the middle; the width of a
// standing display beside the inspector, where it no longer fits between them.
TEST_F(TapToStart, TopBarTextsStayApartOnNarrowScreens) {
  for (int width : {1280, 720, 480, 400}) {
    SCOPED_TRACE(width);
    TapToStartPage& p = test::show_paired_screen<TapToStartPage>(dir_, app_, "TapToStartPage", width, false);
    std::string faults;
    for (const auto& f : test::text_layout_faults(p.canvas(), QSizeF(p.width(), p.height()))) faults += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults;
    EXPECT_TRUE(shows(p, "S E L F   P H O T O   S T U D I O"));
  }
}

TEST_F(TapToStart, EditModeDragsTheButtonAndShowsThePlaceholder) {
  TapToStartPage& p = start(true);
  p._pulse_only();
  EXPECT_TRUE(p.canvas().find_withtag("riak").empty());
  EXPECT_TRUE(shows(p, "(banner event tampil saat ada event aktif)"));
  const double before = p.button_centre().first;
  p.on_press(100, 700);   // anywhere outside the corner
  p.on_drag(130, 690);
  p.on_release();
  EXPECT_NEAR(p.button_centre().first, before + 30, 0.5);
  EXPECT_FALSE(p.starting());
}

// An operator dragging the size slider sees the last lens scaled at once; the
// exact lens for the new size replaces it when the drag pauses. Customers
// (no edit mode) always get the exact lens.
TEST_F(TapToStart, SizeDragInEditModeScalesTheLastLensThenDrawsTheExactOne) {
  TapToStartPage& p = start(true);
  const int r0 = p.button_radius();
  const cv::Mat first = p.lens().clone();
  p.page_config()["size"] = r0 + 37;
  p.redraw_ui();
  const int r1 = p.button_radius();
  ASSERT_NE(r1, r0);
  const cv::Mat quick = p.lens().clone();
  EXPECT_NEAR(quick.cols, first.cols * static_cast<double>(r1) / r0, 1.0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.lens().data != quick.data; }, 2000));
  const cv::Mat exact = p.lens().clone();
  EXPECT_NEAR(exact.cols, quick.cols, 2.0);

  // Outside edit mode there is no stand-in.
  app_->set_edit_mode(false);
  p.page_config()["size"] = r1 + 23;
  p.redraw_ui();
  const cv::Mat direct = p.lens().clone();
  QTest::qWait(300);
  p.redraw_ui();
  ASSERT_EQ(p.lens().size(), direct.size());
  EXPECT_EQ(cv::norm(p.lens(), direct, cv::NORM_L1), 0) << "customers get the exact lens at once";
}

TEST_F(TapToStart, RingsRunOutsideEditModeAndRotationTurnsTheLens) {
  TapToStartPage& p = start();
  p._pulse_only();
  EXPECT_EQ(p.canvas().find_withtag("riak").size(), 2u);
  const cv::Mat level = p.lens().clone();
  p.page_config()["rot"] = Record{{"button", 15}};
  p.redraw_ui();
  ASSERT_EQ(p.lens().size(), level.size());
  EXPECT_GT(cv::norm(p.lens(), level, cv::NORM_L1), 0);
  // The texts on the button stay level: the label is still centred on it.
  for (int id : p.canvas().find_withtag("tombol")) {
    if (p.canvas().text_of(id).find("T A P") == std::string::npos) continue;
    EXPECT_NEAR(p.canvas().bbox(std::to_string(id)).center().x(), p.button_centre().first, 2.5);   // halo copies ±2
  }
}

}  // namespace
}  // namespace tavelune
