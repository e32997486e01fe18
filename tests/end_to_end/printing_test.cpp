#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "end_to_end/booth.hpp"
#include "end_to_end/customer.hpp"
#include "end_to_end/wait_until.hpp"
#include "support/shell_output.hpp"
#include "support/silent_scheduler.hpp"
#include "support/test_printer.hpp"

// The real kiosk program against the test printer of the private CUPS
// scheduler: a printer that fails, a kiosk killed while it prints, a
// scheduler that does not answer.
namespace tavelune::e2e {
namespace {

using namespace std::chrono_literals;

const char* const RIG = "Tav_rig";

void rig(const std::string& mode) { test::printer_mode(RIG, mode); }
int rig_sheets() { return test::sheets_out(RIG); }
bool rig_busy() { return test::printing_slowly(RIG); }

Booth::Options rig_booth() {
  Booth::Options o;
  o.program = TAVELUNE_KIOSK;
  o.printer = RIG;
  o.screen_configs = {{"CapturePage", {{"countdown", 1}}}, {"PrintPage", {{"timer", 300}}}};
  return o;
}

// The job id the print journal holds for sheet `index` of session `code`; 0
// while none is recorded (the file is replaced whole on every write).
int journal_job_id(const Booth& booth, const std::string& code, std::size_t index) {
  std::ifstream in(booth.app_dir() / "cache" / "print_journal.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Record journal = Record::parse(text, nullptr, false);
  if (!journal.is_object() || !journal.contains("batches")) return 0;
  for (const auto& b : journal["batches"])
    if (text_or(b, "code", "") == code && b["sheets"].size() > index) return static_cast<int>(int_or(b["sheets"][index], "job_id", 0));
  return 0;
}

std::vector<Record> logs_of(Booth& booth, const std::string& code) {
  std::vector<Record> out;
  const Record state = booth.sim_state();
  for (const auto& l : state["print_logs"])
    if (text_or(l, "trx_id", "") == code) out.push_back(l);
  return out;
}

// A paid visit up to the print screen.
VisitResult to_print_screen(KioskProcess& kiosk, const Visit& visit) {
  VisitResult r = play_until_frames(kiosk, visit);
  r.ok = r.ok && confirm_frame(kiosk, visit, r) && take_photos(kiosk, visit, r) && finish_in_editor(kiosk, visit, r);
  return r;
}

class RigEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { rig("recover"); }
  void TearDown() override {
    rig("recover");
    test::shell_output(std::string("cancel -a ") + RIG);
  }
  // A kiosk on the test printer with a paid customer at the print screen.
  void customer_at_print_screen(const Visit& visit = {.choice = "Kolase"}) {
    ASSERT_TRUE(booth_.ok());
    std::string why;
    kiosk_ = booth_.launch(why);
    ASSERT_TRUE(kiosk_) << why;
    ASSERT_TRUE(booth_.wait_for_content());
    visit_ = to_print_screen(*kiosk_, visit);
    ASSERT_TRUE(visit_.ok) << visit_.failure;
  }
  Booth booth_{rig_booth()};
  std::unique_ptr<KioskProcess> kiosk_;
  VisitResult visit_;
};

TEST_F(RigEndToEnd, PaperRunsOutAtThePrintScreenAndTheWaitingSheetPrintsOnceAfterTheRefill) {
  ASSERT_NO_FATAL_FAILURE(customer_at_print_screen());
  Booth& booth = booth_;
  auto& kiosk = kiosk_;
  const VisitResult& r = visit_;
  const int before = rig_sheets();
  rig("paper-out");
  ASSERT_TRUE(kiosk->tap_tag("print_btn"));
  // The sheet waits in the stopped queue: the screen says so, nothing is
  // counted and the server hears of no failure.
  auto waiting = kiosk->wait_for([](const Record& s) { return shows_part(s, "Lembar menunggu printer"); }, 60s);
  ASSERT_TRUE(waiting) << texts_of(kiosk->last_state());
  EXPECT_FALSE(shows_part(*waiting, "Cetak gagal")) << texts_of(*waiting);
  EXPECT_FALSE(shows_part(*waiting, "titik")) << texts_of(*waiting);   // no pixel areas for the customer
  EXPECT_EQ(int_or((*waiting)["session"], "printed", -1), 0);
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(logs_of(booth, r.code).empty());
  EXPECT_EQ(rig_sheets(), before);

  // Refilled and the queue enabled: the waiting sheet prints by itself, once.
  rig("recover");
  auto done = kiosk->wait_for([](const Record& s) { return shows_part(s, "Semua lembar tercetak"); }, 60s);
  ASSERT_TRUE(done) << texts_of(kiosk->last_state());
  EXPECT_EQ(int_or((*done)["session"], "printed", -1), 1);
  EXPECT_EQ(test::sheets_out_once(RIG, before + 1) - before, 1);
  ASSERT_TRUE(wait_until([&] { return logs_of(booth, r.code).size() == 1; }, 10s));
  EXPECT_EQ(logs_of(booth, r.code)[0]["status"], "success");
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

// SIGKILL while the sheet is at the printer: after the restart the job is
// followed to its end, counted and reported once; nothing prints twice.
TEST_F(RigEndToEnd, KilledWhileASheetPrintsItIsCountedAndReportedOnce) {
  ASSERT_NO_FATAL_FAILURE(customer_at_print_screen());
  Booth& booth = booth_;
  auto& kiosk = kiosk_;
  const VisitResult& r = visit_;
  std::string why;
  const int before = rig_sheets();
  rig("slow 3");
  ASSERT_TRUE(kiosk->tap_tag("print_btn"));
  ASSERT_TRUE(wait_until(rig_busy, 20s));
  kiosk->kill_hard();

  kiosk = booth.launch(why);
  ASSERT_TRUE(kiosk) << why;
  auto resumed = kiosk->wait_page("PrintPage", 20s);
  ASSERT_TRUE(resumed) << texts_of(kiosk->last_state());
  ASSERT_TRUE(kiosk->wait_for([](const Record& s) { return shows_part(s, "Semua lembar tercetak"); }, 30s))
      << texts_of(kiosk->last_state());
  EXPECT_EQ(int_or(kiosk->state()["session"], "printed", -1), 1);
  ASSERT_TRUE(wait_until([&] { return logs_of(booth, r.code).size() == 1; }, 15s));
  EXPECT_EQ(logs_of(booth, r.code)[0]["status"], "success");
  ASSERT_TRUE(kiosk->tap_tag("print_btn"));   // pressed anyway: nothing is left to print
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(test::sheets_out_once(RIG, before + 1) - before, 1);
  EXPECT_EQ(logs_of(booth, r.code).size(), 1u);
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

// SIGKILL after the first of two paid sheets reached the scheduler, before
// the second was submitted: after the restart the first is counted once it
// came out, the print button prints only the second, and each print is
// reported once.
TEST_F(RigEndToEnd, KilledBetweenTwoSheetsPrintsOnlyTheSecondAfterTheRestart) {
  ASSERT_NO_FATAL_FAILURE(customer_at_print_screen({.choice = "Flipbook", .extra_copies = 1}));
  Booth& booth = booth_;
  auto& kiosk = kiosk_;
  const VisitResult& r = visit_;
  ASSERT_EQ(int_or(kiosk->state()["session"], "qty", 0), 2);
  std::string why;
  const int before = rig_sheets();
  rig("slow 3");
  ASSERT_TRUE(kiosk->tap_tag("print_btn"));
  ASSERT_TRUE(wait_until([&] { return journal_job_id(booth, r.code, 0) > 0 && rig_busy(); }, 20s)) << kiosk->log_tail();
  kiosk->kill_hard();
  ASSERT_EQ(journal_job_id(booth, r.code, 1), 0);   // the second sheet never went out
  rig("print");                                     // the first sheet still prints slowly

  kiosk = booth.launch(why);
  ASSERT_TRUE(kiosk) << why;
  ASSERT_TRUE(kiosk->wait_page("PrintPage", 20s)) << texts_of(kiosk->last_state());
  ASSERT_TRUE(kiosk->wait_for([](const Record& s) { return int_or(s["session"], "printed", -1) == 1; }, 30s))
      << texts_of(kiosk->last_state()) << kiosk->log_tail();
  EXPECT_EQ(test::sheets_out_once(RIG, before + 1) - before, 1);
  ASSERT_TRUE(wait_until([&] { return logs_of(booth, r.code).size() == 1; }, 15s));
  // The interrupted print as it went: one of its two sheets, not a success.
  const Record first = logs_of(booth, r.code)[0];
  EXPECT_EQ(first["status"], "failed") << first.dump();
  EXPECT_EQ(int_or(first, "copies", 0), 2) << first.dump();
  EXPECT_NE(text_or(first, "message", "").find("1 dari 2 lembar tercetak"), std::string::npos) << first.dump();

  // The customer prints what is left: one sheet, however often the button is pressed.
  auto done = std::optional<Record>();
  for (int tap = 0; tap < 20 && !done; ++tap) {
    kiosk->tap_tag("print_btn");
    done = kiosk->wait_for([](const Record& s) { return shows_part(s, "Semua lembar tercetak"); }, 3s);
  }
  ASSERT_TRUE(done) << texts_of(kiosk->last_state()) << kiosk->log_tail();
  EXPECT_EQ(int_or((*done)["session"], "printed", -1), 2);
  ASSERT_TRUE(wait_until([&] { return logs_of(booth, r.code).size() == 2; }, 15s));
  const std::vector<Record> logs = logs_of(booth, r.code);
  EXPECT_EQ(logs[1]["status"], "success");
  EXPECT_EQ(int_or(logs[1], "copies", 0), 1);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(rig_sheets() - before, 2);
  EXPECT_EQ(logs_of(booth, r.code).size(), 2u);
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

// The server did not take a reprint's report, then the kiosk restarted: the
// report is sent again, the sheet is not printed again.
TEST_F(RigEndToEnd, AReprintWhoseReportFailedIsNotPrintedAgainAfterARestart) {
  Booth& booth = booth_;
  ASSERT_TRUE(booth.ok());
  std::filesystem::create_directories(booth.app_dir() / "output");
  cv::imwrite((booth.app_dir() / "output" / "S-old.jpg").string(), cv::Mat(1800, 1200, CV_8UC3, cv::Scalar(9, 90, 9)));
  booth.sim().control("fault", {{"endpoint", "api_print_log.php"}, {"kind", "html500"}, {"count", 1000}});
  const long long id = booth.sim().control("reprint", {{"file_name", "S-old.jpg"}, {"copies", 1}})["job"]["id"];
  auto status = [&] {
    const Record state = booth.sim_state();
    for (const auto& l : state["print_logs"])
      if (l["log_id"] == id) return text_or(l, "status", "");
    return std::string();
  };
  const int before = rig_sheets();
  std::string why;
  auto kiosk = booth.launch(why);
  ASSERT_TRUE(kiosk) << why;
  ASSERT_TRUE(wait_until([&] { return rig_sheets() - before == 1; }, 30s));
  auto heartbeats = [&] { return booth.sim_state()["devices"].back()["heartbeats"].get<int>(); };
  ASSERT_TRUE(booth.wait_for_content(heartbeats() + 2, 30000));   // listed again meanwhile
  EXPECT_EQ(status(), "pending");
  kiosk->kill_hard();
  booth.sim().control("clear_faults", Record::object());
  kiosk = booth.launch(why);
  ASSERT_TRUE(kiosk) << why;
  ASSERT_TRUE(wait_until([&] { return status() == "success"; }, 30s)) << kiosk->log_tail();
  ASSERT_TRUE(booth.wait_for_content(heartbeats() + 2, 30000));   // and listed no more
  EXPECT_EQ(test::sheets_out_once(RIG, before + 1) - before, 1);
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

// A scheduler that takes connections and never answers: the kiosk keeps
// answering taps and its heartbeats go on, the printer named as not answering.
TEST_F(RigEndToEnd, ASchedulerThatDoesNotAnswerNeverStallsTheScreen) {
  Booth::Options o = rig_booth();
  o.printer = "";   // the system's default printer: asked at the first heartbeat
  Booth booth(o);
  ASSERT_TRUE(booth.ok());
  test::SilentScheduler silent(booth.app_dir());
  ASSERT_TRUE(silent.ok());
  std::string why;
  auto kiosk = booth.launch(why, {{"CUPS_SERVER", silent.path()}});
  ASSERT_TRUE(kiosk) << why;
  std::chrono::steady_clock::duration slowest{};
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    const auto t = std::chrono::steady_clock::now();
    kiosk->state();
    slowest = std::max(slowest, std::chrono::steady_clock::now() - t);
    std::this_thread::sleep_for(100ms);
  }
  // One spooler call on the GUI thread would hold a tap for its whole time
  // limit (4 s) or, without one, for a minute; a busy test machine adds less.
  EXPECT_LT(slowest, 3s);
  ASSERT_TRUE(booth.wait_for_content(2));
  ASSERT_TRUE(wait_until([&] {
    const Record d = booth.sim_state()["devices"].back();
    return d.dump().find("Printer tidak menjawab") != std::string::npos;
  }, 15s)) << booth.sim_state()["devices"].dump();
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

}  // namespace
}  // namespace tavelune::e2e
