#include <gtest/gtest.h>

#include <deque>

#include "core_logic/printer/printer_watch.hpp"
#include "support/fake_printer.hpp"

namespace tavelune::printer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A printer whose queue the test sets, and which a resume lets go on (or,
// still out of paper, stops again at once).
struct WatchedPrinter : test::FakePrinter {
  PrinterLook now;
  int resumes = 0;
  bool stops_again = false;   // the trouble is still there: the waiting job stops the queue again
  PrinterLook printer_look(const std::string& name) override {
    PrinterLook l = now;
    l.name = name;
    return l;
  }
  bool resume_printer(const std::string&) override {
    ++resumes;
    if (!stops_again) {
      now.state = "idle";
      std::erase(now.reasons, "paused");
    }
    return true;
  }
};

class Watch : public ::testing::Test {
 protected:
  Watch()
      : printer_(std::make_shared<WatchedPrinter>()),
        watch_([p = printer_] { return p; }, [this] { return now_; }, [this](const std::string& l) { lines_.push_back(l); },
               {30s}) {
    printer_->now.found = true;
  }
  PrinterReadiness look() { return watch_.look("Tav_rig"); }
  void stop_for(std::vector<std::string> reasons) {
    printer_->now.state = "stopped";
    printer_->now.reasons = std::move(reasons);
  }

  std::shared_ptr<WatchedPrinter> printer_;
  Clock::time_point now_{};
  std::vector<std::string> lines_;
  PrinterWatch watch_;
};

TEST_F(Watch, LogsOneLinePerChangeOfStateNotPerLook) {
  look();
  look();
  printer_->now.jobs_waiting = 1;   // a sheet in the queue is no change of state
  look();
  stop_for({"media-empty-error"});
  EXPECT_EQ(look().customer, "Kertas habis");
  look();
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0], "Tav_rig: Printer siap (idle)");
  EXPECT_EQ(lines_[1], "Tav_rig: Kertas habis (stopped; media-empty-error; 1 cetakan menunggu)");
}

// A queue stopped by a printer error is resumed 30 s after the stop was seen
// and every 30 s while it stops again; each resume is one line.
TEST_F(Watch, AnErrorStopIsResumedAtAGentleIntervalAndEachResumeLoggedOnce) {
  printer_->stops_again = true;
  stop_for({"media-empty-error", "paused"});
  look();
  now_ += 29s;
  look();
  EXPECT_EQ(printer_->resumes, 0);
  now_ += 1s;
  look();
  EXPECT_EQ(printer_->resumes, 1);
  now_ += 10s;
  look();
  EXPECT_EQ(printer_->resumes, 1);
  now_ += 20s;
  look();
  EXPECT_EQ(printer_->resumes, 2);
  const auto resumed = std::count_if(lines_.begin(), lines_.end(), [](const std::string& l) {
    return l == "antrean Tav_rig dilanjutkan otomatis (Kertas habis)";
  });
  EXPECT_EQ(resumed, 2);
  EXPECT_EQ(lines_.size(), 3u);   // the stop, and the two resumes
}

TEST_F(Watch, AQueuePausedByHandWaitsForTheOperatorWhoseResumeComesAtOnce) {
  // Paused by hand while the printer has trouble too (Windows tells them
  // apart): still the operator's to resume.
  stop_for({"paused", "media-empty-error"});
  printer_->now.paused_by_hand = true;
  look();
  now_ += 5min;
  EXPECT_EQ(look().customer, "Kertas habis");
  EXPECT_EQ(printer_->resumes, 0);
  printer_->now.paused_by_hand = false;
  stop_for({"paused"});
  look();
  now_ += 5min;
  EXPECT_EQ(look().customer, "Printer dijeda");
  EXPECT_EQ(printer_->resumes, 0);
  watch_.resume_now();
  const PrinterReadiness r = look();
  EXPECT_EQ(printer_->resumes, 1);
  EXPECT_TRUE(r.ready);
  EXPECT_EQ(lines_.back(), "Tav_rig: Printer siap (idle)");
  look();
  EXPECT_EQ(printer_->resumes, 1);
}

// After a resume the scheduler keeps the printer's last error until a job
// runs: the operator who resumed has seen the printer, so that error no
// longer blocks, until the queue stops again.
TEST_F(Watch, TheOperatorsResumeVouchesForAKeptErrorUntilTheQueueStopsAgain) {
  stop_for({"media-empty-error", "paused"});
  look();
  printer_->now.state = "idle";
  printer_->now.reasons = {"media-empty-error"};   // resumed by the watch, error kept
  EXPECT_FALSE(look().ready);
  watch_.resume_now();
  PrinterReadiness r = look();
  EXPECT_TRUE(r.ready);
  EXPECT_EQ(r.look.reasons, std::vector<std::string>{"media-empty-error"});   // still reported
  stop_for({"media-empty-error", "paused"});
  EXPECT_FALSE(look().ready);
  printer_->now.state = "idle";
  printer_->now.reasons = {"media-empty-error"};
  EXPECT_FALSE(look().ready);
}

TEST_F(Watch, WithoutAPrintingStackNothingIsKnownAndAMissingQueueIsNotConnected) {
  PrinterWatch none([] { return std::shared_ptr<PrinterBackend>(); }, [] { return Clock::time_point{}; },
                    [](const std::string&) {}, {});
  EXPECT_FALSE(none.look("Tav_rig").known);
  printer_->now.found = false;
  const PrinterReadiness r = look();
  EXPECT_TRUE(r.known);
  EXPECT_EQ(r.customer, "Printer tidak tersambung");
  watch_.resume_now();
  look();
  EXPECT_EQ(printer_->resumes, 0);   // nothing to resume
}

}  // namespace
}  // namespace tavelune::printer
