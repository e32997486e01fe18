#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "core_logic/printer/job_follow.hpp"
#include "core_logic/printer/paid_print.hpp"
#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "support/fake_printer.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune::printer {
namespace {

using namespace std::chrono_literals;

class PaidPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = std::make_shared<test::FakePrinter>();
    set_backend(fake_);
    strip_ = dir_.file("S-1.jpg").string();
    cv::imwrite(strip_, cv::Mat(1800, 1200, CV_8UC3, cv::Scalar(80, 80, 80)));
  }
  void TearDown() override { set_backend(nullptr); }

  PrintRequest request() const {
    PrintRequest q;
    q.printer_name = "Fake_Photo";
    q.follow_limit = 2s;
    return q;
  }
  SessionPrint session(int paid, int wanted) const { return {"S-1", paid, 0, wanted, strip_, strip_}; }
  std::filesystem::path journal_file() const { return dir_.file("cache/print_journal.json"); }

  test::TempAppDir dir_;
  std::shared_ptr<test::FakePrinter> fake_;
  std::string strip_;
};

TEST_F(PaidPrint, CompletedSheetsCountAndTheirReportIsDueOnce) {
  PrintJournal j(journal_file());
  const PaidPrintResult r = print_for_session(j, request(), session(3, 3));
  EXPECT_TRUE(r.ok) << r.customer;
  EXPECT_EQ(r.printed_total, 3);
  EXPECT_EQ(fake_->completed_count(), 3u);
  ASSERT_EQ(j.reports_due().size(), 1u);
  const auto b = *j.batch(j.reports_due()[0]);
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.strips, 3);
  j.reported(b.id);
  EXPECT_TRUE(PrintJournal(journal_file()).reports_due().empty());   // sent stays sent after a restart
  // Everything paid is out: a further request prints nothing.
  EXPECT_TRUE(print_for_session(j, request(), session(3, 3)).ok);
  EXPECT_EQ(fake_->printed_count(), 3u);
}

// A sheet the printer gives up (aborted), or that waits in a queue paused by
// hand, is not counted, its job is taken back so it cannot come out later, and
// only the sheets still owed are printed once the printer is back.
TEST_F(PaidPrint, AFailedSheetIsNotCountedAndOnlyTheRestIsPrintedAgain) {
  struct Row {
    const char* name;
    JobState end;
    bool queue_stops;
    const char* reasons;
    const char* customer;
  } rows[] = {{"paused by hand", JobState::pending, true, "paused", "Printer dijeda. 0 dari 2 lembar tercetak."},
              {"aborted", JobState::aborted, false, "media-empty-error", "Kertas habis. 0 dari 2 lembar tercetak."}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempAppDir dir;
    fake_ = std::make_shared<test::FakePrinter>();
    set_backend(fake_);
    PrintJournal j(dir.file("j.json"));
    fake_->end_state = row.end;
    fake_->end_reasons = row.reasons;
    fake_->stops_on_print = row.queue_stops;
    const PaidPrintResult r = print_for_session(j, request(), session(2, 2));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.customer, row.customer);
    EXPECT_EQ(r.printed_total, 0);
    EXPECT_EQ(fake_->printed_count(), 1u);   // stopped at the first sheet: nothing piles up
    if (row.queue_stops) {
      EXPECT_EQ(fake_->jobs[1], JobState::canceled);
    }
    const auto b = *j.batch(j.reports_due().at(0));
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.message.find(row.reasons), std::string::npos) << b.message;   // the operator gets the real reason
    EXPECT_NE(b.message.find("0 dari 2 lembar"), std::string::npos) << b.message;
    // While the queue stands stopped nothing is begun, nor submitted.
    if (row.queue_stops) {
      const PaidPrintResult again = print_for_session(j, request(), session(2, 2));
      EXPECT_TRUE(again.refused);
      EXPECT_EQ(again.customer, "Printer belum siap: Printer dijeda.");
      EXPECT_EQ(fake_->printed_count(), 1u);
      EXPECT_EQ(j.batches().size(), 1u);
    }
    fake_->end_state = JobState::completed;
    fake_->stops_on_print = false;
    fake_->stopped = false;
    const PaidPrintResult back = print_for_session(j, request(), session(2, 2));
    EXPECT_TRUE(back.ok) << back.customer;
    EXPECT_EQ(back.printed_total, 2);
    EXPECT_EQ(fake_->completed_count(), 2u);
  }
}

// The tray runs empty under a paid sheet: its job stays in the stopped queue,
// open in the journal and unreported, and no press begins anything while it
// waits. Once the queue goes on and the job completes, the sheet counts and is
// reported once, without being submitted again.
TEST_F(PaidPrint, ASheetStoppedByThePrinterWaitsAndCountsOnceItPrints) {
  PrintJournal j(journal_file());
  fake_->end_state = JobState::pending;
  fake_->stops_on_print = true;
  const PaidPrintResult r = print_for_session(j, request(), session(1, 1));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.waiting);
  EXPECT_EQ(r.customer, "Printer belum siap: Kertas habis. Lembar menunggu printer.");
  EXPECT_EQ(fake_->jobs[1], JobState::pending);   // never canceled
  EXPECT_EQ(j.unsettled().size(), 1u);
  EXPECT_TRUE(j.reports_due().empty());

  // Pressed again, or another paid session pressing: nothing is begun.
  const PaidPrintResult again = print_for_session(j, request(), session(1, 1));
  EXPECT_TRUE(again.waiting);
  EXPECT_EQ(again.customer, "Cetakan sebelumnya masih menunggu printer. Kertas habis.");
  const PaidPrintResult other = print_for_session(j, request(), {"S-2", 1, 0, 1, strip_, strip_});
  EXPECT_TRUE(other.refused);
  EXPECT_EQ(other.customer, "Printer belum siap: Kertas habis.");
  EXPECT_EQ(j.batches().size(), 1u);
  EXPECT_EQ(settle_open_batches(j, 2s, AFTER_WAITING).size(), 1u);   // the heartbeat's settle leaves it waiting
  EXPECT_EQ(fake_->printed_count(), 1u);

  // Refilled and resumed: the waiting job prints.
  fake_->stopped = false;
  fake_->jobs[1] = JobState::completed;
  EXPECT_TRUE(settle_open_batches(j, 2s, AFTER_WAITING).empty());
  EXPECT_EQ(j.strips_printed("S-1"), 1);
  ASSERT_EQ(j.reports_due().size(), 1u);
  const JournalBatch b = *j.batch(j.reports_due()[0]);
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.message, "1 dari 1 lembar tercetak di 'Fake_Photo' (setelah menunggu printer).");
  const PaidPrintResult after = print_for_session(j, request(), session(1, 1));
  EXPECT_TRUE(after.ok);
  EXPECT_EQ(after.printed_total, 1);
  EXPECT_EQ(fake_->printed_count(), 1u);   // one sheet for one paid
}

TEST_F(PaidPrint, ASheetRefusedAfterOthersWereAcceptedCountsTheAcceptedOnes) {
  PrintJournal j(journal_file());
  fake_->refuse_from = 3;
  const PaidPrintResult r = print_for_session(j, request(), session(3, 3));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.printed_total, 2);
  EXPECT_EQ(r.customer, "Printer menolak cetakan. 2 dari 3 lembar tercetak.");
  EXPECT_NE(j.batch(j.reports_due().at(0))->message.find("2 dari 3 lembar tercetak"), std::string::npos);
  fake_->refuse_from = 0;
  const PaidPrintResult again = print_for_session(j, request(), session(3, 3));   // "COBA LAGI"
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.printed_total, 3);
  EXPECT_EQ(fake_->completed_count(), 3u);   // 3 sheets for 3 paid
}

// Killed between steps: what the journal held is settled at the next start by
// asking the spooler, by job id or, when the id was never stored, by name.
TEST_F(PaidPrint, AfterACrashSheetsAreSettledByIdOrNameNeverPrintedAgain) {
  long long by_name = 0, lost = 0, by_id = 0;
  {
    PrintJournal j(journal_file());
    JournalBatch b;
    b.code = "S-1";
    b.printer = "Fake_Photo";
    b.file = strip_;
    b.strips = 2;
    by_name = j.begin(b);
    // Submitted, then killed before the job id was stored.
    const std::string name = j.sheet_submitting(by_name, 0);
    fake_->print_page("Fake_Photo", {}, printer::RgbView{}, {}, name, std::nullopt);
    // Recorded, never reached the spooler.
    j.sheet_submitting(by_name, 1);
    b.code = "S-2";
    lost = j.begin(b);
    j.sheet_submitting(lost, 0);
    b.reprint = true;
    b.log_id = 7;
    b.code.clear();
    b.strips = 1;
    by_id = j.begin(b);
    const std::string reprint_name = j.sheet_submitting(by_id, 0);
    j.sheet_submitted(by_id, 0, fake_->print_page("Fake_Photo", {}, printer::RgbView{}, {}, reprint_name, std::nullopt));
  }
  PrintJournal j(journal_file());
  EXPECT_EQ(j.unsettled().size(), 3u);
  EXPECT_TRUE(settle_open_batches(j, 2s).empty());
  EXPECT_EQ(j.strips_printed("S-1"), 1);
  EXPECT_EQ(j.strips_printed("S-2"), 0);
  EXPECT_EQ(j.reprint(7)->strips_printed(), 1);
  EXPECT_EQ(j.reports_due().size(), 3u);   // each print reported once
  EXPECT_NE(j.batch(by_name)->message.find("1 dari 2 lembar tercetak"), std::string::npos) << j.batch(by_name)->message;
  EXPECT_TRUE(j.batch(by_id)->ok);
  EXPECT_FALSE(j.batch(lost)->ok);
  // The session offers only the sheet that never came out.
  const PaidPrintResult r = print_for_session(j, request(), session(2, 2));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.printed_total, 2);
  EXPECT_EQ(fake_->printed_count(), 3u);   // two before the crash, one now
}

TEST_F(PaidPrint, NothingNewIsSubmittedWhileAnEarlierJobMayStillPrint) {
  PrintJournal j(journal_file());
  JournalBatch b;
  b.code = "S-1";
  b.printer = "Fake_Photo";
  b.file = strip_;
  const long long id = j.begin(b);
  const std::string name = j.sheet_submitting(id, 0);
  j.sheet_submitted(id, 0, fake_->print_page("Fake_Photo", {}, printer::RgbView{}, {}, name, std::nullopt));
  fake_->jobs[1] = JobState::processing;   // printing, slowly
  auto q = request();
  q.follow_limit = 300ms;
  std::thread finish([&] {
    std::this_thread::sleep_for(100ms);
    std::lock_guard lock(fake_->mutex);
    fake_->jobs[1] = JobState::completed;
  });
  const PaidPrintResult r = print_for_session(j, q, session(1, 1));
  finish.join();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.printed_total, 1);
  EXPECT_EQ(fake_->printed_count(), 1u);   // the waiting job was the paid sheet
}

// The kiosk stops waiting for a submission that does not come back, but the
// call goes on and may still hand the sheet over. Until it has come back the
// sheet is neither looked up as lost nor offered again; then it counts as it
// went, and is reported once.
TEST_F(PaidPrint, ASubmissionGivenUpKeepsItsBatchOpenUntilItsCallComesBack) {
  fake_->hold = true;
  set_backend(with_time_limits(fake_, {5s, 200ms}));
  PrintJournal j(journal_file());
  const PaidPrintResult r = print_for_session(j, request(), session(1, 1));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.customer, "Printer tidak menjawab. 0 dari 1 lembar tercetak.");
  ASSERT_EQ(j.unsettled().size(), 1u);
  const std::string name = j.batch(j.unsettled()[0])->sheets.at(0).job_name;
  EXPECT_TRUE(backend()->still_submitting(name));

  EXPECT_EQ(settle_open_batches(j, 2s).size(), 1u);
  const PaidPrintResult again = print_for_session(j, request(), session(1, 1));   // "COBA LAGI"
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.customer, "Cetakan sebelumnya masih menunggu printer. Printer tidak menjawab.");
  EXPECT_EQ(fake_->started, 1);
  EXPECT_TRUE(j.reports_due().empty());

  fake_->hold = false;   // the call comes back late: the job was made after all
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (backend()->still_submitting(name) && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(backend()->still_submitting(name));
  EXPECT_TRUE(settle_open_batches(j, 2s).empty());
  EXPECT_EQ(j.strips_printed("S-1"), 1);
  ASSERT_EQ(j.reports_due().size(), 1u);
  EXPECT_TRUE(j.batch(j.reports_due()[0])->ok);
  const PaidPrintResult after = print_for_session(j, request(), session(1, 1));
  EXPECT_TRUE(after.ok);
  EXPECT_EQ(after.printed_total, 1);
  EXPECT_EQ(fake_->started, 1);   // one sheet for one paid
}

TEST_F(PaidPrint, AJournalThatCannotBeReadIsKeptAsideNotWrittenOver) {
  std::filesystem::create_directories(journal_file().parent_path());
  std::ofstream(journal_file()) << "{\"batches\": [{\"id\": \"x\"";
  PrintJournal j(journal_file());
  EXPECT_FALSE(j.problem().empty());
  EXPECT_TRUE(j.batches().empty());
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(journal_file().parent_path()))
    aside += e.path().filename().string().rfind("print_journal.json.rusak-", 0) == 0;
  EXPECT_EQ(aside, 1);
}

// A spooler that stops answering while a job is followed: the job is left
// open (it may still print, and is settled later), neither waited for to the
// end of the follow limit nor canceled.
TEST(FollowJob, ASpoolerGoneQuietLeavesTheJobOpenWithinItsQuietTime) {
  test::FakePrinter fake;
  const int id = fake.print_page("Fake_Photo", {}, printer::RgbView{}, {}, "x", std::nullopt);
  fake.jobs[id] = JobState::processing;
  fake.silent = true;
  const auto start = std::chrono::steady_clock::now();
  const JobOutcome o = follow_job(fake, id, 120s, 10ms, 200ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  EXPECT_EQ(o.end, JobOutcome::End::unsettled);
  EXPECT_EQ(o.customer_reason, NO_ANSWER);
  EXPECT_EQ(fake.jobs[id], JobState::processing);
}

TEST(PrintTrouble, ReasonsInCustomerWords) {
  const std::pair<const char*, const char*> rows[] = {
      {"media-empty-error printer-stopped", "Kertas habis"}, {"media-needed", "Kertas habis"},
      {"media-jam-error", "Kertas macet"},                   {"marker-supply-empty-error", "Tinta atau pita habis"},
      {"cover-open-error", "Penutup printer terbuka"},       {"offline-report", "Printer tidak tersambung"},
      {"media-low-warning paused", "Printer dijeda"},        {"", "Printer dijeda"}};
  for (const auto& [reasons, text] : rows) EXPECT_EQ(trouble_of(reasons, true, "x"), text) << reasons;
  EXPECT_EQ(trouble_of("", false, "Printer gagal mencetak"), "Printer gagal mencetak");
}

// A spooler that never answers costs the caller its time limit, no more; the
// hanging calls do not pile up threads.
TEST(TimedBackend, ASpoolerThatNeverAnswersIsGivenUpWithinTheLimit) {
  auto fake = std::make_shared<test::FakePrinter>();
  fake->hold = true;
  auto timed = with_time_limits(fake, {200ms, 200ms});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(timed->print_page("Fake_Photo", {}, printer::RgbView{}, {}, "x", std::nullopt), NoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(timed->default_printer(), "Fake_Photo");   // other calls still answer
  fake->hold = false;
}

}  // namespace
}  // namespace tavelune::printer
