// The print desk on its own, with stand-ins for the session, the server and
// the paper stock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core_logic/session/session_record.hpp"
#include "services/content/content_store.hpp"
#include "services/print/print_desk.hpp"
#include "support/fake_printer.hpp"
#include "support/service_stand_ins.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

// Runs the Qt event loop while waiting, so that work delivered as events can finish. The condition
// is tested once more after the loop, so one that comes true just at the deadline still counts.
// Each pass handles events for at most about 20 ms.
template <typename Pred>
bool wait_until(Pred done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class Desk : public ::testing::Test {
 protected:
  test::TempAppDir dir_;
  test::StandInServer server_;
  test::StandInSession session_;
  test::StandInPaper paper_;
  test::StandInConfig config_;
  std::string shop_;
  PrintDesk desk_{{server_, session_, paper_, config_, [this] { return shop_; }}, {.print_follow_ms = 1000}};
};

TEST_F(Desk, PrintRequestsThatMustNotPrint) {
  struct Case {
    const char* name;
    Record session;
    bool unconfirmed;
    std::string told;
  };
  const std::vector<Case> cases{
      {"no session", Record(), false, "Sesi tidak ditemukan."},
      {"payment not yet confirmed", Record{{"code", "S-1"}, {"paid", true}, {"qty", 2}}, true, RESUME_WAIT_TEXT},
      {"all paid sheets printed", Record{{"code", "S-1"}, {"paid", true}, {"qty", 2}, {"printed", 2}}, false,
       "Sudah dicetak 2 dari 2 lembar yang dibayar."},
  };
  // Each row fails for one reason. In the last, qty 2 and printed 2 leave 0 sheets, so asking for
  // 1 more is refused although the session is paid.
  for (const auto& c : cases) {
    session_.session = c.session;
    session_.unconfirmed = c.unconfirmed;
    std::optional<std::pair<bool, std::string>> result;
    desk_.request_print(1, [&](bool ok, const std::string& m) { result = std::pair{ok, m}; });
    ASSERT_TRUE(result) << c.name;   // answered at once, nothing started
    EXPECT_FALSE(result->first) << c.name;
    EXPECT_EQ(result->second, c.told) << c.name;
  }
}

TEST_F(Desk, FinalisationWithoutPhotosIsRefusedAtOnce) {
  // The session exists and is paid, which leaves the empty photo list as the reason for the
  // refusal.
  session_.session = Record{{"code", "S-1"}, {"paid", true}};
  std::optional<std::pair<bool, std::string>> result;
  desk_.finalize_photos({}, [&](bool ok, const std::string& m) { result = std::pair{ok, m}; });
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (std::pair<bool, std::string>(false, "Belum ada foto yang diambil.")));
}

TEST_F(Desk, CaptionIsTheShopNameOrTheHouseName) {
  EXPECT_EQ(desk_.strip_caption(), "TAVELUNE");
  shop_ = "studio ceria";
  // The shop's name is put in capitals, and the desk picks up the change without being rebuilt.
  EXPECT_EQ(desk_.strip_caption(), "STUDIO CERIA");
}

TEST_F(Desk, PrintOptionsComeFromTheConfiguration) {
  config_.record = Record{{"printer_name", "DNP"}, {"paper_w_mm", 102}, {"paper_h_mm", 152}, {"print_borderless", true}};
  const printer::PrintRequest q = desk_.opsi_cetak();
  EXPECT_EQ(q.printer_name, "DNP");
  // The size is an optional pair, width first, in millimetres.
  ASSERT_TRUE(q.kertas_mm);
  EXPECT_EQ(*q.kertas_mm, (std::pair<double, double>{102, 152}));
  EXPECT_TRUE(q.borderless);
  // The configuration above names no fit, so this is the default.
  EXPECT_EQ(q.muat, "pas");
}

// A print the spooler did not answer about stays open; a later heartbeat,
// once the spooler answers again, settles it, counts its sheet for the
// session and reports it, once however many heartbeats follow.
TEST_F(Desk, APrintLeftOpenIsSettledAtALaterHeartbeatAndReportedOnce) {
  // Shared with the printer module, so the test can switch silent on and off while the module uses
  // the same object.
  auto fake = std::make_shared<test::FakePrinter>();
  printer::set_backend(fake);
  session_.session = Record{{"code", "S-1"}, {"paid", true}, {"qty", 2}};
  printer::PrintJournal& journal = desk_.print_journal();
  printer::JournalBatch b;
  b.code = "S-1";
  b.printer = "Fake_Photo";
  b.file = "S-1.jpg";
  // Builds by hand the journal of a print that was sent but not followed to its end. The sheet is
  // noted as submitting first, because that call returns the name the page is printed under; the
  // job the printer gives back is then recorded for the same sheet.
  const long long id = journal.begin(b);
  const std::string name = journal.sheet_submitting(id, 0);
  journal.sheet_submitted(id, 0, fake->print_page("Fake_Photo", {}, printer::RgbView{}, {}, name, std::nullopt));

  fake->silent = true;
  desk_.settle_and_report();
  // Settling goes on after the call returns, so the journal is read only once it has stopped.
  ASSERT_TRUE(wait_until([&] { return !desk_.settling(); }));
  EXPECT_EQ(journal.batch(id)->report, printer::ReportState::open);
  EXPECT_TRUE(server_.kept.empty());

  fake->silent = false;
  // Three heartbeats, but the counts below must be 1 and not 3: once the batch is marked sent,
  // later ones neither count nor report it again.
  for (int beat = 0; beat < 3; ++beat) {
    desk_.settle_and_report();
    ASSERT_TRUE(wait_until([&] { return !desk_.settling() && journal.batch(id)->report == printer::ReportState::sent; }));
  }
  EXPECT_EQ(session::printed(session_.session), 1);
  ASSERT_EQ(server_.kept.size(), 1u);   // the server is away: the outbox holds the one report
  EXPECT_EQ(server_.kept[0].value("status", ""), "success");
  // The backend is shared by the whole process, so the fake is taken out before other tests run.
  printer::set_backend(nullptr);
}

TEST(PaperStock, TheStoreCountsSheetsDownNeverBelowNothing) {
  ContentStore store;
  store.set_paper_stock(3);
  store.take_paper(2);
  EXPECT_EQ(store.paper_stock(), 1);
  // Taking 5 from 1 stops at 0 instead of going to -4.
  store.take_paper(5);
  EXPECT_EQ(store.paper_stock(), 0);
}

}  // namespace
}  // namespace tavelune
