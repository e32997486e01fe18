// A paid session meets a failing server, camera, printer or disk, or a kiosk
// killed and started again: the customer ends where they would expect, and
// nothing paid for is lost.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "admin_sim.hpp"
#include "app/photo_booth_app.hpp"
#include "app/screenshot_mode.hpp"
#include "core_logic/config.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/session/paid_session_check.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/session/strip_files.hpp"
#include "support/canvas_texts.hpp"
#include "support/fake_printer.hpp"
#include "support/page_config_change.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "support/test_camera.hpp"
#include "support/test_sim.hpp"
#include "ui_screens/capture/capture_page.hpp"
#include "ui_screens/editor/editor_page.hpp"
#include "ui_screens/frames/frames_page.hpp"
#include "ui_screens/print/print_page.hpp"

namespace tavelune {
namespace {

using Outcome = std::optional<std::pair<bool, std::string>>;

template <typename Pred>
bool wait_until(Pred p, int ms = 8000) {
  return QTest::qWaitFor(p, ms);
}

// The longest the GUI thread went without turning its event loop while it
// lived: a screen that waited on the network would show here.
class LoopWatch {
 public:
  LoopWatch() {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.restart());
    });
    timer_.start(10);
  }
  qint64 longest_gap_ms() const { return longest_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

class FaultPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = test::start_test_sim();
    ASSERT_TRUE(sim_);
    dir_.write("config.json", test::paired_config(*sim_, "Booth Tes").dump());
    printer::set_backend(printer_);
  }
  void TearDown() override {
    app_.reset();
    printer::set_backend(nullptr);
    sim_->stop();
  }
  PhotoBoothApp& start_app() {
    auto o = test::quiet_app_options();
    app_ = test::make_test_app(o);
    app_->replace_camera(test::TestCamera::handler(cam_));
    return *app_;
  }
  // A session the customer has paid for, on the frame screen.
  std::string paid_session(PhotoBoothApp& app, int qty = 1) {
    app.start_session();
    app.session_keeper().choose_layout("Kolase & Strip", 20000, "kolase");
    app.session_keeper().update_record([&](Record& s) { s["qty"] = qty; });
    app.session_keeper().update_record([&](Record& s) { test::pay_at_server(*app.device_link().api(), s); });
    app.show_frame("FramesPage");
    return app.session_keeper().record()["code"];
  }
  static Outcome finalize(PhotoBoothApp& app) {
    Outcome done;
    app.print_desk().finalize_photos({}, [&](bool ok, const std::string& m) { done = std::pair{ok, m}; });
    EXPECT_TRUE(wait_until([&] { return done.has_value(); }, 40000));
    return done;
  }
  static Outcome print(PhotoBoothApp& app, int copies) {
    Outcome done;
    app.print_desk().request_print(copies, [&](bool ok, const std::string& m) { done = std::pair{ok, m}; });
    EXPECT_TRUE(wait_until([&] { return done.has_value(); }, 15000));
    return done;
  }
  static std::vector<cv::Mat> photos(int n) {
    std::vector<cv::Mat> out;
    for (int i = 0; i < n; ++i) out.emplace_back(480, 640, CV_8UC3, cv::Scalar(40 * i, 120, 200));
    return out;
  }
  // "kind session_code [action/status]" of every report waiting in the outbox.
  std::vector<std::string> waiting(PhotoBoothApp& app) {
    std::vector<std::string> out;
    for (const auto& r : app.device_link().outbox().entries())
      out.push_back(text_or(r, "kind", "") + " " + text_or(r, "action", text_or(r, "status", "")));
    std::sort(out.begin(), out.end());
    return out;
  }
  Record state() { return sim_->state(); }
  bool heartbeat_once() {
    const int before = state()["devices"].back()["heartbeats"];
    app_->device_link().heartbeat_tick();
    return wait_until([&] { return !app_->device_link().heartbeat_busy() && state()["devices"].back()["heartbeats"].get<int>() > before; });
  }
  // The session's rows at the server: queue actions, print log statuses, uploads.
  std::vector<std::string> at_server(const std::string& code) {
    std::vector<std::string> out;
    const Record s = state();
    for (const auto& q : s["queue"])
      if (q["session_code"] == code) out.push_back("queue " + q["action"].get<std::string>());
    for (const auto& l : s["print_logs"])
      if (l.value("trx_id", "") == code) out.push_back("print_log " + l["status"].get<std::string>());
    for (const auto& u : s["uploads"])
      if (u["file"] == code + ".jpg") out.push_back("upload");
    std::sort(out.begin(), out.end());
    return out;
  }
  template <typename Page>
  Page& screen(const char* name) {
    return *dynamic_cast<Page*>(app_->frame(name));
  }

  test::TempAppDir dir_;
  std::unique_ptr<sim::AdminSim> sim_;
  std::shared_ptr<test::FakePrinter> printer_ = std::make_shared<test::FakePrinter>();
  std::shared_ptr<test::TestCamera> cam_ = std::make_shared<test::TestCamera>();
  std::unique_ptr<PhotoBoothApp> app_;
};

// The server goes away after payment: the customer still gets the strip on
// disk and on paper; what the server missed waits on disk and reaches it
// when it is back.
TEST_F(FaultPaths, ServerStopsAfterPayment) {
  auto& app = start_app();
  const std::string code = paid_session(app, 2);
  ASSERT_TRUE(wait_until([&] { return app.session_keeper().record().contains("queue_number"); }));
  sim_->stop();

  // The designs offered come from what the kiosk already holds; the start
  // button does not wait for a server that is gone.
  auto& frames = screen<FramesPage>("FramesPage");
  EXPECT_FALSE(frames.flow().cards().empty());
  frames.flow().confirm();
  ASSERT_TRUE(wait_until([&] { return app.current_frame_name() == "CapturePage"; }, 10000));
  app.session_keeper().set_photos(photos(3));
  const Outcome done = finalize(app);
  EXPECT_TRUE(done->first);
  EXPECT_EQ(done->second.rfind("Foto tersusun, tetapi unggah ke server gagal: ", 0), 0u) << done->second;
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "output" / (code + ".jpg")));
  EXPECT_FALSE(app.session_keeper().record().contains("download_url"));

  app.show_frame("PrintPage");
  auto& print_page = screen<PrintPage>("PrintPage");
  EXPECT_TRUE(print_page.flow().qr().empty());
  EXPECT_TRUE(test::canvas_shows(print_page.canvas(), "Tautan unduh belum tersedia."));
  const Outcome printed = print(app, 2);
  EXPECT_TRUE(printed->first) << printed->second;
  ASSERT_TRUE(test::wait_for_server_calls(app));
  app.end_session("complete");
  ASSERT_TRUE(test::wait_for_server_calls(app));
  EXPECT_EQ(waiting(app), (std::vector<std::string>{"print_log success", "queue complete", "upload "}));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "cache" / "outbox.json"));

  // A restart in between keeps them too.
  app_.reset();
  auto& again = start_app();
  EXPECT_EQ(waiting(again).size(), 3u);
  ASSERT_TRUE(sim_->start());
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(wait_until([&] { return again.device_link().outbox().empty() && again.device_link().no_call_in_flight(); }, 15000));
  EXPECT_EQ(at_server(code), (std::vector<std::string>{"print_log success", "queue complete", "queue start", "upload"}));
}

// A 401 while the paid customer takes photos forgets the pairing at once, but
// the customer finishes; the pairing screen comes when the session ends, and
// the session's reports reach the server after the next pairing.
TEST_F(FaultPaths, PairingWithdrawnDuringCaptureLetsThePaidSessionFinish) {
  auto& app = start_app();
  const std::string code = paid_session(app);
  app.show_frame("CapturePage");
  sim_->control("revoke", Record::object());
  app.device_link().heartbeat_tick();
  ASSERT_TRUE(wait_until([&] { return !app.device_link().device_id(); }));
  EXPECT_TRUE(load_config()["device_token"].is_null());
  EXPECT_EQ(app.current_frame_name(), "CapturePage");
  ASSERT_TRUE(app.session_keeper().record().is_object());

  app.session_keeper().set_photos(photos(3));
  ASSERT_TRUE(finalize(app)->first);
  app.show_frame("PrintPage");
  EXPECT_EQ(app.current_frame_name(), "PrintPage");
  EXPECT_TRUE(print(app, 1)->first);
  ASSERT_TRUE(test::wait_for_server_calls(app));
  screen<PrintPage>("PrintPage").flow().go_home();
  EXPECT_EQ(app.current_frame_name(), "ConnectPage");
  EXPECT_TRUE(app.session_keeper().record().is_null());
  EXPECT_EQ(waiting(app), (std::vector<std::string>{"print_log success", "queue complete", "upload "}));

  ApiClient pairer(sim_->base_url());
  app.device_link().on_paired(pairer.pair(sim_->pairing_code(), "booth", "Linux", "1.1.4"));
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(wait_until([&] { return app.device_link().outbox().empty() && app.device_link().no_call_in_flight(); }, 15000));
  EXPECT_EQ(at_server(code), (std::vector<std::string>{"print_log success", "queue complete", "queue start", "upload"}));
}

// A refusal of the previous pairing's token that arrives after the kiosk was
// paired again belongs to no current pairing: the new pairing stays.
TEST_F(FaultPaths, LateRefusalOfThePreviousPairingKeepsTheNewOne) {
  auto& app = start_app();
  ASSERT_TRUE(app.device_link().device_id());
  sim_->control("revoke", {{"device_id", *app.device_link().device_id()}});
  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "delay"}, {"delay_ms", 1000}, {"count", 1}});
  app.device_link().heartbeat_tick();
  ASSERT_TRUE(app.device_link().heartbeat_busy());
  ApiClient pairer(sim_->base_url());
  app.device_link().on_paired(pairer.pair(sim_->pairing_code(), "booth", "Linux", "1.1.4"));
  const auto paired = app.device_link().device_id();
  ASSERT_TRUE(wait_until([&] { return !app.device_link().heartbeat_busy(); }));
  QTest::qWait(50);
  EXPECT_EQ(app.device_link().device_id(), paired);
  EXPECT_TRUE(app.device_link().api()->token());
  EXPECT_NE(app.current_frame_name(), "ConnectPage");
  EXPECT_FALSE(load_config()["device_token"].is_null());
  ASSERT_TRUE(heartbeat_once());   // the new pairing's token is taken
  EXPECT_EQ(app.device_link().device_id(), paired);
}

// Every call answered after 10 s: no screen waits for it, and the countdown
// of a paid step running out during finalisation neither drops the customer
// nor starts a second strip. A report that timed out may have been taken:
// it is not sent again.
TEST_F(FaultPaths, SlowRepliesOnEveryCallFreezeNothing) {
  auto& app = start_app();
  app.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
  test::change_page_config(app.settings(), "EditorPage", {{"timer", 2}});
  sim_->control("fault", {{"endpoint", "*"}, {"kind", "delay"}, {"delay_ms", 10000}, {"count", 1000}});
  LoopWatch watch;
  // Paid as the payment screen records it (the server is too slow to ask).
  app.start_session();
  app.session_keeper().choose_layout("Kolase & Strip", 20000, "kolase");
  app.session_keeper().update_record([](Record& s) { session::record_paid(s, {{"status", "paid"}, {"method", "qris"}, {"copies", 1}}); });
  app.show_frame("FramesPage");
  const std::string code = app.session_keeper().record()["code"];
  app.device_link().heartbeat_tick();
  app.session_keeper().set_photos(photos(3));
  app.show_frame("EditorPage");
  screen<EditorPage>("EditorPage").flow().confirm();
  ASSERT_TRUE(wait_until([&] { return app.current_frame_name() == "PrintPage"; }, 30000));
  ASSERT_TRUE(app.session_keeper().record().is_object());
  EXPECT_EQ(app.session_keeper().record()["code"], code);
  EXPECT_FALSE(screen<PrintPage>("PrintPage").flow().qr().empty());   // the slow upload got through
  EXPECT_FALSE(app.device_link().server_online() && app.device_link().heartbeat_busy());
  EXPECT_LT(watch.longest_gap_ms(), 1000);
  ASSERT_TRUE(test::wait_for_server_calls(app, 30000));
  EXPECT_EQ(state()["uploads"].size(), 1u);
  // The queue "start" timed out on the kiosk but the server took it: kept once.
  EXPECT_EQ(at_server(code), (std::vector<std::string>{"queue start", "upload"}));
  EXPECT_TRUE(app.device_link().outbox().empty());
}

// The camera is unplugged during the countdown: the paid customer is told,
// is never sent away by the timer, and carries on when it is back.
TEST_F(FaultPaths, CameraVanishingDuringTheCountdownKeepsThePaidSession) {
  auto& app = start_app();
  test::change_page_config(app.settings(), "CapturePage", {{"countdown", 2}});
  paid_session(app);
  app.show_frame("CapturePage");
  auto& capture = screen<CapturePage>("CapturePage");
  ASSERT_TRUE(wait_until([&] { return capture.flow().live(); }));
  capture.flow().take_photo();
  ASSERT_TRUE(capture.flow().busy());
  cam_->delivers = false;
  ASSERT_TRUE(wait_until([&] { return !capture.flow().busy() && !capture.flow().live(); }));
  EXPECT_EQ(capture.flow().taken(), 0);
  for (int i = 0; i < 4; ++i) capture.on_timer_expired();
  ASSERT_TRUE(app.session_keeper().record().is_object());
  EXPECT_EQ(app.current_frame_name(), "CapturePage");
  EXPECT_EQ(capture.flow().status().sub, CaptureFlow::PAID_WAIT_TEXT);
  EXPECT_GT(app.session_keeper().time_left(), 0);

  cam_->delivers = true;   // plugged in again: taken up without a restart
  ASSERT_TRUE(wait_until([&] { return capture.flow().live(); }, 10000));
  capture.flow().take_photo();
  ASSERT_TRUE(wait_until([&] { return !capture.flow().busy(); }));
  EXPECT_EQ(capture.flow().taken(), 1);
}

// The printer's queue is stopped or gone when the customer prints: the screen
// says so, the strip stays, the server's print monitor gets "failed", and the
// print is made later by the admin's reprint or the customer's retry.
TEST_F(FaultPaths, PrinterQueueStoppedBeforePrinting) {
  auto& app = start_app();
  const std::string code = paid_session(app);
  app.session_keeper().set_photos(photos(3));
  ASSERT_TRUE(finalize(app)->first);
  app.show_frame("PrintPage");
  auto& page = screen<PrintPage>("PrintPage");
  printer_->fail = true;
  page.flow().do_print();
  ASSERT_TRUE(wait_until([&] { return page.flow().print_done(); }));
  EXPECT_EQ(page.flow().result_text().rfind("Cetak gagal: ", 0), 0u) << page.flow().result_text();
  EXPECT_EQ(page.flow().button_label(), "\U0001F5A8   COBA LAGI");
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "output" / (code + ".jpg")));
  EXPECT_EQ(app.session_keeper().record()["printed"], 0);
  ASSERT_TRUE(wait_until([&] { return at_server(code) == std::vector<std::string>{"print_log failed", "queue start", "upload"}; }));

  printer_->fail = false;   // the operator starts the queue again
  sim_->control("reprint", {{"file_name", code + ".jpg"}, {"copies", 1}});
  ASSERT_TRUE(heartbeat_once());
  ASSERT_TRUE(wait_until([&] { return printer_->printed_count() == 1; }));
  page.flow().do_print();   // the customer's own retry still prints the sheet paid for
  ASSERT_TRUE(wait_until([&] { return !page.flow().printing(); }));
  EXPECT_EQ(app.session_keeper().record()["printed"], 1);
}

// output/ cannot take the strip: it goes to a fallback folder, the screens say
// so and it prints from there. With no room anywhere, success is not claimed.
TEST_F(FaultPaths, UnwritableOutputAndAFullDisk) {
  auto& app = start_app();
  const std::string code = paid_session(app);
  std::filesystem::remove_all(dir_.path() / "output");
  dir_.write("output", "in the way");
  app.session_keeper().set_photos(photos(3));
  testing::internal::CaptureStdout();
  const Outcome done = finalize(app);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(done->first);
  EXPECT_EQ(done->second.rfind("Folder output tidak dapat ditulis", 0), 0u) << done->second;
  EXPECT_NE(log.find("[finalize] folder output tidak dapat ditulis"), std::string::npos) << log;
  const std::filesystem::path saved = app.session_keeper().record()["output_file"].get<std::string>();
  EXPECT_EQ(saved.parent_path(), dir_.path() / "cache" / "unsaved_output");
  EXPECT_TRUE(std::filesystem::exists(saved));
  app.show_frame("PrintPage");
  EXPECT_EQ(screen<PrintPage>("PrintPage").flow().result_text(),
            "Folder output tidak dapat ditulis \u2014 foto disimpan di folder cadangan.");
  EXPECT_TRUE(print(app, 1)->first);

  // No room for any file at all.
  app.session_keeper().update_record([](Record& s) { s.erase("output_file"); });
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit tiny = before;
  tiny.rlim_cur = 512;
  setrlimit(RLIMIT_FSIZE, &tiny);
  testing::internal::CaptureStdout();
  const Outcome full = finalize(app);
  testing::internal::GetCapturedStdout();
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_FALSE(full->first);
  EXPECT_EQ(full->second.rfind("Gagal menyusun foto: ", 0), 0u) << full->second;
  EXPECT_FALSE(app.session_keeper().record().contains("output_file"));
  EXPECT_EQ(app.session_keeper().photos().size(), 3u);   // still there for a retry
  (void)code;
}

// Killed right after payment, started again: the paid session comes back at
// the frame screen; killed after the strip was made, at the print screen with
// what was printed already.
TEST_F(FaultPaths, KilledAfterPaymentResumesThePaidSession) {
  auto& app = start_app();
  const std::string code = paid_session(app, 2);
  const auto file = dir_.path() / "cache" / "paid_session.json";
  ASSERT_TRUE(std::filesystem::exists(file));
  app_.reset();   // no session end: what a killed process leaves

  testing::internal::CaptureStdout();
  auto o = test::quiet_app_options();
  app_ = std::make_unique<PhotoBoothApp>(o);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[sesi] melanjutkan sesi berbayar " + code), std::string::npos) << log;
  EXPECT_EQ(app_->current_frame_name(), "FramesPage");
  EXPECT_EQ(app_->session_keeper().record()["code"], code);
  EXPECT_EQ(app_->session_keeper().record()["qty"], 2);
  EXPECT_EQ(app_->session_keeper().record()["payment_method"], "qris");

  app_->session_keeper().set_photos(photos(3));
  ASSERT_TRUE(finalize(*app_)->first);
  app_->show_frame("PrintPage");
  ASSERT_TRUE(wait_until([&] { return !app_->session_keeper().awaiting_payment_confirmation(); }));
  EXPECT_TRUE(print(*app_, 1)->first);
  app_.reset();
  app_ = test::make_test_app();
  EXPECT_EQ(app_->current_frame_name(), "PrintPage");
  EXPECT_EQ(app_->session_keeper().record()["printed"], 1);
  EXPECT_FALSE(app_->session_keeper().composed().empty());
  ASSERT_TRUE(wait_until([&] { return !app_->session_keeper().awaiting_payment_confirmation(); }));
  EXPECT_TRUE(print(*app_, 2)->first);   // the one sheet still paid for
  EXPECT_EQ(app_->session_keeper().record()["printed"], 2);

  app_->end_session("complete");
  EXPECT_FALSE(std::filesystem::exists(file));
  app_.reset();
  app_ = test::make_test_app();
  EXPECT_EQ(app_->current_frame_name(), "TapToStartPage");
  EXPECT_TRUE(app_->session_keeper().record().is_null());
}

// The same with a real SIGKILL: a child kiosk is killed the moment its
// session is paid (no destructor runs, nothing more is written), and a kiosk
// started on its folder takes the session up.
TEST_F(FaultPaths, SigkillRightAfterPaymentThenStartAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start: it keeps the parent's folder.
  ::setenv("TAVELUNE_KILLED_APP_DIR", dir_.path().c_str(), 0);
  EXPECT_EXIT(
      {
        const std::filesystem::path parent_dir = std::getenv("TAVELUNE_KILLED_APP_DIR");
        if (parent_dir != dir_.path()) std::filesystem::remove_all(dir_.path());   // the child's own is not needed
        ::setenv("TAVELUNE_APP_DIR", parent_dir.c_str(), 1);
        testing::internal::CaptureStdout();
        PhotoBoothApp killed(test::quiet_app_options());
        killed.start_session();
        killed.session_keeper().choose_layout("Kolase & Strip", 20000, "kolase");
        killed.session_keeper().update_record([&](Record& s) { s["qty"] = 2; });
        killed.session_keeper().update_record([&](Record& s) { test::pay_at_server(*killed.device_link().api(), s); });
        killed.show_frame("FramesPage");
        std::raise(SIGKILL);
      },
      testing::KilledBySignal(SIGKILL), "");
  ::unsetenv("TAVELUNE_KILLED_APP_DIR");
  auto& app = start_app();
  EXPECT_EQ(app.current_frame_name(), "FramesPage");
  ASSERT_TRUE(app.session_keeper().record().is_object());
  EXPECT_TRUE(app.session_keeper().record()["paid"].get<bool>());
  EXPECT_EQ(app.session_keeper().record()["qty"], 2);
  EXPECT_EQ(app.session_keeper().record()["layout"], "Kolase & Strip");
}

// A render of a made-up paid session neither leaves it behind to be taken up
// nor touches a real one waiting.
TEST_F(FaultPaths, ScreenshotsOfPaidSessionsLeaveNoSessionBehind) {
  const auto file = dir_.path() / "cache" / "paid_session.json";
  for (const bool real_one_waiting : {false, true}) {
    if (real_one_waiting) ASSERT_EQ(session::store_paid({{"code", "S-real"}, {"paid", true}}), "");
    ScreenshotRequest r;
    r.page = "FramesPage";
    r.out = (dir_.path() / "shot.png").string();
    r.session_json = R"({"code":"S-shot","paid":true})";
    testing::internal::CaptureStdout();
    EXPECT_EQ(take_screenshot(r), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::exists(r.out));
    EXPECT_EQ(std::filesystem::exists(file), real_one_waiting);
    if (real_one_waiting) EXPECT_EQ(session::load_paid()->value("code", ""), "S-real");
  }
}

// A paid session file written by anyone who can reach the kiosk's folder:
// refused at start, or refused once the server has answered; none prints,
// and no file lands outside the kiosk's folders.
TEST_F(FaultPaths, ForgedPaidSessionFilesNeverPrint) {
  const Record config = load_config();
  const long long device = config["device_id"];
  const std::string token = config["device_token"];
  const std::string code = "S-19990101-000000-" + std::to_string(device);
  imaging::save_jpeg(cv::Mat(600, 200, CV_8UC3, cv::Scalar(9, 9, 9)), dir_.path() / "output" / (code + ".jpg"));
  // Payments that exist at the server, but are no proof for this session:
  // one of another kiosk, paid, and one of this kiosk, still open.
  ApiClient other(sim_->base_url());
  other.pair(sim_->pairing_code(), "other", "Linux", "1.1.4");
  Record other_session{{"code", "S-19990101-000001-99"}, {"qty", 3}};
  test::pay_at_server(other, other_session);
  ApiClient own(sim_->base_url(), token);
  const long long open_bill = own.payment_create(code, Record{{"copies", 1}}, "")["payment"]["payment_id"];

  const auto forged = [&](std::initializer_list<std::pair<const char*, Record>> changes, const std::string& pairing) {
    Record s{{"code", code}, {"paid", true}, {"qty", 1}, {"payment_id", 999999}, {"payment_method", "qris"},
             {"output_file", (dir_.path() / "output" / (code + ".jpg")).string()}};
    for (const auto& [k, v] : changes) s[k] = v;
    return session::stored_form(s, pairing);
  };
  const struct {
    const char* name;
    Record stored;
  } cases[] = {
      {"no payment at the server", forged({}, token)},
      {"qty 1000", forged({{"qty", 1000}}, token)},
      {"printed -1000", forged({{"printed", -1000}}, token)},
      {"a code with ..", forged({{"code", "../../pwned"}}, token)},
      {"another pairing's session", forged({}, "a-token-of-an-earlier-pairing")},
      {"another kiosk's paid payment", forged({{"payment_id", other_session["payment_id"]}, {"qty", 3}}, token)},
      {"a bill still open", forged({{"payment_id", open_bill}}, token)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(session::store_paid(c.stored), "") << c.name;
    testing::internal::CaptureStdout();
    auto o = test::quiet_app_options();
    app_ = std::make_unique<PhotoBoothApp>(o);
    const bool settled = wait_until([&] { return app_->session_keeper().record().is_null(); });
    Outcome printed;
    app_->print_desk().request_print(1000, [&](bool ok, const std::string& m) { printed = std::pair{ok, m}; });
    ASSERT_TRUE(test::wait_for_server_calls(*app_));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(settled) << c.name << log;
    EXPECT_EQ(app_->current_frame_name(), "TapToStartPage") << c.name;
    EXPECT_NE(log.find("[sesi] sesi berbayar"), std::string::npos) << c.name << log;
    ASSERT_TRUE(printed) << c.name;
    EXPECT_FALSE(printed->first) << c.name;
    EXPECT_FALSE(std::filesystem::exists(session::paid_session_file())) << c.name;
    app_.reset();
  }
  EXPECT_EQ(printer_->printed_count(), 0u);
  EXPECT_TRUE(state()["print_logs"].empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "pwned.jpg"));
}

// A genuine paid session taken up while the server cannot be reached waits
// for its word: nothing prints on the file's word alone, and it prints once
// the server confirms the payment.
TEST_F(FaultPaths, AResumedSessionPrintsOnlyOnceTheServerConfirmsIt) {
  auto& app = start_app();
  const std::string code = paid_session(app, 2);
  const auto files = session::save_strip_files(cv::Mat(600, 200, CV_8UC3, cv::Scalar(9, 9, 9)), {}, code,
                                               {dir_.path() / "output"});
  app.session_keeper().update_record([&](Record& s) { session::set_finished_files(s, files.output_file, files.print_file, std::nullopt); });
  app.show_frame("PrintPage");
  ASSERT_TRUE(test::wait_for_server_calls(app));
  app_.reset();
  sim_->stop();

  auto o = test::quiet_app_options();
  o.timing.heartbeat_ms = 100;   // how soon the kiosk asks again
  testing::internal::CaptureStdout();
  app_ = std::make_unique<PhotoBoothApp>(o);
  ASSERT_TRUE(wait_until([&] { return app_->current_frame_name() == "PrintPage"; }));
  QTest::qWait(300);
  const Outcome held = print(*app_, 2);
  EXPECT_EQ(*held, std::pair(false, std::string("Menunggu konfirmasi server\u2026")));
  EXPECT_EQ(printer_->printed_count(), 0u);
  EXPECT_TRUE(app_->session_keeper().awaiting_payment_confirmation());

  ASSERT_TRUE(sim_->start());
  ASSERT_TRUE(wait_until([&] { return !app_->session_keeper().awaiting_payment_confirmation(); }, 10000));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(app_->session_keeper().record()["code"], code);
  const Outcome printed = print(*app_, 2);
  EXPECT_TRUE(printed->first) << printed->second;
  EXPECT_EQ(app_->session_keeper().record()["printed"], 2);
}

}  // namespace
}  // namespace tavelune
