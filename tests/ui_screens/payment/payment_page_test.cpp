#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "admin_sim.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/api/api_client.hpp"
#include "core_logic/printer/printer_readiness.hpp"
#include "support/canvas_texts.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "support/test_sim.hpp"
#include "ui_screens/toolkit/edit_handle.hpp"
#include "ui_screens/toolkit/theme.hpp"
#include "ui_screens/payment/payment_page.hpp"

namespace tavelune {
namespace {

using View = PaymentPage::View;

// A paired kiosk with a kolase session on the payment screen, against the simulator.
class Payment : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimOptions o = test::test_sim_options();
    o.paid_after_polls = paid_after_polls_;
    sim_ = test::start_test_sim(o);
    ASSERT_TRUE(sim_);
    config_ = test::paired_config(*sim_);
  }
  void TearDown() override {
    app_.reset();
    sim_->stop();
  }
  PaymentPage& start(const Record& session_extra = Record::object(), bool wait_for_price = true) {
    PaymentPage& p = test::show_paired_screen<PaymentPage>(
        dir_, app_, "PaymentPage", 1280, false,
        [&](PhotoBoothApp& a) {
          a.content_store().set_payment_value("qris_ready", true);
          a.session_keeper().set_record(Record{{"code", "S-1"}, {"layout", "Kolase & Strip"}, {"layout_key", "kolase"}, {"harga", 20000}, {"qty", 1}});
          for (auto it = session_extra.begin(); it != session_extra.end(); ++it) a.session_keeper().update_record([&](Record& s) { s[it.key()] = it.value(); });
        },
        config_);
    if (wait_for_price) price_arrives(p);
    return p;
  }
  void price_arrives(PaymentPage& p) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().price_info().is_object() || (!p.flow().price_msg().empty() && p.flow().price_msg().find("Menghitung") == std::string::npos); }, 5000));
  }
  long long server_gross_for(int qty) {
    Record choice = app_->session_keeper().choice();
    choice["copies"] = qty;
    choice["qty"] = qty;
    return ApiClient(sim_->base_url(), text_or(config_, "device_token", "")).payment_price(choice).value("gross", 0LL);
  }
  // The status of one payment as the simulator holds it.
  std::string server_status(long long payment_id) {
    const Record payments = sim_->state()["payments"];
    for (const auto& pay : payments)
      if (pay.value("payment_id", -1LL) == payment_id) return text_or(pay, "status", "");
    return "";
  }
  std::string newest_server_status() {
    const Record payments = sim_->state()["payments"];
    return payments.empty() ? "" : text_or(payments.back(), "status", "");
  }
  int paid_after_polls_ = 1;   // paid at the first status poll
  std::unique_ptr<sim::AdminSim> sim_;
  Record config_;
  test::TempAppDir dir_;
  std::unique_ptr<PhotoBoothApp> app_;
};

// A simulator whose QRIS payments stay pending until told otherwise.
class PaymentNeverPaid : public Payment {
 protected:
  PaymentNeverPaid() { paid_after_polls_ = 1000; }
};

TEST_F(Payment, QuantityLimitsAndOnlyTheLastPriceCounts) {
  PaymentPage& p = start();
  ASSERT_TRUE(p.flow().price_info().is_object()) << p.flow().price_msg();
  p.flow()._change_qty(+1);
  p.flow()._change_qty(+1);   // the reply to the first change arrives stale
  ASSERT_TRUE(test::wait_for_server_calls(*app_));   // both replies are in
  EXPECT_EQ(app_->session_keeper().record()["qty"], 3);
  EXPECT_EQ(p.flow().price_info()["gross"], server_gross_for(3));
  for (int i = 0; i < 5; ++i) p.flow()._change_qty(+1);
  EXPECT_EQ(app_->session_keeper().record()["qty"], PaymentFlow::MAX_QTY);
  const int gen = p.flow().generation();
  p.flow()._change_qty(+1);   // at the top: nothing, no request
  EXPECT_EQ(p.flow().generation(), gen);

  app_->session_keeper().update_record([&](Record& s) { s["bundle"] = Record{{"copies", 2}}; });
  for (int i = 0; i < 8; ++i) p.flow()._change_qty(-1);
  EXPECT_EQ(app_->session_keeper().record()["qty"], 2);

  // A bundle of more copies than the stepper's top keeps its copies both ways.
  app_->session_keeper().update_record([&](Record& s) { s["bundle"] = Record{{"copies", 8}}; });
  app_->session_keeper().update_record([&](Record& s) { s["qty"] = 8; });
  const int before = p.flow().generation();
  p.flow()._change_qty(+1);
  p.flow()._change_qty(-1);
  EXPECT_EQ(app_->session_keeper().record()["qty"], 8);
  EXPECT_EQ(p.flow().generation(), before);
}

// The price reply's total as the server may send it: numeric text is a
// number; anything else is an error that keeps both cards unusable.
TEST_F(Payment, PriceTotalIsReadOrTheCardsStayShut) {
  const struct {
    const char* name;
    Record gross;   // null: no `gross` at all
    std::optional<long long> shown;
  } cases[] = {
      {"numeric text", "27000", 27000},
      {"missing", nullptr, std::nullopt},
      {"words", "dua puluh ribu", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->control("fault", {{"endpoint", "api_payment.php"}, {"kind", "reply"}, {"reply", {{"gross", c.gross}}}});
    PaymentPage& p = start();
    EXPECT_FALSE(test::canvas_shows(p.canvas(), "Rp 0"));
    const QPoint voucher_card = p.canvas().bbox("method_voucher").center().toPoint();
    QTest::mouseClick(p.canvas().viewport(), Qt::LeftButton, {}, voucher_card);
    if (c.shown) {
      ASSERT_TRUE(p.flow().price_info().is_object()) << p.flow().price_msg();
      EXPECT_EQ(p.flow().price_info()["gross"], *c.shown);
      EXPECT_EQ(p.flow().current_view(), View::VoucherView);
    } else {
      EXPECT_FALSE(p.flow().price_info().is_object());
      EXPECT_EQ(p.flow().price_msg(), "Harga tidak terbaca dari balasan.");
      EXPECT_EQ(p.flow().current_view(), View::MethodSelectionView);
    }
  }
}

// However the customer got there, a paid session is never ended by the
// screen's clock while the paid confirmation shows: it goes on to the frames.
TEST_F(Payment, CountdownNeverEndsAPaidSession) {
  const struct {
    const char* name;
    std::function<void(PaymentPage&)> pay;
  } cases[] = {
      {"voucher covering the bill",
       [](PaymentPage& p) {
         p.flow().show_sub_view(View::VoucherView);
         for (char c : std::string("GRATIS")) p.flow().handle_virtual_key(std::string(1, c));
         p.flow().apply_voucher();
       }},
      {"QRIS confirmed by a poll", [](PaymentPage& p) { p.flow().start_qris(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentPage& p = start();
    c.pay(p);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().current_view() == View::LunasView; }, 10000));
    p.on_timer_expired();   // the countdown runs out on the confirmation
    ASSERT_TRUE(app_->session_keeper().record().is_object());
    EXPECT_TRUE(app_->session_keeper().record().value("paid", false));
    EXPECT_EQ(app_->current_frame_name(), "FramesPage");
    QTest::qWait(50);
    EXPECT_EQ(app_->current_frame_name(), "FramesPage");
  }
}

// Cancelling asks the server once more: a bill the customer has paid since
// the last poll is honoured, whether they pressed "Batalkan pembayaran" or ←,
// and even when the countdown runs out while the server is asked.
TEST_F(Payment, CancelHonoursABillPaidSinceTheLastPoll) {
  const struct {
    const char* name;
    std::function<void(PaymentPage&)> cancel;
  } cases[] = {
      {"Batalkan pembayaran", [](PaymentPage& p) { p.flow().cancel_payment(false); }},
      {"back", [](PaymentPage& p) { p.flow().go_back(); }},
      {"countdown out during the check",
       [&](PaymentPage& p) {
         sim_->control("fault", {{"endpoint", "api_payment.php"}, {"kind", "delay"}, {"delay_ms", 300}});
         p.flow().cancel_payment(false);
         p.on_timer_expired();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentPage& p = start();
    p.flow().start_qris();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text_or(p.current_payment(), "status", "") == "pending"; }, 5000));
    const long long id = p.current_payment()["payment_id"];
    c.cancel(p);   // before the first poll, which the simulator would answer "paid"
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name().value_or("") == "FramesPage"; }, 5000));
    EXPECT_TRUE(app_->session_keeper().record().value("paid", false));
    EXPECT_EQ(app_->session_keeper().record()["payment_method"], "qris");
    EXPECT_EQ(server_status(id), "paid");
  }
}

TEST_F(Payment, LeavingQrisBeforeTheBillArrivesCancelsItAtTheServer) {
  PaymentPage& p = start();
  sim_->control("fault", {{"endpoint", "api_payment.php"}, {"kind", "delay"}, {"delay_ms", 400}});
  p.flow().start_qris();
  p.flow().go_back();   // before the "create" answer
  ASSERT_TRUE(QTest::qWaitFor([&] { return newest_server_status() == "cancelled"; }, 5000)) << newest_server_status();
  EXPECT_EQ(p.flow().current_view(), View::MethodSelectionView);
  EXPECT_NE(text_or(p.current_payment(), "status", ""), "pending");   // the countdown is not held
  EXPECT_FALSE(p.flow().busy());
  EXPECT_FALSE(p.flow().polling());
}

// While a voucher check is out the stepper is still: a press would change
// the bill being checked and make the check's answer stale.
TEST_F(Payment, StepperWaitsForAVoucherCheck) {
  sim_->control("voucher", {{"code", "HEMAT5K"}, {"potongan", 5000}, {"label", "Hemat"}, {"kuota", 5}});
  PaymentPage& p = start();
  sim_->control("fault", {{"endpoint", "api_payment.php"}, {"kind", "delay"}, {"delay_ms", 500}});
  p.flow().show_sub_view(View::VoucherView);
  for (char c : std::string("HEMAT5K")) p.flow().handle_virtual_key(std::string(1, c));
  p.flow().apply_voucher();
  ASSERT_TRUE(p.flow().busy());
  const int gen = p.flow().generation();
  p.flow()._change_qty(+1);
  EXPECT_EQ(app_->session_keeper().record()["qty"], 1);
  EXPECT_EQ(p.flow().generation(), gen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 5000));
  EXPECT_NE(p.flow().voucher_msg().find("dibayar QRIS"), std::string::npos) << p.flow().voucher_msg();   // the check's answer counted
}

TEST_F(Payment, QrisPaysAfterPollingAndMovesOn) {
  PaymentPage& p = start();
  p.flow().start_qris();
  EXPECT_EQ(p.flow().current_view(), View::QRISView);
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_or(p.current_payment(), "status", "") == "pending"; }, 5000));
  EXPECT_TRUE(p.flow().polling());
  EXPECT_FALSE(p.canvas().find_withtag("cancel").empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name().value_or("") == "FramesPage"; }, 20000));
  EXPECT_TRUE(app_->session_keeper().record().value("paid", false));
  EXPECT_EQ(app_->session_keeper().record()["payment_method"], "qris");
}

TEST_F(Payment, PaidRemainderAfterAVoucherNamesWhatWasPaid) {
  PaymentPage& p = start();
  for (char c : std::string("HEMAT10")) p.flow().handle_virtual_key(std::string(1, c));
  p.flow().apply_voucher();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().current_view() == View::QRISView; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().current_view() == View::LunasView; }, 20000));
  EXPECT_EQ(p.flow().paid_info(), "Rp 10.000  \u00B7  hemat Rp 10.000");   // a bill of Rp 20.000
  EXPECT_EQ(app_->session_keeper().record()["harga"], 20000);
}

// The customer has not paid: leaving cancels the bill at the server.
TEST_F(PaymentNeverPaid, LateAnswersAndBackCancelAtTheServer) {
  PaymentPage& p = start();
  p.flow().start_qris();
  app_->session_keeper().update_record([&](Record& s) { s["code"] = "S-2"; });   // a new session before the answer
  ASSERT_TRUE(test::wait_for_server_calls(*app_));
  EXPECT_FALSE(p.current_payment().is_object() && p.current_payment().contains("payment_id"));
  EXPECT_FALSE(p.flow().busy());

  app_->session_keeper().update_record([&](Record& s) { s["code"] = "S-1"; });
  p.flow().show_sub_view(View::MethodSelectionView);
  p.flow().start_qris();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_or(p.current_payment(), "status", "") == "pending"; }, 5000));
  const long long id = p.current_payment()["payment_id"];
  p.flow().go_back();
  EXPECT_EQ(p.flow().current_view(), View::MethodSelectionView);
  EXPECT_FALSE(p.flow().polling());
  // Read from the simulator's state: a status poll of our own would count as
  // one and could mark the payment paid before the cancel arrives.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const Record payments = sim_->state()["payments"];
    for (const auto& pay : payments)
      if (pay.value("payment_id", -1LL) == id) return text_or(pay, "status", "") == "cancelled";
    return false;
  }, 5000));
}

// The printer gave out after the session started: neither a price nor a
// bill is asked for, by QRIS or by voucher, and the screen says why; once it
// prints again the price comes back by itself.
TEST_F(Payment, NoPriceAndNoBillWhileThePrinterCannotPrint) {
  PaymentPage& p = start();
  printer::PrinterLook look;
  look.name = "Tav_rig";
  look.found = true;
  look.state = "stopped";
  look.reasons = {"media-jam-error"};
  app_->print_desk().printer_gate().apply(printer::readiness_of(look));
  EXPECT_FALSE(p.flow().price_info().is_object());   // withdrawn while shown
  EXPECT_TRUE(test::canvas_shows(p.canvas(), "Printer belum siap \u2014 mohon hubungi petugas. (Kertas macet)"));
  p.flow().start_qris();
  EXPECT_EQ(p.flow().current_view(), View::MethodSelectionView);
  EXPECT_FALSE(p.flow().price_info().is_object());
  EXPECT_EQ(p.flow().price_msg(), "Printer belum siap \u2014 mohon hubungi petugas. (Kertas macet)");
  p.flow().refresh_price();   // nor does a change of the number of prints
  EXPECT_EQ(p.flow().price_msg(), "Printer belum siap \u2014 mohon hubungi petugas. (Kertas macet)");
  p.flow().show_sub_view(View::VoucherView);
  for (const char* key : {"H", "E", "M", "A", "T", "1", "0", "\u2713"}) p.flow().handle_virtual_key(key);
  EXPECT_FALSE(p.flow().busy());
  QTest::qWait(200);
  EXPECT_TRUE(sim_->state()["payments"].empty());

  p.flow().show_sub_view(View::MethodSelectionView);
  look.state = "idle";
  look.reasons.clear();
  app_->print_desk().printer_gate().apply(printer::readiness_of(look));
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().price_info().is_object(); }, 5000)) << p.flow().price_msg();
  EXPECT_TRUE(p.flow().price_msg().empty());
  p.flow().start_qris();
  EXPECT_EQ(p.flow().current_view(), View::QRISView);
}

// Sold for download only: the price is asked for as ever, and the screen says
// the session is for the download while the printer cannot print.
TEST_F(Payment, ADownloadOnlySaleSaysSoWhileThePrinterCannotPrint) {
  config_["printer_required"] = false;
  PaymentPage& p = start();
  printer::PrinterLook look;
  look.name = "Tav_rig";
  look.found = true;
  look.state = "stopped";
  look.reasons = {"media-empty-error"};
  app_->print_desk().printer_gate().apply(printer::readiness_of(look));
  p.flow().refresh_price();
  price_arrives(p);
  EXPECT_TRUE(p.flow().price_info().is_object());
  const std::string note = "Printer belum siap: Kertas habis. Sesi ini hanya untuk unduh foto lewat QR.";
  EXPECT_EQ(p.flow().printer_note(), note);
  EXPECT_TRUE(test::canvas_shows(p.canvas(), note));
  look.state = "idle";
  look.reasons.clear();
  app_->print_desk().printer_gate().apply(printer::readiness_of(look));
  EXPECT_FALSE(test::canvas_shows(p.canvas(), note));
}

TEST_F(Payment, QrisNotReadyIsMutedAndInert) {
  PaymentPage& p = start();
  app_->content_store().set_payment_value("qris_ready", false);
  p.redraw_ui();
  // The card's title in the muted colour (the usable voucher card's in ink), with its note.
  auto title_colour = [&](const std::string& card, const std::string& title) {
    for (int id : p.canvas().find_withtag("method_" + card))
      if (p.canvas().text_of(id) == title) return p.canvas().fill_of(id);
    return QColor();
  };
  EXPECT_EQ(title_colour("qris", "QRIS"), QColor(QString::fromStdString(glass::MUTED)));
  EXPECT_EQ(title_colour("voucher", "Voucher"), QColor(QString::fromStdString(glass::INK)));
  EXPECT_TRUE(title_colour("qris", "Belum diatur admin").isValid());
  // A tap asks the server for nothing and stays on the method view.
  const int gen = p.flow().generation();
  const QPoint at = p.canvas().bbox("method_qris").center().toPoint();
  QTest::mouseClick(p.canvas().viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(p.flow().current_view(), View::MethodSelectionView);
  EXPECT_EQ(p.flow().generation(), gen);
  EXPECT_FALSE(p.flow().busy());
  EXPECT_TRUE(sim_->state()["payments"].empty());
}

TEST_F(PaymentNeverPaid, VoucherRules) {
  sim_->control("voucher", {{"code", "PROMO20K"}, {"potongan", 20000}, {"label", "Promo"}, {"kuota", 5}});
  sim_->control("voucher", {{"code", "HEMAT5K"}, {"potongan", 5000}, {"label", "Hemat"}, {"kuota", 5}});
  PaymentPage& p = start();
  p.flow().show_sub_view(View::VoucherView);
  const int gen = p.flow().generation();
  for (const char* k : {"A", "B", "C"}) p.flow().handle_virtual_key(k);
  p.flow().handle_virtual_key("\u2713");
  EXPECT_EQ(p.flow().voucher_msg(), "Kode minimal 4 karakter.");
  EXPECT_EQ(p.flow().generation(), gen);   // no server call
  for (const char* k : {"D", "E", "F", "G", "H", "I"}) p.flow().handle_virtual_key(k);
  EXPECT_EQ(p.flow().voucher_input(), "ABCDEFGH");   // the ninth is ignored

  // A voucher that leaves a remainder: the message, then QRIS for the rest.
  p.flow().show_sub_view(View::VoucherView);
  for (char c : std::string("HEMAT5K")) p.flow().handle_virtual_key(std::string(1, c));
  p.flow().apply_voucher();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().voucher_msg().find("dibayar QRIS") != std::string::npos; }, 5000));
  EXPECT_EQ(p.flow().voucher_msg().rfind("Hemat: \u2212Rp 5.000 \u00B7 sisa Rp ", 0), 0u) << p.flow().voucher_msg();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().current_view() == View::QRISView; }, 3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_or(p.current_payment(), "status", "") == "pending"; }, 5000));
  EXPECT_EQ(p.current_payment()["discount"], 5000);
  p.flow().go_back();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 5000));   // the bill checked and cancelled

  // A voucher that covers the bill.
  p.flow().show_sub_view(View::VoucherView);
  for (char c : std::string("PROMO20K")) p.flow().handle_virtual_key(std::string(1, c));
  p.flow().apply_voucher();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().current_view() == View::LunasView; }, 5000));
  EXPECT_EQ(p.flow().paid_info(), "Promo  \u00B7  hemat Rp 20.000");
  EXPECT_EQ(app_->session_keeper().record()["payment_method"], "voucher");
  EXPECT_EQ(app_->session_keeper().record()["harga"], 0);
}

// The colour of each message line comes from what it tells, not from its
// words: a server that cannot be read is told calmly, whatever the server
// refuses is an error, even when its text names the server.
TEST_F(Payment, PriceMessageColourTellsItsKind) {
  const struct {
    const char* name;
    Record fault;
    const char* shown;   // the start of the message
    const char* colour;
  } cases[] = {
      {"answer not readable", {{"kind", "html500"}}, "Balasan server bukan JSON", glass::MUTED},
      {"refused", {{"kind", "reply"}, {"reply", {{"status", "error"}, {"message", "Layout tidak dijual."}}}},
       "Layout tidak dijual.", theme::ACCENT},
      {"refused, naming the server",
       {{"kind", "reply"}, {"reply", {{"status", "error"}, {"message", "Harga belum diatur di server."}}}},
       "Harga belum diatur di server.", glass::MUTED},
      {"no readable total", {{"kind", "reply"}, {"reply", {{"gross", "dua puluh ribu"}}}}, "Harga tidak terbaca", theme::ACCENT},
      {"still asking", {{"kind", "delay"}, {"delay_ms", 1500}}, "Menghitung harga", glass::MUTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record fault = c.fault;
    fault["endpoint"] = "api_payment.php";
    sim_->control("fault", fault);
    PaymentPage& p = start(Record::object(), false);
    if (std::string(c.shown) != "Menghitung harga") price_arrives(p);
    ASSERT_EQ(p.flow().price_msg().rfind(c.shown, 0), 0u) << p.flow().price_msg();
    QColor fill;
    for (int id : p.canvas().find_withtag("all"))
      if (p.canvas().text_of(id) == p.flow().price_msg()) fill = p.canvas().fill_of(id);
    EXPECT_EQ(fill, QColor(QString::fromStdString(c.colour)));
    ASSERT_TRUE(test::wait_for_server_calls(*app_));
    sim_->control("clear_faults", Record::object());
  }
}

TEST_F(PaymentNeverPaid, VoucherMessageColourTellsItsKind) {
  sim_->control("voucher", {{"code", "HEMAT5K"}, {"potongan", 5000}, {"label", "Hemat"}, {"kuota", 5}});
  const struct {
    const char* name;
    const char* code;
    bool slow_server;
    const char* shown;   // the start of the message
    const char* colour;
  } cases[] = {
      {"too short", "ABC", false, "Kode minimal 4 karakter.", theme::ACCENT},
      {"being checked", "HEMAT5K", true, "Memeriksa voucher", theme::WARNING},
      {"leaves a remainder", "HEMAT5K", false, "Hemat: ", theme::SUCCESS},
      {"unknown", "NOSUCH", false, "Voucher tidak ditemukan.", theme::ACCENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentPage& p = start();
    if (c.slow_server) sim_->control("fault", {{"endpoint", "api_payment.php"}, {"kind", "delay"}, {"delay_ms", 400}});
    p.flow().show_sub_view(View::VoucherView);
    for (char k : std::string(c.code)) p.flow().handle_virtual_key(std::string(1, k));
    p.flow().apply_voucher();
    if (!c.slow_server) ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 5000));
    ASSERT_EQ(p.flow().voucher_msg().rfind(c.shown, 0), 0u) << p.flow().voucher_msg();
    ASSERT_EQ(p.flow().current_view(), View::VoucherView);
    EXPECT_EQ(p.canvas().text_of(p.canvas().find_withtag("vmsg").front()), p.flow().voucher_msg());
    EXPECT_EQ(p.canvas().fill_of(p.canvas().find_withtag("vmsg").front()), QColor(QString::fromStdString(c.colour)));
    p.flow().show_sub_view(View::MethodSelectionView);   // no QRIS for the remainder
    ASSERT_TRUE(test::wait_for_server_calls(*app_));
  }
}

// The line under the QRIS amount follows the bill's status.
TEST_F(Payment, QrisStatusLineTellsItsKind) {
  const struct {
    Record payment;
    const char* shown;
    const char* colour;
  } cases[] = {
      {{{"status", "paid"}}, "\u2713 Pembayaran diterima \u2014 memulai sesi foto\u2026", theme::SUCCESS},
      {{{"status", "expired"}}, "Pembayaran kedaluwarsa / dibatalkan. Tekan \u2190 untuk mengulang.", theme::ACCENT},
      {{{"status", "failed"}}, "Pembayaran kedaluwarsa / dibatalkan. Tekan \u2190 untuk mengulang.", theme::ACCENT},
      {{{"status", "pending"}, {"payment_id", 3}, {"manual_note", "Bayar di kasir"}}, "Bayar di kasir", glass::INK_SOFT},
      {{{"status", "pending"}, {"payment_id", 3}}, "Menunggu konfirmasi pembayaran\u2026", glass::INK_SOFT},
  };
  PaymentPage& p = start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payment.dump());
    p.show_for_review(View::QRISView, c.payment);
    const int line = p.canvas().find_withtag("pay_status").front();
    EXPECT_EQ(p.canvas().text_of(line), c.shown);
    EXPECT_EQ(p.canvas().fill_of(line), QColor(QString::fromStdString(c.colour)));
  }
}

// The flow needs no page: a kiosk and a listener are enough to be paid.
TEST_F(Payment, FlowPaysWithoutAPage) {
  dir_.write("config.json", config_.dump());
  app_ = test::make_test_app();
  app_->content_store().set_payment_value("qris_ready", true);
  app_->session_keeper().set_record(Record{{"code", "S-1"}, {"layout", "Kolase & Strip"}, {"layout_key", "kolase"}, {"harga", 20000}, {"qty", 1}});
  PaymentFlow flow(app_->host(), nullptr);
  int redraws = 0;
  flow.set_listener({.redraw = [&] { ++redraws; }});
  ASSERT_TRUE(flow.on_show());
  flow.refresh_price();
  ASSERT_TRUE(QTest::qWaitFor([&] { return flow.has_price(); }, 5000)) << flow.price_msg();
  flow.start_qris();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->session_keeper().record().value("paid", false); }, 10000));
  EXPECT_EQ(flow.current_view(), PaymentFlow::View::LunasView);
  EXPECT_GE(redraws, 3);   // the price asked and answered, the QRIS card
  ASSERT_TRUE(test::wait_for_server_calls(*app_));
}

TEST_F(Payment, EditHandlesOnlyForWhatTheViewDraws) {
  PaymentPage& p = test::show_paired_screen<PaymentPage>(dir_, app_, "PaymentPage", 1280, true, {}, config_);
  p.begin_edit();
  auto visible_moves = [&] {
    QStringList out;
    for (auto* h : p.findChildren<EditHandle*>())
      if (h->isVisible() && h->text().startsWith(QString::fromUtf8("\u2725"))) out << h->text();
    return out;
  };
  EXPECT_EQ(visible_moves().size(), 4);   // title, summary and the two method cards
  p.flow().show_sub_view(View::QRISView);
  EXPECT_EQ(visible_moves(), QStringList{QString::fromUtf8("\u2725 Panel QRIS / voucher")});
  p.end_edit();
}

TEST_F(Payment, ArrivingPaidGoesStraightOn) {
  start({{"paid", true}}, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name().value_or("") == "FramesPage"; }, 2000));
}

TEST_F(PaymentNeverPaid, PollAnswerAfterCancelChangesNothing) {
  PaymentPage& p = start();
  p.flow().start_qris();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_or(p.current_payment(), "status", "") == "pending"; }, 5000));
  const long long id = p.current_payment()["payment_id"];
  // The poll and the next call wait at the server: a "pending" answer lands
  // after "Batalkan pembayaran".
  sim_->control("fault", {{"endpoint", "api_payment.php"}, {"kind", "delay"}, {"delay_ms", 500}, {"count", 2}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->state()["faults"]["api_payment.php"]["count"] == 1; }, PaymentFlow::POLL_MS + 2000));
  p.flow().cancel_payment(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_status(id) == "cancelled"; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 2000));
  QTest::qWait(200);   // the poll's answer was on its way before the cancel
  EXPECT_EQ(p.flow().current_view(), View::MethodSelectionView);
  EXPECT_EQ(text_or(p.current_payment(), "status", ""), "cancelled");
  EXPECT_FALSE(p.flow().polling());
}

}  // namespace
}  // namespace tavelune
