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
// customer reads why; the server's print log and heartbeat say it; the next
// customer cannot start. After the refill the kiosk resumes the queue itself,
// the cashier's reprint of the failed sheet prints it once, and the kiosk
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
  auto failed = kiosk->wait_for([](const Record& s) { return shows_part(s, "Cetak gagal"); }, 60s);
  ASSERT_TRUE(failed) << texts_of(kiosk->last_state());
  EXPECT_TRUE(shows_part(*failed, "Kertas habis")) << texts_of(*failed);
  EXPECT_TRUE(wait_until([&] { return text_or(telemetry(), "printer_status", "") == "Kertas habis"; }, 15s)) << telemetry().dump();
  EXPECT_EQ(telemetry().value("printer_ready", true), false);
  EXPECT_NE(text_or(telemetry(), "printer_reasons", "").find("media-empty-error"), std::string::npos);
  // The failed print is reported on its own worker: it may come a moment later.
  EXPECT_TRUE(wait_until([&] { return text_or(print_log(visit.code), "status", "") == "failed"; }, 15s))
      << booth_.sim_state()["print_logs"].dump();

  // The customer leaves; the next one reads the notice and starts nothing.
  ASSERT_TRUE(kiosk->tap_tag("home"));
  ASSERT_TRUE(kiosk->wait_for([](const Record& s) { return shows_part(s, NOTICE); }, 20s)) << texts_of(kiosk->last_state());
  ASSERT_TRUE(kiosk->tap_tag("tombol"));
  std::this_thread::sleep_for(1s);
  const Record idle = kiosk->state();
  EXPECT_EQ(text_or(idle, "page", ""), "TapToStartPage");
  EXPECT_TRUE(idle["session"].is_null()) << idle["session"].dump();

  // Refilled: the queue stays stopped until the kiosk resumes it (once).
  rig("refill");
  ASSERT_TRUE(wait_until([&] { return kiosk->log_tail(20000).find("dilanjutkan otomatis") != std::string::npos; }, 20s))
      << kiosk->log_tail();
  EXPECT_TRUE(wait_until([&] { return text_or(telemetry(), "printer_state", "") != "stopped"; }, 10s)) << telemetry().dump();

  // The cashier prints the failed sheet again from the print monitor.
  const Record failed_log = print_log(visit.code);
  ASSERT_TRUE(failed_log.is_object()) << kiosk->log_tail();
  const long long log_id = failed_log.value("log_id", 0LL);
  booth_.sim().control("reprint", {{"log_id", log_id}});
  ASSERT_TRUE(wait_until([&] { return text_or(print_log(visit.code), "status", "") == "success"; }, 40s)) << kiosk->log_tail();
  EXPECT_EQ(test::sheets_out_once(RIG, before + 1) - before, 1);
  EXPECT_TRUE(wait_until([&] { return telemetry().value("printer_ready", false); }, 15s)) << telemetry().dump();
  ASSERT_TRUE(kiosk->wait_for([](const Record& s) { return !shows_part(s, NOTICE); }, 20s));
  ASSERT_TRUE(kiosk->tap_tag("tombol"));
  EXPECT_TRUE(kiosk->wait_for([](const Record& s) { return text_or(s, "page", "") != "TapToStartPage"; }, 10s));
  EXPECT_EQ(test::sheets_out(RIG) - before, 1);
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

}  // namespace
}  // namespace tavelune::e2e
