#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "core_logic/printer/paid_print.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "os/system_printer.hpp"
#include "support/shell_output.hpp"
#include "support/silent_scheduler.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_printer.hpp"

// Paid prints on the test printer of the private CUPS scheduler (CUPS_SERVER),
// which can run out of paper, jam, go offline or abort a job.
namespace tavelune::printer {
namespace {

using namespace std::chrono_literals;

class PrintRig : public ::testing::Test {
 protected:
  void SetUp() override {
    set_backend(with_time_limits(os::make_system_printer_backend()));
    // Job names carry the file name, and the scheduler keeps the jobs of
    // earlier tests: each test's strip has a name of its own.
    strip_ = dir_.file(std::string("S-RIG-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jpg").string();
    cv::imwrite(strip_, cv::Mat(1800, 1200, CV_8UC3, cv::Scalar(70, 90, 110)));
    rig("recover");
  }
  void TearDown() override {
    rig("recover");
    test::shell_output("cancel -a " + queue_);
    set_backend(nullptr);
  }

  void rig(const std::string& mode) const { test::printer_mode(queue_, mode); }
  int sheets_out() const { return test::sheets_out(queue_); }
  int sheets_out_once(int expected) const { return test::sheets_out_once(queue_, expected); }
  int jobs_waiting() const { return std::stoi("0" + test::shell_output("lpstat -o " + queue_ + " | wc -l")); }
  PrintRequest request() const {
    PrintRequest q;
    q.printer_name = queue_;
    q.follow_limit = 30s;
    return q;
  }
  SessionPrint session(int paid) const { return {"S-RIG", paid, 0, paid, strip_, strip_}; }

  std::string queue_ = "Tav_rig";
  test::TempAppDir dir_;
  std::string strip_;
};

TEST_F(PrintRig, ACompletedJobIsReportedSuccessOnce) {
  PrintJournal j(dir_.file("journal.json"));
  const int before = sheets_out();
  const PaidPrintResult r = print_for_session(j, request(), session(1));
  EXPECT_TRUE(r.ok) << r.customer;
  EXPECT_EQ(r.printed_total, 1);
  EXPECT_EQ(sheets_out_once(before + 1) - before, 1);
  ASSERT_EQ(j.reports_due().size(), 1u);
  EXPECT_TRUE(j.batch(j.reports_due()[0])->ok);
}

// A printer that stops (paper, jam, offline): the job waits in the queue,
// open and unreported, the customer reads why in plain words, no sheet is
// counted; once the printer is back the waiting sheet prints exactly once and
// is reported once. A job the printer gives up is reported "failed" with the
// printer's reason, nothing is left waiting, and the retry prints it once.
TEST_F(PrintRig, AStoppedJobWaitsAndAnAbortedOneFailsAndEitherPrintsOnceWhenThePrinterIsBack) {
  const struct {
    const char* mode;
    bool waits;
    const char* customer;
    const char* reason;
  } rows[] = {{"paper-out", true, "Printer belum siap: Kertas habis. Lembar menunggu printer.", "media-empty-error"},
              {"jam", true, "Printer belum siap: Kertas macet. Lembar menunggu printer.", "media-jam-error"},
              {"offline", true, "Printer belum siap: Printer tidak tersambung. Lembar menunggu printer.", "offline-error"},
              {"abort", false, "Printer gagal mencetak. 0 dari 1 lembar tercetak.", "Print head failure"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    PrintJournal j(dir_.file(std::string("journal-") + row.mode + ".json"));
    const int before = sheets_out();
    rig(row.mode);
    const PaidPrintResult r = print_for_session(j, request(), session(1));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.waiting, row.waits);
    EXPECT_EQ(r.customer, row.customer);
    EXPECT_EQ(r.printed_total, 0);
    if (row.waits) {
      EXPECT_EQ(jobs_waiting(), 1);   // kept, to print after the refill
      EXPECT_TRUE(j.reports_due().empty());
    } else {
      EXPECT_EQ(jobs_waiting(), 0);   // taken back: it cannot come out behind the customer's back
      ASSERT_EQ(j.reports_due().size(), 1u);
      const JournalBatch failed = *j.batch(j.reports_due()[0]);
      EXPECT_FALSE(failed.ok);
      EXPECT_NE(failed.message.find(row.reason), std::string::npos) << failed.message;
      j.reported(failed.id);
    }
    rig("recover");
    const PaidPrintResult again = print_for_session(j, request(), session(1));
    EXPECT_TRUE(again.ok) << again.customer;
    EXPECT_EQ(again.printed_total, 1);
    EXPECT_EQ(sheets_out_once(before + 1) - before, 1);
    ASSERT_EQ(j.reports_due().size(), 1u);
    EXPECT_TRUE(j.batch(j.reports_due()[0])->ok);
    EXPECT_EQ(sheets_out() - before, 1);
  }
}

// An admin reprint on a printer that runs out of paper: never "success" while
// it waits, no sheet counted; the job stays in the queue and, once the printer
// is back, prints once and is reported once.
TEST_F(PrintRig, AReprintThePrinterStopsWaitsAndIsReportedOnceItPrinted) {
  PrintJournal j(dir_.file("journal.json"));
  const int before = sheets_out();
  rig("paper-out");
  PrintRequest q = request();
  q.path = strip_;
  const long long id = print_reprint(j, q, {41, std::filesystem::path(strip_).filename().string(), 1, "", ""});
  EXPECT_EQ(j.batch(id)->report, ReportState::open);
  EXPECT_EQ(j.batch(id)->strips_printed(), 0);
  EXPECT_EQ(jobs_waiting(), 1);
  EXPECT_EQ(sheets_out(), before);
  std::string waiting;
  EXPECT_FALSE(settle_batch(j, id, 30s, AFTER_WAITING, &waiting));
  EXPECT_EQ(waiting, "Kertas habis");
  rig("recover");
  EXPECT_EQ(sheets_out_once(before + 1) - before, 1);
  EXPECT_TRUE(settle_batch(j, id, 30s, AFTER_WAITING));
  const JournalBatch b = *j.batch(id);
  EXPECT_EQ(b.report, ReportState::due);
  EXPECT_TRUE(b.ok) << report_message(b);
  EXPECT_EQ(sheets_out() - before, 1);
}

// The scheduler takes two sheets and refuses the third (the queue's page
// quota): two count, the report says so, and a retry prints only the third.
TEST_F(PrintRig, ASheetRefusedAfterOthersWereAcceptedCountsTheOthers) {
  queue_ = "Tav_quota";
  const std::string ppd = std::string(PRIVATE_CUPS_PPDS) + "/tavelune_photo.ppd";
  const std::string device = "tavtest:" + (std::filesystem::canonical(test::cups_dir()) / "out" / queue_).string();
  // Each one-sheet job counts two pages against the quota here.
  test::shell_output("lpadmin -p " + queue_ + " -E -v " + device + " -P " + ppd + " -o job-quota-period=86400 -o job-page-limit=3");
  PrintJournal j(dir_.file("journal.json"));
  const PaidPrintResult r = print_for_session(j, request(), session(3));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.printed_total, 2);
  EXPECT_EQ(r.customer, "Printer menolak cetakan. 2 dari 3 lembar tercetak.");
  EXPECT_NE(j.batch(j.reports_due().at(0))->message.find("2 dari 3 lembar tercetak"), std::string::npos);
  test::shell_output("lpadmin -p " + queue_ + " -o job-page-limit=0 -o job-quota-period=0");
  const PaidPrintResult again = print_for_session(j, request(), session(3));
  EXPECT_TRUE(again.ok) << again.customer;
  EXPECT_EQ(again.printed_total, 3);
  EXPECT_EQ(test::sheets_out_once(queue_, 3), 3);
  test::shell_output("lpadmin -x " + queue_);
}

// Killed after the scheduler took a sheet and before its job id was stored:
// at the next start the job is found by its name, followed to its end and
// counted; the sheet is not printed again.
TEST_F(PrintRig, AJobWhoseIdWasNeverStoredIsFoundByItsName) {
  const int before = sheets_out();
  {
    PrintJournal j(dir_.file("journal.json"));
    JournalBatch b;
    b.code = "S-RIG";
    b.printer = queue_;
    b.file = strip_;
    const long long id = j.begin(b);
    const std::string name = j.sheet_submitting(id, 0);
    const cv::Mat sheet(300, 200, CV_8UC3, cv::Scalar(70, 90, 110));
    backend()->print_page(queue_, DeviceSetup{}, RgbView{sheet.cols, sheet.rows, sheet.step[0], sheet.data}, PixelRect{0, 0, 200, 300}, name,
                         std::nullopt);
  }
  PrintJournal j(dir_.file("journal.json"));
  EXPECT_TRUE(settle_open_batches(j, 30s).empty());
  EXPECT_EQ(j.strips_printed("S-RIG"), 1);
  EXPECT_EQ(j.reports_due().size(), 1u);
  const PaidPrintResult r = print_for_session(j, request(), session(1));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(sheets_out_once(before + 1) - before, 1);
}

// A scheduler that takes the connection and never answers: the print fails
// within seconds with "Printer tidak menjawab", instead of a minute per call.
TEST_F(PrintRig, ASchedulerThatDoesNotAnswerIsGivenUpWithinSeconds) {
  test::SilentScheduler silent(dir_.path());
  ASSERT_TRUE(silent.ok());
  const std::string real = std::getenv("CUPS_SERVER");
  ::setenv("CUPS_SERVER", silent.path().c_str(), 1);
  PrintJournal j(dir_.file("journal.json"));
  const auto start = std::chrono::steady_clock::now();
  const PaidPrintResult r = print_for_session(j, request(), session(1));
  const auto took = std::chrono::steady_clock::now() - start;
  ::setenv("CUPS_SERVER", real.c_str(), 1);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.refused);   // nothing begun, nothing to report
  EXPECT_EQ(r.customer, "Printer belum siap: Printer tidak menjawab.");
  EXPECT_TRUE(j.batches().empty());
  EXPECT_LT(took, 10s);
}

}  // namespace
}  // namespace tavelune::printer
