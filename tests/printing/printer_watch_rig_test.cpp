#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgcodecs.hpp>

#include "core_logic/printer/paid_print.hpp"
#include "core_logic/printer/printer_watch.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "os/system_printer.hpp"
#include "support/shell_output.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_printer.hpp"

// The printer watch against the test printer of the private CUPS scheduler
// (CUPS_SERVER): what the scheduler says of each trouble, and the recovery
// from an empty tray.
namespace tavelune::printer {
namespace {

using namespace std::chrono_literals;

class WatchRig : public ::testing::Test {
 protected:
  void SetUp() override {
    set_backend(with_time_limits(os::make_system_printer_backend()));
    strip_ = dir_.file(std::string("S-WATCH-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jpg").string();
    cv::imwrite(strip_, cv::Mat(1800, 1200, CV_8UC3, cv::Scalar(70, 90, 110)));
    test::printer_mode(queue_, "recover");
  }
  void TearDown() override {
    test::printer_mode(queue_, "recover");
    test::shell_output("cancel -a " + queue_);
    set_backend(nullptr);
  }
  PrintRequest request() const {
    PrintRequest q;
    q.printer_name = queue_;
    q.follow_limit = 30s;
    return q;
  }
  SessionPrint session(int paid) const { return {"S-WATCH", paid, 0, paid, strip_, strip_}; }
  long resumes() const {
    return std::count_if(lines_.begin(), lines_.end(), [](const std::string& l) { return l.find(" dilanjutkan ") != std::string::npos; });
  }

  std::string queue_ = "Tav_rig";
  test::TempAppDir dir_;
  std::string strip_;
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
  std::vector<std::string> lines_;
  PrinterWatch watch_{[] { return backend(); }, [this] { return now_; }, [this](const std::string& l) { lines_.push_back(l); },
                      {30s}};
};

// Each trouble the test printer can have, as the watch reads it from the
// scheduler after a customer's sheet met it.
TEST_F(WatchRig, EachTroubleAtThePrinterIsReadFromTheScheduler) {
  const std::pair<const char*, const char*> rows[] = {{"paper-out", "Kertas habis"},
                                                      {"jam", "Kertas macet"},
                                                      {"ink-out", "Tinta atau pita habis"},
                                                      {"cover-open", "Penutup printer terbuka"},
                                                      {"offline", "Printer tidak tersambung"}};
  for (const auto& [mode, customer] : rows) {
    SCOPED_TRACE(mode);
    test::printer_mode(queue_, mode);
    PrintJournal j(dir_.file(std::string("journal-") + mode + ".json"));
    EXPECT_TRUE(print_for_session(j, request(), session(1)).waiting);
    const PrinterReadiness r = watch_.look(queue_);
    EXPECT_FALSE(r.ready);
    EXPECT_EQ(r.customer, customer);
    EXPECT_TRUE(r.stopped_by_error);
    if (std::string(mode) == "ink-out") {
      ASSERT_FALSE(r.look.markers.empty());
      EXPECT_EQ(r.look.markers[0].level, 0);   // the ribbon ran out
    }
    // The scheduler keeps the printer's error until a job went through: the
    // waiting one, once the queue is enabled again.
    test::printer_mode(queue_, "recover");
    const PaidPrintResult after = print_for_session(j, request(), session(1));
    EXPECT_TRUE(after.ok) << after.customer;
    EXPECT_EQ(after.printed_total, 1);
  }

  // Low paper is said, and the sheet still prints.
  test::printer_mode(queue_, "low-paper");
  PrintJournal j(dir_.file("journal-low.json"));
  EXPECT_TRUE(print_for_session(j, request(), session(1)).ok);
  const PrinterReadiness low = watch_.look(queue_);
  EXPECT_TRUE(low.ready) << low.operator_text;
  EXPECT_EQ(low.warnings, std::vector<std::string>{"media-low-warning"});
  ASSERT_FALSE(low.look.markers.empty());
  EXPECT_EQ(low.look.markers[0].name, "Ribbon");
  EXPECT_EQ(low.look.markers[0].level, 80);
}

// The tray runs empty under a paid sheet: its job waits in the stopped queue
// and no sale is made while it does; a refill alone leaves the queue stopped;
// the watch resumes it 30 s later, the waiting sheet prints exactly once
// (never submitted again), is reported once, and the printer reads ready.
TEST_F(WatchRig, AfterARefillTheWatchResumesTheQueueAndTheOwedSheetPrintsOnce) {
  const int before = test::sheets_out(queue_);
  test::printer_mode(queue_, "paper-out");
  PrintJournal j(dir_.file("journal.json"));
  const PaidPrintResult first = print_for_session(j, request(), session(1));
  EXPECT_TRUE(first.waiting) << first.customer;
  EXPECT_TRUE(j.reports_due().empty());
  EXPECT_EQ(watch_.look(queue_).customer, "Kertas habis");
  EXPECT_TRUE(print_for_session(j, request(), {"S-WATCH-2", 1, 0, 1, strip_, strip_}).refused);   // no other sheet begun

  test::printer_mode(queue_, "refill");
  now_ += 10s;
  EXPECT_FALSE(watch_.look(queue_).ready);   // nobody has told the scheduler
  EXPECT_EQ(resumes(), 0);
  now_ += 20s;
  const PrinterReadiness resumed = watch_.look(queue_);
  EXPECT_EQ(resumes(), 1);
  EXPECT_NE(resumed.look.state, "stopped");
  now_ += 3s;
  watch_.look(queue_);
  EXPECT_EQ(resumes(), 1);   // once

  EXPECT_EQ(test::sheets_out_once(queue_, before + 1) - before, 1);
  EXPECT_TRUE(settle_open_batches(j, 30s, AFTER_WAITING).empty());
  ASSERT_EQ(j.reports_due().size(), 1u);
  EXPECT_TRUE(j.batch(j.reports_due()[0])->ok) << j.batch(j.reports_due()[0])->message;
  const PaidPrintResult again = print_for_session(j, request(), session(1));
  EXPECT_TRUE(again.ok) << again.customer;
  EXPECT_EQ(again.printed_total, 1);
  const PrinterReadiness after = watch_.look(queue_);
  EXPECT_TRUE(after.ready) << after.operator_text;
  EXPECT_EQ(test::sheets_out(queue_) - before, 1);   // printed once, never submitted again
}

// The operator's resume comes at once, also for a queue paused by hand.
TEST_F(WatchRig, TheOperatorsResumeComesAtOnce) {
  test::shell_output("cupsdisable " + queue_);
  EXPECT_EQ(watch_.look(queue_).customer, "Printer dijeda");
  watch_.resume_now();
  const PrinterReadiness r = watch_.look(queue_);
  EXPECT_TRUE(r.ready) << r.operator_text;
  EXPECT_EQ(resumes(), 1);
}

}  // namespace
}  // namespace tavelune::printer
