/*
 * Checks the print screen at two levels. The PrintView tests feed plain session records to the
 * functions that work out sheet counts and text lines. The Print tests run the real page in a
 * paired app, with a simulated admin server on one side and a fake printer on the other. Each of
 * these builds its screen through show(), acts by click or direct call, then compares the canvas
 * texts with the session record, the printer's counters and the server's state. Printing finishes
 * asynchronously, so results are read after a wait that keeps the event loop running.
 */
#include <QTest>
#include <filesystem>
#include <optional>
#include <gtest/gtest.h>

#include "admin_sim.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/api/api_client.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/printer/printer_readiness.hpp"
#include "services/print/printer_gate.hpp"
#include "support/canvas_texts.hpp"
#include "support/fake_printer.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "support/test_sim.hpp"
#include "ui_screens/print/print_page.hpp"
#include "ui_screens/print/print_view.hpp"

namespace tavelune {
namespace {

// Session values may be missing, of the wrong type or out of range, and the counts must still make
// sense: paid is at least 1 and printed stays between 0 and paid. Digit strings and whole floats
// are read as numbers, so "4" with 1.0 leaves 3. Words fall back to the defaults, 1 paid and 0
// printed. A printed count of -4 with 2 paid becomes 0, which leaves 2.
TEST(PrintView, SheetCountsFromAnySession) {
  struct Case {
    Record session;
    int paid, printed, left;
  };
  const std::vector<Case> cases{
      {Record{{"qty", 3}}, 3, 0, 3},
      {Record{{"qty", 3}, {"printed", 5}}, 3, 3, 0},   // more printed than paid
      {Record{{"qty", 0}}, 1, 0, 1},                    // 0 counts as 1
      {Record{{"qty", "dua"}, {"printed", "x"}}, 1, 0, 1},
      {Record{{"qty", "4"}, {"printed", 1.0}}, 4, 1, 3},
      {Record{{"qty", 2}, {"printed", -4}}, 2, 0, 2},
      {Record(), 1, 0, 1},
  };
  for (const auto& c : cases) {
    const auto s = print::sheet_counts(c.session);
    EXPECT_EQ(s.paid, c.paid) << c.session.dump();
    EXPECT_EQ(s.printed, c.printed) << c.session.dump();
    EXPECT_EQ(s.left(), c.left) << c.session.dump();
  }
  EXPECT_EQ(print::sub_text(print::sheet_counts(Record{{"qty", 3}})), "dari 3 lembar dibayar");
}

// A null record and an empty object are different cases: Record() means no session and gives the
// sample text, while Record::object() is a session without details and gets the default layout
// name. A filter called "None" reads the same as a missing one.
TEST(PrintView, SummaryAndPaymentLine) {
  EXPECT_EQ(print::summary(Record(), 0), "Contoh tampilan \u00B7 belum ada sesi foto");
  EXPECT_EQ(print::summary(Record{{"layout", "Kolase & Strip"}, {"filter", "Sepia"}, {"queue_number", 12}}, 3),
            "Kolase & Strip  \u00B7  3 foto  \u00B7  filter Sepia  \u00B7  antrean 12");
  EXPECT_EQ(print::summary(Record::object(), 0), "Sesi foto  \u00B7  0 foto  \u00B7  tanpa filter");
  EXPECT_EQ(print::summary(Record{{"filter", "None"}}, 4), "Sesi foto  \u00B7  4 foto  \u00B7  tanpa filter");
  EXPECT_EQ(print::payment_line(Record{{"paid", true}, {"payment_method", "qris"}}).text, "\u25CF  Sudah dibayar (QRIS)");
  EXPECT_EQ(print::payment_line(Record{{"paid", true}}).text, "\u25CF  Sudah dibayar (-)");
  EXPECT_EQ(print::payment_line(Record{{"paid", false}}).text, "\u25CF  Belum dibayar");
}

// A paired kiosk against the simulator with a fake printer, on the print
// screen of a session whose strip is finished.
class Print : public ::testing::Test {
 protected:
  // The fake backend is installed before any test calls show(), so it is already in place when the
  // app is built. The simulator has to be running first because the paired config is made from it.
  void SetUp() override {
    sim_ = test::start_test_sim();
    ASSERT_TRUE(sim_);
    config_ = test::paired_config(*sim_, "Booth");
    printer_ = std::make_shared<test::FakePrinter>();
    printer::set_backend(printer_);
  }
  void TearDown() override {
    // Releases a print that is still held, for example when an assertion left the test early, so
    // that it can finish before the app goes away.
    printer_->hold = false;
    // The app is taken down before the simulator stops, and its pending server calls are waited
    // for first, so none of them is cut off by a missing server.
    if (app_) test::wait_for_server_calls(*app_);
    app_.reset();
    printer::set_backend(nullptr);
    sim_->stop();
  }
  // Opens the print page at the given window size. By default the session is paid, has three
  // sheets and carries a finished strip; session_extra replaces or adds single fields, and
  // with_session = false leaves the app without any session.
  PrintPage& show(const Record& session_extra = Record::object(), int width = 1280, int height = 800, bool edit = false,
                  bool with_session = true) {
    PrintPage& p = test::show_paired_screen<PrintPage>(dir_, app_, "PrintPage", width, edit, [&](PhotoBoothApp& a) {
      a.window().resize(width, height);
      if (!with_session) return;
      // A strip wide enough to be its own print sheet: one sheet per copy.
      const cv::Mat strip(1200, 1800, CV_8UC3, cv::Scalar(200, 120, 40));
      // The record names this file for both output and print, so it has to exist on disk for a
      // print to have something to send.
      const auto file = imaging::save_jpeg(strip, dir_.file("output/S-1.jpg"));
      a.session_keeper().set_record(Record{{"code", "S-1"}, {"paid", true}, {"payment_method", "qris"}, {"layout", "Kolase & Strip"},
                         {"layout_key", "kolase"}, {"qty", 3}, {"output_file", file.string()}, {"print_file", file.string()},
                         {"download_url", sim_->base_url() + "d/S-1"}});
      // Applied after the base record so that the test's values win: {"qty", 2} replaces the 3
      // above, and a null value overwrites the field with null instead of removing it.
      for (auto it = session_extra.begin(); it != session_extra.end(); ++it) a.session_keeper().update_record([&](Record& s) { s[it.key()] = it.value(); });
      a.session_keeper().set_composed(strip);
      // The three photos are cv::Mat headers over one pixel buffer. That is enough here, but
      // writing into one would change all three.
      a.session_keeper().set_photos(std::vector<cv::Mat>(3, cv::Mat(720, 1280, CV_8UC3, cv::Scalar(1, 2, 3))));
    }, config_);
    return p;
  }
  bool shows(PrintPage& p, const std::string& text) { return test::canvas_shows(p.canvas(), text); }
  // Takes the first text item under the tag, since a tag may also cover shapes. A missing item
  // gives "" just as an empty text does, so expecting "" does not prove that the item exists.
  std::string text(PrintPage& p, const std::string& tag) {
    for (int id : p.canvas().find_withtag(tag))
      if (p.canvas().is_text(id)) return p.canvas().text_of(id);
    return "";
  }
  // Gives an invalid QColor when the tag has no text item, which cannot equal a real expected
  // colour.
  QColor colour(PrintPage& p, const std::string& tag) {
    for (int id : p.canvas().find_withtag(tag))
      if (p.canvas().is_text(id)) return p.canvas().fill_of(id);
    return {};
  }
  bool progress_shown(PrintPage& p) { return !p.canvas().bbox("progress_line").isEmpty(); }
  // Sends a real press and release to the centre of the tagged items, so the page's own mouse
  // handling is tested too, which a direct do_print() call would skip.
  void click(PrintPage& p, const std::string& tag) {
    const QPoint at = p.canvas().mapFromScene(p.canvas().bbox(tag).center());
    QTest::mousePress(p.canvas().viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(p.canvas().viewport(), Qt::LeftButton, {}, at);
  }
  // Waits up to five seconds for the session's end to reach the server and returns the action of
  // the newest queue entry. An empty result means nothing arrived or the entry has no action.
  std::string ended_as() {
    if (!QTest::qWaitFor([&] { return !sim_->state()["queue"].empty(); }, 5000)) return "";
    return sim_->state()["queue"].back().value("action", "");
  }

  std::unique_ptr<sim::AdminSim> sim_;
  Record config_;
  std::shared_ptr<test::FakePrinter> printer_;
  test::TempAppDir dir_;
  // Declared last and therefore destroyed first, so the app does not outlive the directory and
  // simulator it uses.
  std::unique_ptr<PhotoBoothApp> app_;
};

TEST_F(Print, ThreeSheetsPrintedInOnePress) {
  PrintPage& p = show();
  EXPECT_EQ(text(p, "sheets_left"), "3");
  EXPECT_EQ(text(p, "sub_text"), "dari 3 lembar dibayar");
  EXPECT_FALSE(progress_shown(p));
  EXPECT_EQ(text(p, "print_btn"), "\U0001F5A8   CETAK FOTO");
  EXPECT_FALSE(p.canvas().find_withtag("qr").empty());
  EXPECT_TRUE(shows(p, "Tautan aktif \u00B7 pindai sebelum waktu habis."));
  click(p, "print_btn");
  // Checked before the event loop runs again: the press itself must set the printing state and
  // change the button label, not the later answer from the printer.
  EXPECT_TRUE(p.flow().printing());
  EXPECT_EQ(text(p, "print_btn"), "Mengirim ke printer\u2026");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().printing(); }, 10000));
  EXPECT_EQ(printer_->printed_count(), 3u);
  EXPECT_EQ(app_->session_keeper().record()["printed"], 3);
  EXPECT_EQ(text(p, "sheets_left"), "0");
  EXPECT_TRUE(progress_shown(p));
  // Three of three sheets fill the whole track; one pixel is allowed for rounding.
  EXPECT_NEAR(p.canvas().bbox("progress_line").width(), p.canvas().bbox("progress_track").width(), 1.0);
  EXPECT_EQ(text(p, "print_btn"), "\u2713  Semua lembar tercetak");
  // The disabled button would swallow a click, so the extra press below calls do_print() directly
  // to show that the page refuses on its own.
  EXPECT_TRUE(p.flow().button_disabled());
  EXPECT_EQ(colour(p, "result"), QColor("#38a169"));
  EXPECT_NE(text(p, "result").find("3 lembar"), std::string::npos) << text(p, "result");
  // Nothing left to print: the press says so and prints nothing.
  p.do_print();
  EXPECT_EQ(text(p, "result"), "Semua lembar yang dibayar sudah dicetak.");
  EXPECT_EQ(printer_->printed_count(), 3u);
}

TEST_F(Print, SecondPressWhilePrintingAndExpiryRestartTheTimer) {
  printer_->hold = true;
  PrintPage& p = show(Record{{"qty", 2}});
  p.do_print();
  // Waits until the job has reached the fake printer, where hold keeps it, so the next press
  // surely falls in the middle of sending.
  ASSERT_TRUE(QTest::qWaitFor([&] { return printer_->started > 0; }, 5000));
  p.do_print();   // a second press while sending
  EXPECT_TRUE(p.flow().printing());
  EXPECT_EQ(text(p, "print_btn"), "Mengirim ke printer\u2026");
  EXPECT_EQ(text(p, "result"), "");
  app_->session_keeper().set_time_left(1);
  p.on_timer_expired();
  // Expiry during a print starts the countdown again at 45 and keeps the session; ending it here
  // would lose the record that the finished sheets are counted in.
  EXPECT_EQ(app_->session_keeper().time_left(), 45);
  EXPECT_TRUE(app_->session_keeper().record().is_object());
  printer_->hold = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().printing(); }, 10000));
  // Two sheets and not four: the second press added no job.
  EXPECT_EQ(printer_->printed_count(), 2u);
  EXPECT_EQ(app_->session_keeper().record()["printed"], 2);
}

TEST_F(Print, FailedPrintKeepsTheSheetsAndSelesaiEndsAsComplete) {
  printer_->fail = true;
  PrintPage& p = show(Record{{"printed", 1}});
  app_->session_keeper().update_record([&](Record& s) { s["paid"] = false; });   // what counts is the print that came back
  // The record was changed directly, so the page is redrawn to read the payment state again.
  p.redraw_ui();
  EXPECT_EQ(text(p, "payment"), "\u25CF  Belum dibayar");
  p.do_print();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().printing(); }, 10000));
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(text(p, "result").rfind("Cetak gagal: ", 0), 0u) << text(p, "result");
  EXPECT_NE(text(p, "result").find("\nTercatat di Monitor Cetak admin \u2014 kasir dapat mencetak ulang."), std::string::npos);
  EXPECT_EQ(colour(p, "result"), QColor("#c62828"));
  EXPECT_EQ(text(p, "print_btn"), "\U0001F5A8   COBA LAGI");
  // One of three sheets was printed before, and the failed job adds nothing, so two remain.
  EXPECT_EQ(text(p, "sheets_left"), "2");
  EXPECT_EQ(app_->session_keeper().record()["printed"], 1);
  // A failed print still counts as done. That is why the session below ends as complete although
  // it is unpaid and shows no printed sheets.
  EXPECT_TRUE(p.flow().print_done());
  EXPECT_EQ(app_->session_keeper().time_left(), 45);   // time to scan the code
  app_->session_keeper().update_record([&](Record& s) { s["printed"] = 0; });             // even with nothing printed
  click(p, "home");
  EXPECT_EQ(ended_as(), "complete");
}

// The printer stops while the customer looks at the screen: the note and the
// button follow it, a press begins nothing and tells the server nothing, and
// once the printer is back the sheets may be printed.
TEST_F(Print, TheScreenFollowsThePrinterAndAPressWhileItCannotPrintBeginsNothing) {
  PrintPage& p = show();
  PrinterGate& gate = app_->print_desk().printer_gate();
  printer::PrinterLook look;
  look.name = "Fake_Photo";
  look.found = true;
  look.state = "stopped";
  look.reasons = {"media-empty-error"};
  gate.apply(printer::readiness_of(look));
  const std::string note = "Printer belum siap: Kertas habis. Lembar menunggu printer \u2014 foto tetap bisa diunduh lewat QR.";
  EXPECT_EQ(text(p, "result"), note);
  EXPECT_TRUE(p.flow().button_disabled());
  p.do_print();
  EXPECT_FALSE(p.flow().printing());
  EXPECT_EQ(text(p, "result"), note);
  // The optional tells "not answered" apart from "answered with false". It is checked right after
  // the call, so the refusal must come at once, without the event loop.
  std::optional<std::pair<bool, std::string>> asked;
  app_->print_desk().request_print(1, [&](bool ok, const std::string& m) { asked = std::pair{ok, m}; });
  ASSERT_TRUE(asked);
  EXPECT_EQ(*asked, (std::pair<bool, std::string>{false, "Printer belum siap: Kertas habis."}));
  // Leaves time for a wrongly started job or server report to appear; without the pause the checks
  // for nothing could pass too early.
  QTest::qWait(200);
  EXPECT_EQ(printer_->started, 0);
  EXPECT_TRUE(app_->print_desk().print_journal().batches().empty());
  EXPECT_TRUE(sim_->state()["print_logs"].empty());

  // Both the state and the reasons are reset, so the new look carries nothing over from the
  // stopped printer.
  look.state = "idle";
  look.reasons.clear();
  gate.apply(printer::readiness_of(look));
  EXPECT_EQ(text(p, "result"), "");
  EXPECT_FALSE(p.flow().button_disabled());
  p.do_print();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().printing(); }, 10000));
  EXPECT_EQ(app_->session_keeper().record()["printed"], 3);
}

TEST_F(Print, UnpaidSessionThatPrintedNothingEndsAsCancel) {
  // The null replaces the link from the base record, which brings up the placeholder in place of
  // the code.
  PrintPage& p = show(Record{{"download_url", nullptr}});
  EXPECT_TRUE(shows(p, "QR"));
  EXPECT_TRUE(shows(p, "Tautan unduh belum tersedia."));
  app_->session_keeper().update_record([&](Record& s) { s["paid"] = false; });
  app_->session_keeper().set_time_left(1);
  p.on_timer_expired();
  // The counterpart of the failed print: unpaid, nothing printed and no print attempted, so expiry
  // ends the session as cancel.
  EXPECT_EQ(ended_as(), "cancel");
  EXPECT_EQ(app_->current_frame_name(), "TapToStartPage");
}

TEST_F(Print, TimerTicksAndTheHomeLabel) {
  PrintPage& p = show();
  EXPECT_EQ(text(p, "home"), "\u2302  Selesai (45s)");
  p.on_timer_tick(9);
  EXPECT_EQ(text(p, "home"), "\u2302  Selesai (9s)");
  EXPECT_EQ(text(p, "timer"), theme::fmt_timer(9));
  EXPECT_EQ(colour(p, "timer"), QColor("#c62828"));
  // A tick below zero is shown as 0s, not as a negative time.
  p.on_timer_tick(-3);
  EXPECT_EQ(text(p, "home"), "\u2302  Selesai (0s)");
}

TEST_F(Print, NextSessionsStripIsShownNotTheLastOnesThumbnail) {
  PrintPage& p = show();
  auto strip_centre = [&] {
    const QImage page = p.canvas().render_page();
    return page.pixelColor(p.canvas().bbox("strip").center().toPoint());
  };
  // The strip's channel values come back in the same order in QColor, so the composed image is
  // drawn as RGB.
  EXPECT_EQ(strip_centre(), QColor(200, 120, 40));
  // The next customer's strip may be handed the very buffer the last one
  // was freed from, with the same size.
  app_->session_keeper().update_record([&](Record& s) { s["code"] = "S-2"; });
  cv::Mat shown = app_->session_keeper().composed();   // shares the pixels
  // setTo overwrites the pixels in place, so address and size stay the same. A thumbnail
  // recognised by those alone would still show the old colour.
  shown.setTo(cv::Scalar(30, 160, 90));
  p.on_show();
  p.redraw_ui();
  EXPECT_EQ(strip_centre(), QColor(30, 160, 90));
}

TEST_F(Print, EditModeWithoutSession) {
  PrintPage& p = show(Record::object(), 1280, 800, true, false);
  EXPECT_TRUE(shows(p, "Contoh tampilan \u00B7 belum ada sesi foto"));
  EXPECT_TRUE(shows(p, "QR muncul setelah foto terunggah."));
  EXPECT_TRUE(shows(p, "Strip belum tersusun"));
  EXPECT_EQ(text(p, "home"), "\u2302  Selesai");
  p.do_print();
  EXPECT_EQ(text(p, "result"), "Tidak ada sesi foto yang aktif.");
  // In edit mode an expired timer leaves the page open, while go_home() still leaves it.
  p.on_timer_expired();
  EXPECT_EQ(app_->current_frame_name(), "PrintPage");
  p.go_home();
  EXPECT_EQ(app_->current_frame_name(), "TapToStartPage");
}

TEST_F(Print, CatatanOnlyInTallPanels) {
  struct Case {
    int w, h;
    bool note;
  };
  // The last two sizes pin the limit at this width: 805 pixels high is too short for the note and
  // 806 is enough.
  for (const Case c : {Case{1280, 800, false}, Case{1920, 1080, true}, Case{1280, 805, false}, Case{1280, 806, true}}) {
    PrintPage& p = show(Record::object(), c.w, c.h);
    EXPECT_TRUE(test::wait_for_settled_drawing(p));
    p.redraw_ui();
    EXPECT_EQ(p.shows_note(), c.note) << c.w << "x" << c.h;
    EXPECT_EQ(shows(p, "C A T A T A N"), c.note) << c.w << "x" << c.h;
    // Each round builds a new app, so the old one finishes its server calls and is released first,
    // in the same order as in TearDown().
    test::wait_for_server_calls(*app_);
    app_.reset();
  }
}


// The sheets card keeps "dari 3 lembar dibayar" over its progress track and
// inside its panel however narrow the panel gets (beside the inspector, on a
// standing screen).
TEST_F(Print, SheetsCardTextsStayOverItsTrack) {
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{664, 600}, std::pair{720, 1280}, std::pair{540, 1280}}) {
    PrintPage& p = show(Record::object(), w, h);
    EXPECT_TRUE(test::wait_for_settled_drawing(p));
    // recorded_box() may hold no value, so this stops the test before the next line reads it.
    ASSERT_TRUE(p.recorded_box("right_panel"));
    const QRectF panel = *p.recorded_box("right_panel");
    const QRectF track = p.canvas().bbox("progress_track");
    const QRectF sub = p.canvas().bbox("sub_text");
    EXPECT_EQ(text(p, "sub_text"), "dari 3 lembar dibayar");
    EXPECT_GE(sub.left(), track.left() - 1) << w << "x" << h;
    EXPECT_LE(sub.right(), track.right() + 1) << w << "x" << h;
    EXPECT_GE(track.left(), panel.left()) << w << "x" << h;
    EXPECT_LE(track.right(), panel.right()) << w << "x" << h;
    test::wait_for_server_calls(*app_);
    app_.reset();
  }
}

// A driver's message can run to many lines: it goes to the admin's print
// monitor, the customer reads a short line that stays inside the panel.
TEST_F(Print, LongPrinterMessageStaysInsideThePanel) {
  // The printer belongs to the fixture and not to the app, so the failure and its message stay set
  // for both window sizes.
  printer_->fail = true;
  printer_->fail_message = "Driver printer menolak pekerjaan: ukuran kertas kustom 2x6 in tidak didukung pada baki ini, "
                           "pilih ukuran lain di inspector atau nyalakan Borderless di preferensi driver printer.";
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1920, 1080}}) {
    PrintPage& p = show(Record::object(), w, h);
    EXPECT_TRUE(test::wait_for_settled_drawing(p));
    click(p, "print_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().printing(); }, 10000));
    EXPECT_EQ(text(p, "result").find("Driver printer menolak"), std::string::npos);
    ASSERT_NE(text(p, "result").find("Printer menolak cetakan"), std::string::npos);
    ASSERT_TRUE(p.recorded_box("right_panel"));
    const QRectF panel = *p.recorded_box("right_panel");
    const QRectF result = p.canvas().bbox("result");
    EXPECT_LE(result.bottom(), panel.bottom()) << w << "x" << h;
    // Together with the bottom check this keeps the message in the space between the button and
    // the panel's lower edge.
    EXPECT_GT(result.top(), p.canvas().bbox("print_btn").bottom()) << w << "x" << h;
    test::wait_for_server_calls(*app_);
    app_.reset();
  }
}

}  // namespace
}  // namespace tavelune
