/*
 * Drives the payment screen against a simulated server: price and quantity, QRIS payment,
 * vouchers, edit handles and the skip for a session already paid. The fixture starts the simulator
 * and pairs with it, and most tests then call start(), which opens the page and waits for its
 * price. Page and tests share app_->session: the page writes quantity, price and payment method
 * there, and the tests change it to set up a case. Answers come in asynchronously, so a check on a
 * result has to follow a wait that lets events run. An unchanged generation() stands as proof that
 * a press started no new request.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "admin_sim.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/api/api_client.hpp"
#include "support/canvas_texts.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "support/test_sim.hpp"
#include "ui_screens/edit_handle.hpp"
#include "ui_screens/payment_page.hpp"

namespace tavelune {
namespace {

using View = PaymentPage::View;

// A paired kiosk with a kolase session on the payment screen, against the simulator.
class Payment : public ::testing::Test {
 protected:
  // Pairs through a client of its own, so the page starts with an id and token that this simulator
  // issued itself.
  void SetUp() override {
    sim::SimOptions o = test::test_sim_options();
    o.paid_after_polls = 1;   // paid at the first status poll
    sim_ = test::start_test_sim(o);
    ASSERT_TRUE(sim_);
    ApiClient pairer(sim_->base_url());
    const Record reply = pairer.pair(sim_->pairing_code(), "booth", "Linux", "1.1.4");
    config_ = Record{{"server_url", sim_->base_url()}, {"device_id", reply["device_id"]}, {"device_token", reply["device_token"]}};
  }
  // The app goes first, while the server it talks to is still running.
  void TearDown() override {
    app_.reset();
    sim_->stop();
  }
  PaymentPage& start(const Record& session_extra = Record::object(), bool wait_for_price = true) {
    PaymentPage& p = test::show_paired_screen<PaymentPage>(
        dir_, app_, "PaymentPage", 1280, false,
        [&](PhotoBoothApp& a) {
          a.payment_info["qris_ready"] = true;
          a.session = Record{{"code", "S-1"}, {"layout", "Kolase & Strip"}, {"layout_key", "kolase"}, {"harga", 20000}, {"qty", 1}};
          // Copied last, so a key from the test replaces the default of the same name.
          for (auto it = session_extra.begin(); it != session_extra.end(); ++it) a.session[it.key()] = it.value();
        },
        config_);
    if (wait_for_price) price_arrives(p);
    return p;
  }
  // Ends on either outcome: a price, or a message other than the "Menghitung" one shown while
  // waiting. An error message therefore ends it too, and a test that needs the price must check
  // price_info() itself. A failed ASSERT here leaves only this helper, not the test that called
  // it.
  void price_arrives(PaymentPage& p) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.price_info().is_object() || (!p.price_msg().empty() && p.price_msg().find("Menghitung") == std::string::npos); }, 5000));
  }
  // Takes the expected gross from the server instead of a fixed number, with the session's own
  // choice and only the count replaced. A reply without a gross gives 0.
  long long server_gross_for(int qty) {
    Record choice = app_->session_choice();
    choice["copies"] = qty;
    choice["qty"] = qty;
    return ApiClient(sim_->base_url(), text_or(config_, "device_token", "")).payment_price(choice).value("gross", 0LL);
  }
  std::unique_ptr<sim::AdminSim> sim_;
  Record config_;
  // Outlives app_, which is declared after it and so destroyed before it.
  test::TempAppDir dir_;
  std::unique_ptr<PhotoBoothApp> app_;
};

TEST_F(Payment, QuantityLimitsAndOnlyTheLastPriceCounts) {
  PaymentPage& p = start();
  ASSERT_TRUE(p.price_info().is_object()) << p.price_msg();
  p._change_qty(+1);
  p._change_qty(+1);   // the reply to the first change arrives stale
  // Without this wait the gross could be compared before the stale reply had its chance to
  // overwrite it.
  ASSERT_TRUE(test::wait_for_server_calls(*app_));   // both replies are in
  EXPECT_EQ(app_->session["qty"], 3);
  EXPECT_EQ(p.price_info()["gross"], server_gross_for(3));
  // From 3, five presses would reach 8, so this proves the cap only while MAX_QTY is below 8, and
  // reaches it only up to 8.
  for (int i = 0; i < 5; ++i) p._change_qty(+1);
  EXPECT_EQ(app_->session["qty"], PaymentPage::MAX_QTY);
  const int gen = p.generation();
  p._change_qty(+1);   // at the top: nothing, no request
  EXPECT_EQ(p.generation(), gen);

  // A bundle of two copies raises the lower limit: eight presses down must stop at 2, not at 1.
  app_->session["bundle"] = Record{{"copies", 2}};
  for (int i = 0; i < 8; ++i) p._change_qty(-1);
  EXPECT_EQ(app_->session["qty"], 2);
}

// While a voucher check is out the stepper is still: a press would change
// the bill being checked and make the check's answer stale.
TEST_F(Payment, StepperWaitsForAVoucherCheck) {
  sim_->control("voucher", {{"code", "HEMAT5K"}, {"potongan", 5000}, {"label", "Hemat"}, {"kuota", 5}});
  PaymentPage& p = start();
  // Set only after start() has its price, so that the delay holds back the voucher check and
  // leaves time to press the stepper meanwhile.
  sim_->control("fault", {{"endpoint", "api_payment.php"}, {"kind", "delay"}, {"delay_ms", 500}});
  p.show_sub_view(View::VoucherView);
  for (char c : std::string("HEMAT5K")) p.handle_virtual_key(std::string(1, c));
  p.apply_voucher();
  ASSERT_TRUE(p.busy());
  const int gen = p.generation();
  p._change_qty(+1);
  EXPECT_EQ(app_->session["qty"], 1);
  EXPECT_EQ(p.generation(), gen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.busy(); }, 5000));
  EXPECT_NE(p.voucher_msg().find("dibayar QRIS"), std::string::npos) << p.voucher_msg();   // the check's answer counted
}

TEST_F(Payment, QrisPaysAfterPollingAndMovesOn) {
  PaymentPage& p = start();
  p.start_qris();
  EXPECT_EQ(p.current_view(), View::QRISView);
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_or(p.current_payment(), "status", "") == "pending"; }, 5000));
  EXPECT_TRUE(p.polling());
  EXPECT_FALSE(p.canvas().find_withtag("cancel").empty());
  // Waits for the page change, not for the paid state, so the limit has to cover the polling and
  // the move together.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name.value_or("") == "FramesPage"; }, 20000));
  EXPECT_TRUE(app_->session.value("paid", false));
  EXPECT_EQ(app_->session["payment_method"], "qris");
}

TEST_F(Payment, LateAnswersAndBackCancelAtTheServer) {
  PaymentPage& p = start();
  p.start_qris();
  // Changed before any wait lets events run, so the answer finds a session other than the one it
  // was asked for. Kept, it would tie the payment of S-1 to S-2.
  app_->session["code"] = "S-2";   // a new session before the answer
  ASSERT_TRUE(test::wait_for_server_calls(*app_));
  EXPECT_FALSE(p.current_payment().is_object() && p.current_payment().contains("payment_id"));
  EXPECT_FALSE(p.busy());

  app_->session["code"] = "S-1";
  p.show_sub_view(View::MethodSelectionView);
  p.start_qris();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_or(p.current_payment(), "status", "") == "pending"; }, 5000));
  // Read before go_back(), which ends the payment on the page.
  const long long id = p.current_payment()["payment_id"];
  p.go_back();
  EXPECT_EQ(p.current_view(), View::MethodSelectionView);
  EXPECT_FALSE(p.polling());
  // Read from the simulator's state: a status poll of our own would count as
  // one and could mark the payment paid before the cancel arrives.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Matched by id, since the list may also hold a payment from the first half of the test.
    const Record payments = sim_->state()["payments"];
    for (const auto& pay : payments)
      if (pay.value("payment_id", -1LL) == id) return text_or(pay, "status", "") == "cancelled";
    return false;
  }, 5000));
}

TEST_F(Payment, QrisNotReadyIsMutedAndInert) {
  PaymentPage& p = start();
  app_->payment_info["qris_ready"] = false;
  // The flag changed after the page was drawn, so the cards need a redraw to show it.
  p.redraw_ui();
  // The card's title in the muted colour (the usable voucher card's in ink), with its note.
  auto title_colour = [&](const std::string& card, const std::string& title) {
    for (int id : p.canvas().find_withtag("method_" + card))
      if (p.canvas().text_of(id) == title) return p.canvas().fill_of(id);
    // An invalid colour means that no such text is on the card; the check for the note relies on
    // this.
    return QColor();
  };
  EXPECT_EQ(title_colour("qris", "QRIS"), QColor(QString::fromStdString(glass::MUTED)));
  EXPECT_EQ(title_colour("voucher", "Voucher"), QColor(QString::fromStdString(glass::INK)));
  EXPECT_TRUE(title_colour("qris", "Belum diatur admin").isValid());
  // A tap asks the server for nothing and stays on the method view.
  const int gen = p.generation();
  const QPoint at = p.canvas().bbox("method_qris").center().toPoint();
  QTest::mouseClick(p.canvas().viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(p.current_view(), View::MethodSelectionView);
  EXPECT_EQ(p.generation(), gen);
  EXPECT_FALSE(p.busy());
  EXPECT_TRUE(sim_->state()["payments"].empty());
}

TEST_F(Payment, VoucherRules) {
  // The session costs 20000, so this voucher covers the bill and the 5000 one leaves a remainder.
  sim_->control("voucher", {{"code", "PROMO20K"}, {"potongan", 20000}, {"label", "Promo"}, {"kuota", 5}});
  sim_->control("voucher", {{"code", "HEMAT5K"}, {"potongan", 5000}, {"label", "Hemat"}, {"kuota", 5}});
  PaymentPage& p = start();
  p.show_sub_view(View::VoucherView);
  const int gen = p.generation();
  for (const char* k : {"A", "B", "C"}) p.handle_virtual_key(k);
  p.handle_virtual_key("\u2713");
  EXPECT_EQ(p.voucher_msg(), "Kode minimal 4 karakter.");
  EXPECT_EQ(p.generation(), gen);   // no server call
  // The refused code stays in the entry: ABC plus these six makes nine, one more than fits.
  for (const char* k : {"D", "E", "F", "G", "H", "I"}) p.handle_virtual_key(k);
  EXPECT_EQ(p.voucher_input(), "ABCDEFGH");   // the ninth is ignored

  // A voucher that leaves a remainder: the message, then QRIS for the rest.
  p.show_sub_view(View::VoucherView);
  // Showing the view again has to empty the entry, as ABCDEFGH already fills all eight places.
  for (char c : std::string("HEMAT5K")) p.handle_virtual_key(std::string(1, c));
  p.apply_voucher();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.voucher_msg().find("dibayar QRIS") != std::string::npos; }, 5000));
  // rfind from position 0 tests the start only; the amount left to pay is not fixed here.
  EXPECT_EQ(p.voucher_msg().rfind("Hemat: \u2212Rp 5.000 \u00B7 sisa Rp ", 0), 0u) << p.voucher_msg();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.current_view() == View::QRISView; }, 3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_or(p.current_payment(), "status", "") == "pending"; }, 5000));
  EXPECT_EQ(p.current_payment()["discount"], 5000);
  p.go_back();

  // A voucher that covers the bill.
  p.show_sub_view(View::VoucherView);
  for (char c : std::string("PROMO20K")) p.handle_virtual_key(std::string(1, c));
  p.apply_voucher();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.current_view() == View::LunasView; }, 5000));
  EXPECT_EQ(p.paid_info(), "Promo  \u00B7  hemat Rp 20.000");
  EXPECT_EQ(app_->session["payment_method"], "voucher");
  EXPECT_EQ(app_->session["harga"], 0);
}

TEST_F(Payment, EditHandlesOnlyForWhatTheViewDraws) {
  // Opened directly, not through start(), because edit mode is on and no session is prepared.
  PaymentPage& p = test::show_paired_screen<PaymentPage>(dir_, app_, "PaymentPage", 1280, true, {}, config_);
  p.begin_edit();
  auto visible_moves = [&] {
    QStringList out;
    // findChildren also returns hidden handles, hence the visibility test; the leading sign picks
    // out the move handles.
    for (auto* h : p.findChildren<EditHandle*>())
      if (h->isVisible() && h->text().startsWith(QString::fromUtf8("\u2725"))) out << h->text();
    return out;
  };
  EXPECT_EQ(visible_moves().size(), 4);   // title, summary and the two method cards
  p.show_sub_view(View::QRISView);
  EXPECT_EQ(visible_moves(), QStringList{QString::fromUtf8("\u2725 Panel QRIS / voucher")});
  p.end_edit();
}

TEST_F(Payment, ArrivingPaidGoesStraightOn) {
  // Does not wait for a price, since the page is expected to leave at once.
  start({{"paid", true}}, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name.value_or("") == "FramesPage"; }, 2000));
}

}  // namespace
}  // namespace tavelune
