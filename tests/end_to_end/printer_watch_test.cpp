#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "end_to_end/booth.hpp"
#include "end_to_end/customer.hpp"
#include "end_to_end/wait_until.hpp"
#include "support/shell_output.hpp"
#include "support/test_printer.hpp"

// The real kiosk program watching the test printer of the private CUPS
// scheduler: no session is sold while it cannot print, and the server hears
// how it is.
namespace tavelune::e2e {
namespace {

using namespace std::chrono_literals;

const char* const RIG = "Tav_rig";
const char* const NOTICE = "Printer belum siap \u2014 mohon hubungi petugas.";

void rig(const std::string& mode) { test::printer_mode(RIG, mode); }

class PrinterWatchEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { rig("recover"); }
  void TearDown() override {
    rig("recover");
    test::shell_output(std::string("cancel -a ") + RIG);
  }
  static Booth::Options options() {
    Booth::Options o;
    o.program = TAVELUNE_KIOSK;
    o.printer = RIG;
    o.screen_configs = {{"CapturePage", {{"countdown", 1}}}, {"PrintPage", {{"timer", 300}}}};
    o.timing["heartbeat_ms"] = 700;
    o.timing["printer_watch_ms"] = 500;
    o.timing["printer_resume_ms"] = 2000;
    return o;
  }
  Record telemetry() { return booth_.sim_state()["devices"].back()["last_telemetry"]; }
  Record print_log(const std::string& code) {
    const Record state = booth_.sim_state();   // kept: a loop over a part of a temporary would dangle
    for (const auto& l : state["print_logs"])
      if (text_or(l, "trx_id", "") == code) return l;
    return Record();
  }

  Booth booth_{options()};
};

// A paid customer's printer runs out of paper at the print screen. The
// customer reads the truth (the sheet waits for the printer), pressing again
// does nothing, the heartbeat says why, and the next customer cannot start.
// After the refill the kiosk resumes the queue itself, the waiting sheet
// prints exactly once, the server's print log says so once, and the kiosk
// sells again.
TEST_F(PrinterWatchEndToEnd, PaperOutStopsSalesAndAfterTheRefillTheSheetPrintsOnce) {
  ASSERT_TRUE(booth_.ok());
  std::string why;
  auto kiosk = booth_.launch(why);
  ASSERT_TRUE(kiosk) << why;
  ASSERT_TRUE(booth_.wait_for_content());
  VisitResult visit = play_until_frames(*kiosk, Visit{.choice = "Kolase"});
  ASSERT_TRUE(visit.ok && confirm_frame(*kiosk, Visit{.choice = "Kolase"}, visit) &&
              take_photos(*kiosk, Visit{.choice = "Kolase"}, visit) && finish_in_editor(*kiosk, Visit{.choice = "Kolase"}, visit))
      << visit.failure;
  const int before = test::sheets_out(RIG);

  rig("paper-out");
  ASSERT_TRUE(kiosk->tap_tag("print_btn"));
  auto waiting = kiosk->wait_for([](const Record& s) { return shows_part(s, "Lembar menunggu printer"); }, 60s);
  ASSERT_TRUE(waiting) << texts_of(kiosk->last_state());
  EXPECT_TRUE(wait_until([&] { return shows_part(kiosk->state(), "Kertas habis"); }, 15s)) << texts_of(kiosk->last_state());
  EXPECT_FALSE(shows_part(kiosk->state(), "Cetak gagal"));
  EXPECT_TRUE(wait_until([&] { return text_or(telemetry(), "printer_status", "") == "Kertas habis"; }, 15s)) << telemetry().dump();
  EXPECT_EQ(telemetry().value("printer_ready", true), false);
  EXPECT_NE(text_or(telemetry(), "printer_reasons", "").find("media-empty-error"), std::string::npos);
  // Pressed again: nothing begins, and the server hears of no failure.
  kiosk->tap_tag("print_btn");
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(print_log(visit.code).is_null()) << booth_.sim_state()["print_logs"].dump();

  // The customer leaves; the next one reads the notice and starts nothing.
  ASSERT_TRUE(kiosk->tap_tag("home"));
  ASSERT_TRUE(kiosk->wait_for([](const Record& s) { return shows_part(s, NOTICE); }, 20s)) << texts_of(kiosk->last_state());
  ASSERT_TRUE(kiosk->tap_tag("tombol"));
  std::this_thread::sleep_for(1s);
  const Record idle = kiosk->state();
  EXPECT_EQ(text_or(idle, "page", ""), "TapToStartPage");
  EXPECT_TRUE(idle["session"].is_null()) << idle["session"].dump();

  // Refilled: the queue stays stopped until the kiosk resumes it, and the
  // sheet that waited prints then, once, and is reported once.
  rig("refill");
  ASSERT_TRUE(wait_until([&] { return kiosk->log_tail(20000).find("dilanjutkan otomatis") != std::string::npos; }, 20s))
      << kiosk->log_tail();
  EXPECT_EQ(test::sheets_out_once(RIG, before + 1, 20s) - before, 1);
  ASSERT_TRUE(wait_until([&] { return text_or(print_log(visit.code), "status", "") == "success"; }, 40s))
      << booth_.sim_state()["print_logs"].dump() << kiosk->log_tail();
  int logs = 0;
  const Record state = booth_.sim_state();
  for (const auto& l : state["print_logs"]) logs += text_or(l, "trx_id", "") == visit.code;
  EXPECT_EQ(logs, 1);
  EXPECT_TRUE(wait_until([&] { return telemetry().value("printer_ready", false); }, 15s)) << telemetry().dump();
  ASSERT_TRUE(kiosk->wait_for([](const Record& s) { return !shows_part(s, NOTICE); }, 20s));
  ASSERT_TRUE(kiosk->tap_tag("tombol"));
  EXPECT_TRUE(kiosk->wait_for([](const Record& s) { return text_or(s, "page", "") != "TapToStartPage"; }, 10s));
  EXPECT_EQ(test::sheets_out(RIG) - before, 1);
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

}  // namespace
}  // namespace tavelune::e2e
