/*
 * Drives a whole kiosk controller in one process, with a simulated admin server on one side, a
 * fake printer on the other and placeholder screens in between. Each test builds the app through
 * the fixture, calls its session, print, template and device parts directly, then compares three
 * records: the session, the printer's files and the server's state. Much of the work finishes
 * later on the event loop, so tests poll for an outcome before they check it. Scheduled heartbeats
 * are normally pushed out of the way and sent by hand, which lets a test decide what the server
 * lists in each reply.
 */
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <gtest/gtest.h>

#include "core_logic/session/sheet_count.hpp"
#include "core_logic/last_heartbeat.hpp"

#include "admin_sim.hpp"
#include "support/page_config_change.hpp"
#include "support/test_sim.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/config.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "core_logic/session/session_record.hpp"
#include "ui_screens/payment/payment_flow.hpp"
#include "ui_screens/print/print_view.hpp"
#include "support/fake_printer.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"

namespace tavelune {
namespace {

using test::FakePrinter;

// Placeholder screens with the few hooks the controller asks of real ones.
class FlowPage : public KioskPage, public PaymentHolder, public PairingStatus {
 public:
  using KioskPage::KioskPage;
  // The tests write the payment field directly, so a test decides when the controller sees a
  // payment as pending or paid.
  Record current_payment() const override { return payment; }
  void drop_payment() override { payment = Record(); }
  void set_status(const std::string& text, const std::string& colour) override { status = {text, colour}; }
  // Only records the value. The list therefore shows each countdown step the controller announced,
  // in order, and also shows when it announced none.
  void on_timer_tick(int left) override { ticks.push_back(left); }
  // Counts the call and then lets the base class react as it does for a real page. Without the
  // base call the countdown test would see an expiry but might wait in vain for the return to the
  // start page.
  void on_timer_expired() override {
    ++expired;
    KioskPage::on_timer_expired();
  }
  Record payment;
  std::pair<std::string, std::string> status;
  std::vector<int> ticks;
  int expired = 0;
};

// Polls the condition while Qt events keep running, so timers and queued callbacks can make it
// true; a plain sleep would block them. It returns at once if the condition already holds and
// gives false after the limit. Wrapped in EXPECT_FALSE it proves that something did not happen, at
// the cost of the full waiting time.
template <typename Pred>
bool wait_until(Pred p, int ms = 5000) {
  return QTest::qWaitFor(p, ms);
}

// Fixture that holds the temporary folder, the server, the printer and the app for one test. SetUp
// prepares all but the app, so a test can still plant server faults before calling start_app.
class KioskFlow : public ::testing::Test {
 protected:
  // The server comes first because the pairing written to config.json is made from it. The
  // configuration and the printer backend must both be in place before start_app, since the app is
  // built on top of them.
  void SetUp() override {
    sim_ = test::start_test_sim();
    ASSERT_TRUE(sim_);
    dir_.write("config.json", test::paired_config(*sim_, "Booth Tes").dump());
    printer_ = std::make_shared<FakePrinter>();
    printer::set_backend(printer_);
  }
  // The app goes first, while the printer backend and the server it may still be using exist. Only
  // then is the global backend cleared, so the next test does not inherit this printer.
  void TearDown() override {
    app_.reset();
    printer::set_backend(nullptr);
    sim_->stop();
  }
  // Builds the app with test timings. The default heartbeat of 60 s and the warm-up after 10
  // minutes lie beyond the length of a test, so neither fires unasked. A countdown step takes 30
  // ms instead of a second, so a 3-step timer runs out in roughly 90 ms.
  PhotoBoothApp& start_app(int heartbeat_ms = 60000) {
    PhotoBoothApp::Options o;
    o.windowed = true;
    o.timing.heartbeat_ms = heartbeat_ms;
    o.timing.first_heartbeat_ms = heartbeat_ms;
    o.timing.warmup_start_ms = 600000;
    o.timing.tick_ms = 30;
    // Every page name gets the same placeholder class. The cast in page() depends on this: a
    // factory that returned another class for some name would make that cast undefined.
    o.page_factory = [](const std::string& page, QWidget* parent, KioskHost& a) -> KioskPage* {
      return new FlowPage(page, parent, a);
    };
    // Stands in for the real restart: it keeps the command and the count, and the process goes on.
    // The test on app_ matters because the pointer is still null while the app is being
    // constructed.
    o.restart = [this](const std::vector<std::string>& cmd) {
      restarted = cmd;
      ++restarts;
      restarted_in_session |= app_ && app_->session_keeper().record().is_object();
    };
    // Swallows what the constructor prints. Googletest allows one stdout capture at a time, so it
    // has to be released here before a test starts its own.
    testing::internal::CaptureStdout();
    app_ = std::make_unique<PhotoBoothApp>(o);
    testing::internal::GetCapturedStdout();
    return *app_;
  }
  // Valid only after start_app and only for pages made by the factory above, because the cast is
  // unchecked.
  FlowPage& page(const char* name) { return *static_cast<FlowPage*>(app_->frame(name)); }
  // Each call returns a fresh copy of the server's state. Loops therefore first store the part
  // they walk in a named variable: a range-for over state()["acks"] would refer into a temporary
  // that is already gone.
  Record state() { return sim_->state(); }
  // Sends one heartbeat and waits for both ends: the server has counted it and the kiosk is no
  // longer busy with it. Waiting for the server's count alone could return before the reply was
  // handled, and checks on its effects would then race.
  bool heartbeat_once() {
    const int before = state()["devices"][0]["heartbeats"];
    app_->device_link().heartbeat_tick();
    return wait_until([&] { return !app_->device_link().heartbeat_busy() && state()["devices"][0]["heartbeats"].get<int>() > before; });
  }
  // Makes n plain pictures of 1280 by 720. The first colour channel is 40 times the index, so
  // three photos get 0, 40 and 80 and can be told apart.
  static std::vector<cv::Mat> photos(int n) {
    std::vector<cv::Mat> out;
    for (int i = 0; i < n; ++i) out.emplace_back(720, 1280, CV_8UC3, cv::Scalar(40 * i, 120, 200));
    return out;
  }

  // Declared first and so destroyed last: the folder outlives the app, the printer and the server
  // even if a test stops early.
  test::TempAppDir dir_;
  std::unique_ptr<sim::AdminSim> sim_;
  std::shared_ptr<FakePrinter> printer_;
  std::unique_ptr<PhotoBoothApp> app_;
  // Stays empty until the restart hook has run, which lets a test tell "not restarted" from a
  // restart with an empty command.
  std::optional<std::vector<std::string>> restarted;
  int restarts = 0;
  // Set with |=, so one restart during a session keeps it true however many restarts follow.
  bool restarted_in_session = false;
};

// The ordinary path from start to finish: choose a layout, pay, take photos, compose and upload
// the strip, print it, end the session. The later steps rest on the record fields set by the
// earlier ones.
TEST_F(KioskFlow, SessionFromStartToPrintedUploadedStrip) {
  auto& app = start_app();
  app.start_session();
  EXPECT_EQ(app.current_frame_name(), "SelectLayoutPage");
  const std::string code = app.session_keeper().record()["code"];
  EXPECT_EQ(code.rfind("S-", 0), 0u);
  // The part after the last dash is the device id, so codes from two booths differ even when the
  // rest is the same.
  EXPECT_EQ(code.substr(code.rfind('-') + 1), std::to_string(*app.device_link().device_id()));
  // start_session returns before the server has answered; the queue number is added to the record
  // when the reply arrives.
  ASSERT_TRUE(wait_until([&] { return app.session_keeper().record().contains("queue_number"); }));

  app.session_keeper().choose_layout("Kolase & Strip", 20000, "kolase");
  app.session_keeper().update_record([&](Record& s) { s["qty"] = 2; });
  // The second copy does not cost the full layout price again: 20000 for the first and 10000 for
  // the extra one make 30000.
  EXPECT_EQ(app.session_keeper().price(), 30000);
  app.session_keeper().update_record([&](Record& s) { s["paid"] = true; });
  app.show_frame("CapturePage");
  EXPECT_EQ(app.current_frame_name(), "CapturePage");
  app.session_keeper().set_photos(photos(3));
  std::vector<std::string> progress;
  std::optional<std::pair<bool, std::string>> done;
  app.print_desk().finalize_photos([&](const std::string& p) { progress.push_back(p); },
                      [&](bool ok, const std::string& m) { done = std::pair{ok, m}; });
  ASSERT_TRUE(wait_until([&] { return done.has_value(); }, 15000));
  EXPECT_TRUE(done->first) << done->second;
  EXPECT_EQ(done->second, "");
  // The exact list checks the order as well as the words: composing is announced before the
  // upload, and each once.
  EXPECT_EQ(progress, (std::vector<std::string>{"Menyusun strip foto\u2026", "Mengunggah ke server untuk tautan unduh\u2026"}));
  // Finalising leaves two pictures: the strip under the session code, which the download link
  // names, and the _sheet version, which the printer gets.
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "output" / (code + ".jpg")));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "output" / (code + "_sheet.jpg")));
  EXPECT_FALSE(app.session_keeper().composed().empty());
  EXPECT_EQ(app.session_keeper().record()["download_url"].get<std::string>().find("/download/" + code + ".jpg") != std::string::npos, true);

  std::optional<std::pair<bool, std::string>> printed;
  const int stock = 50;
  // A known stock makes the deduction checkable. Two strips go out as one printed file, yet both
  // the session's printed count and the stock move by 2: 50 becomes 48.
  app.content_store().set_paper_stock(stock);
  app.print_desk().request_print(2, [&](bool ok, const std::string& m) { printed = std::pair{ok, m}; });
  ASSERT_TRUE(wait_until([&] { return printed.has_value(); }));
  EXPECT_TRUE(printed->first) << printed->second;
  EXPECT_EQ(printer_->files(), (std::vector<std::string>{code + "_sheet.jpg"}));   // two strips share a sheet
  EXPECT_EQ(app.session_keeper().record()["printed"], 2);
  EXPECT_EQ(app.content_store().paper_stock(), stock - 2);
  // The print callback does not wait for the server's log entry, so the entry is polled for
  // separately.
  ASSERT_TRUE(wait_until([&] { return state()["print_logs"].size() == 1; }));
  EXPECT_EQ(state()["print_logs"][0]["status"], "success");
  EXPECT_EQ(state()["print_logs"][0]["copies"], 2);

  app.end_session("complete");
  EXPECT_EQ(app.current_frame_name(), "TapToStartPage");
  // The queue holds two reports per session, one from its start and one from its end. Index 1 is
  // therefore the closing one, and it carries the action and the layout.
  ASSERT_TRUE(wait_until([&] { return state()["queue"].size() == 2; }));
  EXPECT_EQ(state()["queue"][1]["action"], "complete");
  EXPECT_EQ(state()["queue"][1]["layout"], "Kolase & Strip");
  EXPECT_EQ(state()["uploads"].size(), 1u);
}

// Covers replies and workers that finish after their session has gone, and choices that must not
// leave traces of an earlier choice.
TEST_F(KioskFlow, OneActiveLayoutAndLateReplies) {
  auto& app = start_app();
  // The three switches arrive as a number, a text and a boolean, and all must read as off. That
  // leaves kolase as the one active layout, so start_session skips the layout page and goes to
  // payment with the text price "18000" stored as the number 18000.
  app.device_link().apply_device_settings({{"active_flipbook", 0}, {"active_newspaper", "0"}, {"active_receipt", false}, {"harga_kolase", "18000"}});
  app.start_session();
  EXPECT_EQ(app.current_frame_name(), "PaymentPage");
  EXPECT_EQ(app.session_keeper().record()["layout"], "Kolase & Strip");
  EXPECT_EQ(app.session_keeper().record()["harga"], 18000);
  ASSERT_TRUE(wait_until([&] { return state()["queue"].size() == 1; }));
  EXPECT_EQ(state()["queue"][0]["layout"], "Kolase & Strip");

  // A queue number for an ended session never lands in the next one: the
  // second session's report is held at the server until the third session
  // has its own number.
  sim_->control("fault", {{"endpoint", "api_queue.php"}, {"kind", "delay"}, {"delay_ms", 1500}});
  app.start_session();
  ASSERT_TRUE(wait_until([&] { return state()["faults"].empty(); }));   // the report is held
  app.end_session("cancel");
  app.start_session();
  ASSERT_TRUE(wait_until([&] { return app.session_keeper().record().contains("queue_number"); }));
  // Kept by value before the held reply comes in. If that reply were applied to the running
  // session, the later comparison with this number would show it.
  const Record own_number = app.session_keeper().record()["queue_number"];
  // Waits until the held call has been answered too; without it the next checks could pass merely
  // because the late reply had not arrived yet.
  ASSERT_TRUE(test::wait_for_server_calls(app));
  EXPECT_EQ(state()["queue"].back()["queue_number"], own_number.get<int>() + 1);   // the held one came last
  EXPECT_EQ(app.session_keeper().record()["queue_number"], own_number);
  // Finalising a session that ends before the worker is done writes nothing into the next.
  app.session_keeper().set_photos(photos(1));
  bool finished = false;
  // The progress callback may be empty. The done callback still comes after its session has ended,
  // which is what the test waits for before it looks at the new session's record.
  app.print_desk().finalize_photos({}, [&](bool, const std::string&) { finished = true; });
  app.end_session("cancel");
  app.start_session();
  ASSERT_TRUE(wait_until([&] { return finished; }, 15000));
  EXPECT_FALSE(app.session_keeper().record().contains("output_file"));
  EXPECT_FALSE(app.session_keeper().record().contains("download_url"));

  // Choosing a layout after a bundle leaves the bundle's copies and frame behind.
  app.session_keeper().choose_bundle({{"id", 5}, {"nama", "Hemat"}, {"layout", "kolase"}, {"harga", 30000}, {"copies", 0}, {"frame_id", 11}});
  // A bundle with 0 copies still means one sheet, and its layout name is "Paket " followed by the
  // bundle's name.
  EXPECT_EQ(app.session_keeper().record()["qty"], 1);
  EXPECT_EQ(app.session_keeper().record()["layout"], "Paket Hemat");
  // Raising the quantity first makes the next check meaningful: it has to come back to 1 through
  // choose_layout, not because it was 1 already.
  app.session_keeper().update_record([&](Record& s) { s["qty"] = 2; });
  app.session_keeper().choose_layout("Kolase & Strip", 18000, "kolase");
  EXPECT_EQ(app.session_keeper().record()["qty"], 1);
  EXPECT_FALSE(app.session_keeper().record().contains("frame_id"));
  EXPECT_FALSE(app.session_keeper().record().contains("bundle"));
}

// A customer who is in the middle of a QRIS payment must not lose the page to the timer. Once the
// payment is no longer pending, the countdown resumes from where it stood.
TEST_F(KioskFlow, CountdownPausesForAPendingQrisPaymentAndExpiresOnce) {
  auto& app = start_app();
  test::change_page_config(app.settings(), "PaymentPage", {{"timer", 3}});
  app.start_session();
  app.session_keeper().choose_layout("Flipbook", 25000, "flipbook");
  app.show_frame("PaymentPage");
  auto& pay = page("PaymentPage");
  pay.payment = {{"payment_id", 1}, {"status", "pending"}};
  // 200 ms is more than six steps of 30 ms, so a running 3-step timer would have expired by now.
  // The single recorded tick, 3, is the one announced when the page opened.
  QTest::qWait(200);
  EXPECT_EQ(app.session_keeper().time_left(), 3);
  EXPECT_EQ(pay.ticks, (std::vector<int>{3}));
  pay.payment["status"] = "paid";
  ASSERT_TRUE(wait_until([&] { return app.current_frame_name() == "TapToStartPage"; }));
  EXPECT_EQ(pay.ticks, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(pay.expired, 1);
  // Five more steps' worth of time, enough for a timer that was not stopped to expire a second
  // time.
  QTest::qWait(150);
  EXPECT_EQ(pay.expired, 1);
}

// Follows the printed count through a request that is too large, one with nothing left, and one
// that the printer refuses.
TEST_F(KioskFlow, PrintAccountingAndFailures) {
  auto& app = start_app();
  app.start_session();
  app.session_keeper().update_record([&](Record& s) { s["paid"] = true; });
  app.session_keeper().update_record([&](Record& s) { s["qty"] = 3; });
  // Three sheets paid and two already printed leave one. The request for 5 below is cut to that
  // one, so a single file reaches the printer and the count ends at 3.
  app.session_keeper().update_record([&](Record& s) { s["printed"] = 2; });
  const std::string code = app.session_keeper().record()["code"];
  cv::Mat strip(1800, 1200, CV_8UC3, cv::Scalar(1, 2, 3));
  const auto file = dir_.path() / "output" / (code + ".jpg");
  std::filesystem::create_directories(file.parent_path());
  cv::imwrite(file.string(), strip);
  app.session_keeper().update_record([&](Record& s) { s["output_file"] = file.string(); });
  app.session_keeper().update_record([&](Record& s) { s["print_file"] = file.string(); });
  std::optional<std::pair<bool, std::string>> r;
  app.print_desk().request_print(5, [&](bool ok, const std::string& m) { r = std::pair{ok, m}; });
  ASSERT_TRUE(wait_until([&] { return r.has_value(); }));
  EXPECT_TRUE(r->first) << r->second;
  EXPECT_EQ(printer_->printed.size(), 1u);
  EXPECT_EQ(app.session_keeper().record()["printed"], 3);
  r.reset();
  app.print_desk().request_print(1, [&](bool ok, const std::string& m) { r = std::pair{ok, m}; });
  // No waiting here: with nothing left to print, the refusal is delivered before request_print
  // returns.
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->second, "Sudah dicetak 3 dari 3 lembar yang dibayar.");

  // Puts the count back so that one sheet is open again; otherwise the request would be refused
  // before it reached the failing printer.
  app.session_keeper().update_record([&](Record& s) { s["printed"] = 2; });
  printer_->fail = true;
  r.reset();
  app.print_desk().request_print(1, [&](bool ok, const std::string& m) { r = std::pair{ok, m}; });
  ASSERT_TRUE(wait_until([&] { return r.has_value(); }));
  EXPECT_FALSE(r->first);
  EXPECT_EQ(r->second, "Printer menolak cetakan. 0 dari 1 lembar tercetak.");   // the driver's words go to the admin
  // A refused sheet is not counted, so the customer can still have it printed later.
  EXPECT_EQ(app.session_keeper().record()["printed"], 2);
  ASSERT_TRUE(wait_until([&] {
    auto logs = state()["print_logs"];
    return !logs.empty() && logs.back()["status"] == "failed";
  }));
}

// Checks that requests for one template share a download, and that a job listed repeatedly by the
// server is printed once.
TEST_F(KioskFlow, TemplatesAreFetchedOnceAndReprintsAreSafe) {
  auto& app = start_app();
  const std::string url = sim_->base_url() + "templates/holes_kolase.png?v=3";
  std::vector<std::optional<std::filesystem::path>> told;
  app.print_desk().templates().ensure(url, [&](auto p) { told.push_back(p); });
  app.print_desk().templates().ensure(url, [&](auto p) { told.push_back(p); });
  // A callback that throws must not cost the other two their answer, nor the app its life.
  app.print_desk().templates().ensure(url, [&](auto) { throw std::runtime_error("a screen that breaks"); });
  ASSERT_TRUE(wait_until([&] { return told.size() == 2; }));
  ASSERT_TRUE(told[0] && told[1]);
  EXPECT_EQ(told[0]->extension(), ".png");
  EXPECT_EQ(state()["template_downloads"]["holes_kolase.png"], 1);
  app.print_desk().templates().ensure(url, [&](auto p) { told.push_back(p); });   // cached: answered at once
  EXPECT_EQ(told.size(), 3u);
  // The cached file's extension comes from the path part of the address, without the query and in
  // lower case, so B.JPG?v=3 gives .jpg.
  EXPECT_EQ(app.print_desk().templates().cache_path("http://x/a/B.JPG?v=3")->extension(), ".jpg");

  std::filesystem::create_directories(dir_.path() / "output");
  cv::imwrite((dir_.path() / "output" / "S-old.jpg").string(), cv::Mat(1800, 600, CV_8UC3, cv::Scalar(9, 9, 9)));
  sim_->control("reprint", {{"file_name", "S-old.jpg"}, {"copies", 1}});
  // From output/ this name leads to the config.json that SetUp wrote. The file exists, so the
  // refusal must come from the name and not from a missing file.
  sim_->control("reprint", {{"file_name", "../config.json"}, {"copies", 1}});
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(heartbeat_once());   // the same jobs listed again while in progress or done
  ASSERT_TRUE(wait_until([&] {
    int reported = 0;
    const Record logs = state()["print_logs"];
    // The comparison adds 1 for every entry that has left "pending", so the sum is 2 when both
    // jobs have been settled, whether printed or refused.
    for (auto& l : logs) reported += l["status"] != "pending";
    return reported == 2;
  })) << state()["print_logs"].dump();
  EXPECT_EQ(printer_->files(), (std::vector<std::string>{"S-old.jpg"}));
  // A heartbeat reply made before the report arrived lists the job once more
  // after the kiosk has seen its report through: it is not printed again.
  ASSERT_TRUE(wait_until([&] { return app.print_desk().no_reprint_running(); }));
  const Record reported = state()["print_logs"];
  for (const auto& l : reported)
    if (l["file_name"] == "S-old.jpg") app.print_desk().handle_pending_print({{"id", l["log_id"]}, {"file_name", "S-old.jpg"}, {"copies", 1}});
  EXPECT_TRUE(app.print_desk().no_reprint_running());   // decided at once: no print started
  EXPECT_EQ(printer_->files(), (std::vector<std::string>{"S-old.jpg"}));
  const Record logs = state()["print_logs"];
  for (auto& l : logs) {
    if (l["file_name"] == "../config.json") {
      EXPECT_EQ(l["status"], "failed");
      EXPECT_NE(l["message"].get<std::string>().find("ditolak"), std::string::npos);
    } else {
      EXPECT_EQ(l["status"], "success");
    }
  }
}

// A reprint prints only a plain file name inside output/: every other name
// is refused and reported, although a real picture lies at its path.
TEST_F(KioskFlow, ReprintsOfUnsafeNamesAreRefused) {
  start_app();
  const auto out = dir_.path() / "output";
  std::filesystem::create_directories(out / "sub");
  const cv::Mat picture(1800, 600, CV_8UC3, cv::Scalar(9, 9, 9));
  const std::pair<std::string, std::filesystem::path> cases[] = {
      {(dir_.path() / "outside.jpg").string(), dir_.path() / "outside.jpg"},   // absolute, outside output/
      {(out / "inside.jpg").string(), out / "inside.jpg"},                      // absolute, even inside it
      {"sub/x.jpg", out / "sub" / "x.jpg"},
      {"../up.jpg", dir_.path() / "up.jpg"},
      {"..", dir_.path()},
      {"sub\\y.jpg", out / "sub\\y.jpg"},   // one file whose name holds a backslash
  };
  for (const auto& [name, path] : cases) {
    // The ".." case names a directory, so no picture can be written there; every other case gets a
    // real file.
    if (path != dir_.path()) {
      ASSERT_TRUE(cv::imwrite(path.string(), picture)) << path;
    }
    sim_->control("reprint", {{"file_name", name}, {"copies", 1}});
  }
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(wait_until([&] {
    const Record logs = state()["print_logs"];
    return std::all_of(logs.begin(), logs.end(), [](const Record& l) { return l["status"] != "pending"; });
  })) << state()["print_logs"].dump();
  EXPECT_TRUE(printer_->printed.empty());
  const Record logs = state()["print_logs"];
  // The wait above is also satisfied by an empty list, and so would the loop below be. The count
  // makes sure that all six requests were really judged.
  ASSERT_EQ(logs.size(), std::size(cases));
  for (const auto& l : logs) {
    EXPECT_EQ(l["status"], "failed") << l["file_name"];
    EXPECT_EQ(l["message"], "Cetak ulang ditolak: nama berkas harus nama berkas biasa di folder output.") << l["file_name"];
  }
}

// Shows how commands in a heartbeat reply are acknowledged, then how the kiosk behaves once the
// server no longer knows it.
TEST_F(KioskFlow, HeartbeatCommandsAndLostPairing) {
  auto& app = start_app();
  sim_->control("command", {{"command", "reboot"}});
  sim_->control("command", {{"command", "sync"}});
  ASSERT_TRUE(heartbeat_once());
  EXPECT_TRUE(app.device_link().server_online());
  EXPECT_EQ(app.content_store().payment_info().at("merchant"), "Studio Simulator");
  EXPECT_EQ(app.content_store().content().at("frames").at("kolase").size(), 1u);
  ASSERT_TRUE(wait_until([&] { return state()["acks"].size() == 2; }));
  // Acknowledgements travel on their own threads: their order is free.
  std::map<std::string, std::string> acks;
  const Record ack_list = state()["acks"];
  // Keyed by message, so the checks do not depend on which acknowledgement arrived first.
  for (const auto& a : ack_list) acks[a["message"].get<std::string>()] = a["result"].get<std::string>();
  EXPECT_EQ(acks["Perintah 'reboot' tidak dikenal"], "failed");
  EXPECT_EQ(acks["Harga, status layout, dan template disinkronkan"], "done");
  const Record telemetry = state()["devices"][0]["last_telemetry"];
  EXPECT_EQ(telemetry["screen"], "TapToStartPage");
  EXPECT_EQ(telemetry["app_version"], "1.1.4");
  EXPECT_TRUE(telemetry.contains("kamera"));

  sim_->control("command", {{"command", "restart"}});
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(wait_until([&] { return restarted.has_value(); }, 3000));

  app.start_session();
  sim_->control("revoke", Record::object());
  // Sent directly rather than through heartbeat_once, because the outcome to wait for is the
  // change of page, not one more counted heartbeat.
  app.device_link().heartbeat_tick();
  ASSERT_TRUE(wait_until([&] { return app.current_frame_name() == "ConnectPage"; }));
  EXPECT_TRUE(app.session_keeper().record().is_null());
  EXPECT_EQ(page("ConnectPage").status,
            (std::pair<std::string, std::string>{"Perangkat diputus dari admin. Masukkan kode pairing baru.", "#c62828"}));
  // Read back from disk: the token must be gone from the stored configuration as well, or the next
  // start would use it again.
  Record stored = load_config();
  EXPECT_TRUE(stored["device_token"].is_null());
}

// The printer runs out of paper: the watch sees it within a look, and the
// next heartbeat tells the server beside the hardware summary.
TEST_F(KioskFlow, HeartbeatCarriesThePrintersLiveState) {
  auto& app = start_app();
  printer_->end_reasons = "media-empty-error";
  printer_->stopped = true;
  app.print_desk().printer_gate().look_now();
  // The look runs on its own and finishes later. Sending the heartbeat before its result is in
  // could report the previous printer state.
  ASSERT_TRUE(wait_until([&] { return app.print_desk().printer_gate().readiness().customer == "Kertas habis"; }));
  ASSERT_TRUE(heartbeat_once());
  const Record telemetry = state()["devices"][0]["last_telemetry"];
  EXPECT_EQ(telemetry["printer"], "Fake_Photo");
  EXPECT_EQ(telemetry["printer_ready"], false);
  EXPECT_EQ(telemetry["printer_state"], "stopped");
  EXPECT_EQ(telemetry["printer_reasons"], "media-empty-error");
  EXPECT_EQ(telemetry["printer_status"], "Kertas habis");
  EXPECT_EQ(telemetry["printer_jobs"], 0);
  EXPECT_FALSE(app.session_keeper().start());   // and no session is sold meanwhile
  // Kept for the operator tool's check beside the kiosk.
  const auto kept = running_kiosk_heartbeat();
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)["screen"], telemetry["screen"]);
  EXPECT_EQ((*kept)["kamera"], telemetry["kamera"]);
}

TEST_F(KioskFlow, SlowHeartbeatSuppressesTheNextSend) {
  // Planted before the app exists, because the first beat leaves only 100 ms after the start. The
  // count limits the delay to that one beat.
  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "delay"}, {"delay_ms", 450}, {"count", 1}});
  auto& app = start_app(/*heartbeat_ms=*/100);
  QTest::qWait(1000);
  // The slow first beat held back the ticks that came while it was open.
  const int beats = state()["devices"][0]["heartbeats"];
  // The first beat leaves at about 100 ms and stays open until about 550 ms, so the ticks between
  // are dropped. Five or so more fit into the rest of the second, which gives around 6; with
  // nothing held back it would be about 10. The bounds leave room for a slow machine.
  EXPECT_GE(beats, 2);
  EXPECT_LE(beats, 7);
  EXPECT_FALSE(app.device_link().heartbeat_busy() && beats > 7);
}

// Server content must not override local choices, and a malformed field must not spoil the good
// fields beside it.
TEST_F(KioskFlow, ThemeAndMalformedServerFields) {
  auto& app = start_app();
  // A page marked local keeps its own colour when a theme arrives, while ConnectPage takes the
  // accent colour.
  test::change_page_config(app.settings(), "PrintPage", {{"local", true}, {"color", "#123456"}});
  app.apply_content({{"theme", {{"accent_color", "#2f9be0"}, {"shape", "star"}}}, {"frames", Record::object()}});
  EXPECT_EQ(app.settings().screen_configs()["ConnectPage"]["color"], "#2f9be0");
  EXPECT_EQ(app.settings().screen_configs()["TapToStartPage"]["shape"], "star");
  EXPECT_EQ(app.settings().screen_configs()["SelectLayoutPage"]["shape"], "rect");
  EXPECT_EQ(app.settings().screen_configs()["PrintPage"]["color"], "#123456");
  // While the operator is editing, an incoming theme is not applied, so the colour stays at the
  // earlier #2f9be0.
  app.set_edit_mode(true);
  app.apply_content({{"theme", {{"accent_color", "#00ff00"}}}});
  EXPECT_EQ(app.settings().screen_configs()["ConnectPage"]["color"], "#2f9be0");
  app.set_edit_mode(false);

  sim_->control("content", Record("not a record"));
  // Good and bad values in one message: the unreadable "abc" leaves the session price as it was,
  // while the texts "12000" and "4" are accepted as numbers.
  sim_->control("settings", {{"harga_sesi", "abc"}, {"harga_print", "12000"}, {"shots", {{"kolase", "4"}}}, {"layouts", "x"}});
  sim_->control("reprint", {{"file_name", "S.jpg"}});   // a job without copies
  const int before = app.content_store().harga_sesi();
  ASSERT_TRUE(heartbeat_once());
  EXPECT_EQ(app.content_store().harga_sesi(), before);
  EXPECT_EQ(app.content_store().harga_print(), 12000);
  EXPECT_EQ(app.session_keeper().shots_for_layout("kolase"), 4);
  // Hands over a reply whose fields have the wrong types: commands is a text and not a list, and
  // pending_prints holds an entry without an id and a bare number. The word "restart" in that text
  // must not count as a command.
  app.device_link().heartbeat_reply({{"commands", "restart"}, {"pending_prints", {{{"file_name", "x.jpg"}}, 7}}, {"content", "x"}, {"payment", 3}});
  EXPECT_TRUE(printer_->printed.empty());
  EXPECT_FALSE(restarted.has_value());
}

}  // namespace
}  // namespace tavelune

namespace tavelune {
namespace {

// Checks which frames a customer may choose from, in what order, and how each one's source is
// labelled.
TEST_F(KioskFlow, FramesOfferedToASession) {
  auto& app = start_app();
  app.apply_content(Record::parse(R"({
    "frames": {"kolase": [{"id": 1, "nama": "Gratis", "url": "u1"},
                          {"id": 2, "nama": "Berbayar", "url": "u2", "harga": 5000},
                          {"id": 3, "nama": "Acara", "url": "u3"}]},
    "event": {"nama": "Pesta", "frame": {"id": 3, "nama": "Acara", "layout": "kolase", "url": "u3"}}})"));
  // The first design is empty and is left out, but the others keep their position in the list as
  // their number. The first one offered is therefore "Desain 2".
  app.content_store().set_layout_templates("kolase", Record::parse(R"(["", "http://t/d2.png", {"url": "http://t/d3.png", "slots": [[0.1, 0.1, 0.5, 0.5]]}])"));
  app.start_session();
  app.session_keeper().choose_layout("Kolase & Strip", 20000, "kolase");
  // Turns each frame into name/source, so one comparison covers the selection, the order and the
  // origin.
  auto names = [](const Record& list) {
    std::vector<std::string> out;
    for (const auto& f : list) out.push_back(f["nama"].get<std::string>() + "/" + f["sumber"].get<std::string>());
    return out;
  };
  // The event frame leads. Its catalogue twin with the same id 3 is not repeated, and the frame
  // with a price is not offered; the device's own designs follow.
  EXPECT_EQ(names(app.frames_for_session()),
            (std::vector<std::string>{"Acara/event", "Gratis/katalog", "Desain 2/perangkat", "Desain 3/perangkat"}));
  EXPECT_TRUE(app.frames_for_session()[3].contains("slots"));
  // A bundle that names a known frame fixes the choice to that one frame, labelled as coming from
  // the bundle.
  app.session_keeper().choose_bundle({{"id", 9}, {"nama", "B"}, {"layout", "kolase"}, {"harga", 1}, {"frame_id", 1}});
  EXPECT_EQ(names(app.frames_for_session()), (std::vector<std::string>{"Gratis/paket"}));
  app.session_keeper().choose_bundle({{"id", 9}, {"nama", "B"}, {"layout", "kolase"}, {"harga", 1}, {"frame_id", 42}});
  EXPECT_EQ(app.frames_for_session().size(), 4u);   // unknown bundle frame: the full list
  app.session_keeper().choose_layout("Flipbook", 25000, "flipbook");
  EXPECT_TRUE(app.frames_for_session().empty());    // the event frame belongs to kolase
}

// First the one-line hardware text and its cache, then where strips go when the output folder
// cannot be used.
TEST_F(KioskFlow, HardwareSummaryAndUnwritableOutput) {
  auto& app = start_app();
  app.settings().store_key("paper_key", Record("foto:4R"));
  app.settings().store_key("paper_w_mm", Record(101.6));
  app.settings().store_key("paper_h_mm", Record(152.4));
  app.settings().store_key("print_quality", Record("tinggi"));
  app.settings().store_key("print_borderless", Record(true));
  Record h = app.device_link().hardware_snapshot(true);
  // Millimetres are rounded to whole numbers, so 101.6 by 152.4 reads 102x152. An empty quality
  // later drops its part together with the separator.
  EXPECT_EQ(h["kertas"], "4R 102x152mm - pas - tinggi - borderless");
  EXPECT_EQ(h["printer"], "Fake_Photo");
  EXPECT_EQ(h["kamera"], "Kamera 0 - belum dibuka");
  app.settings().store_key("print_quality", Record(""));
  // The setting has changed but the text has not: a changed setting shows only after the cache is
  // dropped.
  EXPECT_EQ(app.device_link().hardware_snapshot()["kertas"], h["kertas"]);   // cached until forgotten
  app.device_link().lupakan_hardware_cache();
  EXPECT_EQ(app.device_link().hardware_snapshot()["kertas"], "4R 102x152mm - pas - borderless");

  // A file where output/ should be: the strip goes to the fallback folder and
  // the message says so; once output/ is free again it goes there.
  std::filesystem::remove_all(dir_.path() / "output");
  // An ordinary file with the folder's name makes it impossible to create the folder.
  dir_.write("output", "in the way");
  app.start_session();
  app.session_keeper().choose_layout("Receipt", 15000, "receipt");
  app.session_keeper().set_photos(photos(2));
  std::optional<std::pair<bool, std::string>> done;
  testing::internal::CaptureStdout();
  app.print_desk().finalize_photos({}, [&](bool ok, const std::string& m) { done = std::pair{ok, m}; });
  ASSERT_TRUE(wait_until([&] { return done.has_value(); }, 15000));
  testing::internal::GetCapturedStdout();
  // The strip was saved, only elsewhere, so the result is a success and the message carries the
  // warning.
  EXPECT_TRUE(done->first);
  EXPECT_EQ(done->second.rfind("Folder output tidak dapat ditulis", 0), 0u) << done->second;
  EXPECT_EQ(std::filesystem::path(app.session_keeper().record()["output_file"].get<std::string>()).parent_path(),
            dir_.path() / "cache" / "unsaved_output");
  std::filesystem::remove(dir_.path() / "output");
  done.reset();
  // The same session can be finalised again, and its record then points to the new location.
  app.print_desk().finalize_photos({}, [&](bool ok, const std::string& m) { done = std::pair{ok, m}; });
  ASSERT_TRUE(wait_until([&] { return done.has_value(); }, 15000));
  EXPECT_TRUE(done->first) << done->second;
  EXPECT_EQ(std::filesystem::path(app.session_keeper().record()["output_file"].get<std::string>()).parent_path(), dir_.path() / "output");
  std::optional<std::pair<bool, std::string>> none;
  app.end_session();
  app.print_desk().finalize_photos({}, [&](bool ok, const std::string& m) { none = std::pair{ok, m}; });
  // Read without waiting: when there are no photos the callback runs inside the call.
  EXPECT_EQ(none->second, "Belum ada foto yang diambil.");
}

// What the server sends is taken as meant or refused, never bent: a name
// with dots is still a plain name, a million copies are cut with the cut
// said, counts and ids beyond their range are not wrapped into other numbers.
TEST_F(KioskFlow, ServerValuesBeyondTheirRangeAreNeverBent) {
  auto& app = start_app();
  std::filesystem::create_directories(dir_.path() / "output");
  cv::imwrite((dir_.path() / "output" / "....jpg").string(), cv::Mat(180, 60, CV_8UC3, cv::Scalar(9, 9, 9)));
  sim_->control("reprint", {{"file_name", "....jpg"}, {"copies", 1000000}});
  ASSERT_TRUE(heartbeat_once());
  // A longer limit than usual, because the request is cut to 100 sheets and all of them go through
  // the printer before the report is sent.
  ASSERT_TRUE(wait_until([&] { return state()["print_logs"][0]["status"] != "pending"; }, 20000));
  const Record log = state()["print_logs"][0];
  EXPECT_EQ(log["status"], "success") << log.dump();
  const std::string message = log["message"];
  EXPECT_NE(message.find("(100 lembar"), std::string::npos) << message;
  EXPECT_EQ(message.substr(message.find(" Dibatasi")),
            " Dibatasi 100 dari 1000000 lembar yang diminta (batas cetak ulang 100 lembar).");
  EXPECT_EQ(printer_->printed.size(), 100u);

  testing::internal::CaptureStdout();
  // 4294967297 is 2 to the power of 32 plus 1, so squeezing it into 32 bits would give 1. Both the
  // price and the shot count must keep their earlier values instead. The id 1e300 fits no integer,
  // and its command is skipped while the one beside it with id 9 still runs.
  app.device_link().heartbeat_reply({{"commands", {{{"id", 1e300}, {"command", "sync"}}, {{"id", 9}, {"command", "sync"}}}},
                       {"device", {{"harga_sesi", 4294967297LL}, {"shots", {{"kolase", 4294967297LL}}}}}});
  ASSERT_TRUE(wait_until([&] { return state()["acks"].size() == 1; }));
  // Gives a wrongly sent second acknowledgement time to arrive before the count is checked again.
  QTest::qWait(200);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(state()["acks"].size(), 1u);
  EXPECT_EQ(state()["acks"][0]["command_id"], 9);
  EXPECT_NE(out.find("[perintah] perintah dengan id tak terbaca dilewati: 1e+300"), std::string::npos) << out;
  EXPECT_EQ(app.content_store().harga_sesi(), 25000);                  // not Rp 1
  EXPECT_EQ(app.session_keeper().shots_for_layout("kolase"), 3);      // not 1

  app.start_session();
  app.session_keeper().update_record([&](Record& s) { s["layout_key"] = "kolase"; });
  app.session_keeper().update_record([&](Record& s) { s["frame_shots"] = 1000; });
  testing::internal::CaptureStdout();
  EXPECT_EQ(app.session_keeper().shots(), 3);
  // Asked twice on purpose: the value is refused both times, but the captured output below holds
  // the message once.
  EXPECT_EQ(app.session_keeper().shots(), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[frames] shots 1000 ditolak: paling banyak 12 foto\n");
  // 12 is the highest count that is not refused, yet the session still takes 8 shots.
  app.session_keeper().update_record([&](Record& s) { s["frame_shots"] = 12; });
  EXPECT_EQ(app.session_keeper().shots(), 8);   // what the frame screen promised the customer
}

}  // namespace
}  // namespace tavelune

namespace tavelune {
namespace {

// A paid session with its strip in output/, ready to print.
std::string paid_session_with_strip(PhotoBoothApp& app, const std::filesystem::path& dir, int qty) {
  // Sets the paid flag, quantity and files directly, so print tests need no payment or photos.
  // Output and print file are the same picture here, with no separate sheet version.
  app.start_session();
  app.session_keeper().update_record([&](Record& s) { s["paid"] = true; });
  app.session_keeper().update_record([&](Record& s) { s["qty"] = qty; });
  const std::string code = app.session_keeper().record()["code"];
  const auto file = dir / "output" / (code + ".jpg");
  std::filesystem::create_directories(file.parent_path());
  cv::imwrite(file.string(), cv::Mat(1800, 1200, CV_8UC3, cv::Scalar(1, 2, 3)));
  app.session_keeper().update_record([&](Record& s) { s["output_file"] = file.string(); });
  app.session_keeper().update_record([&](Record& s) { s["print_file"] = file.string(); });
  return code;
}

// Two quick taps must not print double: the first request takes all paid sheets and the second is
// turned away while it runs.
TEST_F(KioskFlow, OnePrintRequestAtATime) {
  auto& app = start_app();
  paid_session_with_strip(app, dir_.path(), 2);
  std::vector<std::pair<bool, std::string>> results;
  app.print_desk().request_print(2, [&](bool ok, const std::string& m) { results.emplace_back(ok, m); });
  app.print_desk().request_print(2, [&](bool ok, const std::string& m) { results.emplace_back(ok, m); });   // a second tap
  ASSERT_TRUE(wait_until([&] { return results.size() == 2; }));
  // The refusal is answered at once while the print takes time, so the second request's result is
  // the first in the list.
  EXPECT_EQ(results[0], (std::pair<bool, std::string>{false, "Sedang mencetak, tunggu sebentar."}));
  EXPECT_TRUE(results[1].first) << results[1].second;
  EXPECT_EQ(app.session_keeper().record()["printed"], 2);
  results.clear();
  app.print_desk().request_print(1, [&](bool ok, const std::string& m) { results.emplace_back(ok, m); });
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].second, "Sudah dicetak 2 dari 2 lembar yang dibayar.");
}

// A reprint that was printed is never printed again for the same print log:
// a failed report is only sent again; the operator's own "print again" of
// the log, listed by a heartbeat sent after the report was taken, prints it.
TEST_F(KioskFlow, ReprintsPrintOncePerRequest) {
  auto& app = start_app();
  std::filesystem::create_directories(dir_.path() / "output");
  cv::imwrite((dir_.path() / "output" / "S-old.jpg").string(), cv::Mat(1800, 600, CV_8UC3, cv::Scalar(9, 9, 9)));
  const long long id = sim_->control("reprint", {{"file_name", "S-old.jpg"}, {"copies", 1}})["job"]["id"];
  // Gives the status of this one log, or an empty text if the server does not list it, which
  // matches neither "pending" nor "success".
  auto log_status = [&] {
    const Record logs = state()["print_logs"];
    for (const auto& l : logs)
      if (l["log_id"] == id) return text_or(l, "status", "");
    return std::string();
  };
  // The fault is used up by the first report, so the report sent after the next heartbeat goes
  // through.
  sim_->control("fault", {{"endpoint", "api_print_log.php"}, {"kind", "html500"}});
  ASSERT_TRUE(heartbeat_once());
  // Both conditions are needed: the sheet is out, and the attempt to report it has ended. Only
  // then does the next heartbeat test a finished job whose report is still owed.
  ASSERT_TRUE(wait_until([&] { return printer_->printed.size() == 1 && app.print_desk().no_reprint_running(); }, 15000));
  EXPECT_EQ(log_status(), "pending");   // the report failed: the server lists the job again
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(wait_until([&] { return app.print_desk().reprint_reported(id); }, 15000));
  EXPECT_EQ(log_status(), "success");
  EXPECT_EQ(printer_->printed.size(), 1u);

  // Naming the log id asks for the same log again, which unlike a repeated listing is a new
  // request and does print.
  sim_->control("reprint", {{"log_id", id}});
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(wait_until([&] { return printer_->printed.size() == 2; }));
  ASSERT_TRUE(wait_until([&] { return log_status() == "success" && app.print_desk().no_reprint_running(); }));
}

// A restart sent during a session is held until the session ends. It is then acknowledged, the app
// shuts down, and the restart runs once.
TEST_F(KioskFlow, RemoteRestartWaitsForTheSessionAndRunsOnce) {
  auto& app = start_app();
  // The window has to be visible now, or finding it hidden at the end would prove nothing.
  app.window().show();
  app.start_session();
  sim_->control("command", {{"command", "restart"}});
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(heartbeat_once());   // listed again while the session runs
  EXPECT_FALSE(wait_until([&] { return restarts > 0; }, 1200));
  EXPECT_TRUE(state()["acks"].empty());   // acknowledged only when it runs
  app.end_session("complete");
  ASSERT_TRUE(wait_until([&] { return restarts > 0; }, 3000));
  EXPECT_FALSE(restarted_in_session);
  // Already there when the restart hook has run, so the server will not keep listing a command
  // that was carried out.
  EXPECT_EQ(state()["acks"].size(), 1u);
  EXPECT_TRUE(app.is_shut_down());   // the camera let go, and the window closed
  EXPECT_FALSE(app.window().isVisible());
  ASSERT_TRUE(heartbeat_once());
  EXPECT_FALSE(wait_until([&] { return restarts > 1; }, 1000));
}

// The acknowledgement comes before the restart. Restarting without it would leave the command
// listed, and the kiosk could restart again and again.
TEST_F(KioskFlow, RemoteRestartWithAFailedAcknowledgementWaitsForTheNextListing) {
  start_app();
  sim_->control("fault", {{"endpoint", "api_command.php"}, {"kind", "html500"}});
  sim_->control("command", {{"command", "restart"}});
  ASSERT_TRUE(heartbeat_once());
  EXPECT_FALSE(wait_until([&] { return restarts > 0; }, 1200));
  ASSERT_TRUE(heartbeat_once());   // still listed: acknowledged now, then run
  ASSERT_TRUE(wait_until([&] { return restarts > 0; }, 3000));
  ASSERT_TRUE(heartbeat_once());
  EXPECT_FALSE(wait_until([&] { return restarts > 1; }, 1000));
  EXPECT_EQ(restarts, 1);
}

// An answer to a heartbeat sent before the pairing was forgotten starts no
// reprint and no command.
TEST_F(KioskFlow, HeartbeatAnswerAfterForgettingThePairingIsNotApplied) {
  auto& app = start_app();
  std::filesystem::create_directories(dir_.path() / "output");
  cv::imwrite((dir_.path() / "output" / "S-old.jpg").string(), cv::Mat(600, 600, CV_8UC3, cv::Scalar(9, 9, 9)));
  sim_->control("reprint", {{"file_name", "S-old.jpg"}, {"copies", 1}});
  sim_->control("command", {{"command", "restart"}});
  // Holds the answer back for 300 ms, long enough for the pairing to be forgotten on the next
  // lines. heartbeat_once would not do here, because it waits for the answer first.
  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "delay"}, {"delay_ms", 300}});
  app.device_link().heartbeat_tick();
  app.device_link().forget_pairing("Perangkat diputus dari admin. Masukkan kode pairing baru.");
  // The late answer has been received by now, so the checks below look at what it caused and not
  // at a reply still under way.
  ASSERT_TRUE(wait_until([&] { return !app.device_link().heartbeat_busy(); }));
  EXPECT_TRUE(app.print_desk().no_reprint_running());
  EXPECT_FALSE(wait_until([&] { return restarts > 0 || !printer_->printed.empty(); }, 1200));
  EXPECT_EQ(app.current_frame_name(), "ConnectPage");
}

// A theme background that arrives after the theme changed again is not shown.
TEST_F(KioskFlow, ThemeBackgroundOfAnOlderThemeIsNotApplied) {
  auto& app = start_app();
  const std::string old_bg = sim_->base_url() + "templates/theme_bg.jpg";
  const std::string new_bg = sim_->base_url() + "templates/opaque_flipbook.jpg";
  bool cached = false;
  // Fetched beforehand, so that in the second case the newer background is ready at once while the
  // older one is still downloading.
  app.print_desk().templates().ensure(new_bg, [&](auto p) { cached = p.has_value(); });
  ASSERT_TRUE(wait_until([&] { return cached; }));
  const struct {
    const char* name;
    Record next_theme;
    std::optional<std::string> expected;
  } cases[] = {
      {"background removed", {{"accent_color", "#2f9be0"}}, std::nullopt},
      {"another background, already cached", {{"accent_color", "#2f9be1"}, {"background", new_bg}},
       app.print_desk().templates().cache_path(new_bg)->string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves the old background in the cache. Without removing it the second case
    // would find it there and there would be no late download to test. Removing a file that does
    // not exist yet is no error.
    std::filesystem::remove(*app.print_desk().templates().cache_path(old_bg));
    app.apply_content({{"theme", {{"accent_color", "#111111"}, {"background", old_bg}}}});   // downloading
    app.apply_content({{"theme", c.next_theme}});
    // Idle means the older download has ended as well, which is the moment when it could wrongly
    // replace the newer theme's background.
    ASSERT_TRUE(wait_until([&] { return app.print_desk().templates().idle(); }));
    EXPECT_EQ(app.settings().theme_background(), c.expected);
    EXPECT_EQ(app.settings().custom_bg_path(), c.expected);
  }
}

// The strip needs the same template that the cache is already fetching; finalising has to join
// that download instead of starting its own.
TEST_F(KioskFlow, FinalisationAndTheTemplateCacheShareOneDownload) {
  auto& app = start_app();
  const std::string url = sim_->base_url() + "templates/holes_kolase.png";
  app.start_session();
  app.session_keeper().choose_layout("Kolase & Strip", 20000, "kolase");
  app.session_keeper().update_record([&](Record& s) { s["frame_template"] = url; });
  app.session_keeper().set_photos(photos(3));
  std::optional<std::filesystem::path> cached;
  std::optional<std::pair<bool, std::string>> done;
  app.print_desk().templates().ensure(url, [&](auto p) { cached = p; });
  app.print_desk().finalize_photos({}, [&](bool ok, const std::string& m) { done = std::pair{ok, m}; });
  ASSERT_TRUE(wait_until([&] { return done.has_value() && !app.print_desk().templates().running(url); }, 15000));
  EXPECT_TRUE(done->first) << done->second;
  EXPECT_TRUE(cached.has_value());
  EXPECT_EQ(state()["template_downloads"]["holes_kolase.png"], 1);
}

// A bundle's id is taken only if it is an integer. Null, a text and 2.5 all leave it null, and the
// id of the bundle chosen before must not remain.
TEST_F(KioskFlow, BundleWithoutAnIntegerIdLeavesNoOldId) {
  auto& app = start_app();
  app.start_session();
  app.session_keeper().choose_bundle({{"id", 5}, {"nama", "Hemat"}, {"layout", "kolase"}, {"harga", 30000}, {"copies", 2}});
  EXPECT_EQ(app.session_keeper().choice()["bundle_id"], 5);
  for (const Record& id : {Record(), Record("x"), Record(2.5)}) {
    app.session_keeper().choose_bundle({{"id", id}, {"nama", "Lain"}, {"layout", "kolase"}, {"harga", 25000}});
    EXPECT_TRUE(app.session_keeper().choice()["bundle_id"].is_null()) << id.dump();
    // Puts id 5 back so that each round starts with an old id that could be left behind.
    app.session_keeper().choose_bundle({{"id", 5}, {"nama", "Hemat"}, {"layout", "kolase"}, {"harga", 30000}});
  }
}

TEST_F(KioskFlow, PairingWithANumericTextDeviceId) {
  auto& app = start_app();
  // SetUp starts the kiosk paired, so that pairing is removed first; the id 12 can then only come
  // from the new one.
  app.device_link().forget_pairing();
  app.device_link().on_paired({{"device_id", "12"}, {"device_token", "tok"}, {"device_name", "Booth 12"}, {"lokasi", ""}});
  EXPECT_EQ(app.device_link().device_id(), 12);
  EXPECT_EQ(load_config()["device_id"], 12);   // the next start is paired too
  app.show_frame("TapToStartPage");
  EXPECT_EQ(app.current_frame_name(), "TapToStartPage");
}

// The caption is the merchant's name, or else the device's name, or else TAVELUNE, in capitals and
// at most 24 characters long.
TEST_F(KioskFlow, StripCaptionIsCutByCharacters) {
  auto& app = start_app();
  // The first caption is 24 characters but 27 bytes, as each É takes two in UTF-8. A cut after 24
  // bytes would end behind "CAFÉ " and lose "JAK", and in other names it could split a letter. The
  // camera symbol counts as one character too.
  const struct {
    const char* merchant;
    const char* device;
    const char* caption;
  } cases[] = {
      {"Studio Élégance Café Jakarta Pusat", "", "STUDIO ÉLÉGANCE CAFÉ JAK"},
      {"Ñandú Foto", "", "ÑANDÚ FOTO"},
      {"", "Booth Ölçek", "BOOTH ÖLÇEK"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"\U0001F4F7 Kamera Ceria Studio Foto Bandung", "", "\U0001F4F7 KAMERA CERIA STUDIO FO"},
      {"", "", "TAVELUNE"},
  };
  for (const auto& c : cases) {
    app.content_store().set_payment_value("merchant", c.merchant);
    // Changes a copy and puts it back whole, so the other device fields stay as they were.
    Record info = app.device_link().device_info();
    info["name"] = c.device;
    app.device_link().set_device_info(info);
    EXPECT_EQ(app.print_desk().strip_caption(), c.caption) << c.merchant;
  }
}

}  // namespace
}  // namespace tavelune

namespace tavelune {
namespace {

// The sheets paid for are read once, where the payment is recorded: the
// payment screen, the print screen, the print request and a resumed session
// see the same whole number, and exactly that many sheets come out.
TEST_F(KioskFlow, PaidSheetsAreReadOnceAndPrintedExactly) {
  auto& app = start_app();
  // Only a whole number in range counts, as a number or as text. 2.5 is not cut to 2; like zero, a
  // negative, null, other text and a billion it falls back to one sheet.
  const std::pair<Record, int> rows[] = {{3, 3},  {"3", 3}, {2.5, 1},     {"2.5", 1}, {0, 1},
                                         {-1, 1}, {nullptr, 1}, {"abc", 1}, {1e9, 1}};
  PaymentFlow payment(app.host(), nullptr);
  for (const auto& [copies, sheets] : rows) {
    SCOPED_TRACE(copies.dump());
    paid_session_with_strip(app, dir_.path(), 1);
    // Built from the JSON form, so the number 3 and the text "3" give different codes.
    app.session_keeper().update_record([&](Record& s) { s["code"] = "S-SHEETS-" + copies.dump(); });   // codes of one second are alike
    // This is the step that turns the raw copies value into the session's quantity; the readers
    // below must all agree with what it stored.
    app.session_keeper().update_record([&](Record& s) { session::record_paid(s, {{"method", "qris"}, {"copies", copies}}); });
    EXPECT_EQ(app.session_keeper().record()["qty"], sheets);
    EXPECT_EQ(payment.quantity(), sheets);
    EXPECT_EQ(print::sheet_counts(app.session_keeper().record()).paid, sheets);
    EXPECT_EQ(session::quantity(session::resumable(app.session_keeper().record())), sheets);
    EXPECT_EQ(session::bundle_copies(Record{{"copies", copies}}), sheets);   // a bundle's card and the stepper's floor
    // The printer is shared by all rows, so each row compares the growth of its count, not the
    // total.
    const std::size_t before = printer_->completed_count();
    std::optional<std::pair<bool, std::string>> result;
    app.print_desk().request_print(sheets, [&](bool ok, const std::string& m) { result = std::pair{ok, m}; });
    ASSERT_TRUE(wait_until([&] { return result.has_value(); }));
    EXPECT_TRUE(result->first) << result->second;
    EXPECT_EQ(printer_->completed_count() - before, static_cast<std::size_t>(sheets));
    EXPECT_EQ(print::sheet_counts(app.session_keeper().record()).left(), 0);
    // Closes the session so that the next row starts with a new record and nothing printed.
    app.end_session("complete");
  }
}

}  // namespace
}  // namespace tavelune
