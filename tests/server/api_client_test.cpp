/*
 * Drives a real ApiClient over HTTP against a simulated admin server that the test process starts
 * itself. Calls go out through the client, and the results are checked twice: in the client's
 * reply or thrown error, and in the simulator's own state, which shows what arrived. Pairing comes
 * first, since it gives the client the token the later calls need. Faults are planted in the
 * simulator just before the call that is meant to meet them. The last test leaves the fixture
 * aside and checks that the simulator itself can stop while a client is still connected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "admin_sim.hpp"
#include "support/test_sim.hpp"
#include "core_logic/api/api_client.hpp"

namespace tavelune {
namespace {

// Each test gets its own fixture and so a fresh simulator; expectations such as queue number 1 and
// log id 1 rely on nothing having been sent before.
class ApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimOptions o = test::test_sim_options();
    // The first status poll of a payment still answers pending, the second paid;
    // PaymentFlowAndVouchers counts on exactly this.
    o.paid_after_polls = 2;
    sim_ = test::start_test_sim(o);
    ASSERT_TRUE(sim_);
  }
  std::unique_ptr<ApiClient> paired_client() {
    auto c = std::make_unique<ApiClient>(sim_->base_url());
    c->pair(sim_->pairing_code(), "booth", "Linux 6", "1.1.4");
    return c;
  }
  // Runs a call that must fail and hands back its error by value, so several fields can be
  // checked. When nothing is thrown, the test is marked failed but goes on with a placeholder of
  // status -1. Exceptions of types unrelated to ApiError pass through.
  template <typename Fn>
  ApiError error_of(Fn&& fn) {
    try {
      fn();
    } catch (const ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "no error";
    return ApiError("", -1, std::nullopt);
  }
  std::unique_ptr<sim::AdminSim> sim_;
};

TEST_F(ApiClientTest, PairingThenCallsWithTheToken) {
  // The surplus slashes must be trimmed, or server_url() would differ from the base URL and paths
  // would be joined wrongly.
  ApiClient c(sim_->base_url() + "//");
  EXPECT_EQ(c.server_url(), sim_->base_url());
  // Taken before pairing, because a successful pairing replaces the code.
  const std::string code = sim_->pairing_code();
  Record reply = c.pair(code, "booth", "Linux 6", "1.1.4");
  EXPECT_EQ(reply["status"], "success");
  ASSERT_TRUE(c.token());
  EXPECT_EQ(*c.token(), reply["device_token"]);
  EXPECT_TRUE(c.last_latency_ms());
  EXPECT_NE(sim_->pairing_code(), code);   // a code is used once

  Record hb = c.heartbeat({{"cpu", 3.5}, {"screen", "TapToStartPage"}});
  EXPECT_TRUE(hb["device"].is_object());
  EXPECT_EQ(hb["payment"]["qris_ready"], true);
  EXPECT_EQ(sim_->state()["devices"][0]["last_telemetry"]["screen"], "TapToStartPage");
  EXPECT_EQ(c.queue("start", "S-1", "Kolase & Strip")["queue_number"], 1);
  EXPECT_EQ(c.print_log("S-1", "success", "ok", "S-1.jpg", 2)["log_id"], 1);
  c.update_layout("active_receipt", 0);
  EXPECT_EQ(sim_->state()["devices"][0]["settings"]["active_receipt"], 0);

  // 11 is the byte count: two raw bytes plus the nine of "jpegbytes". 0xFF never occurs in valid
  // UTF-8, so the round trip shows that the upload is carried as bytes, not as text.
  Record up = c.upload_photo("S-1", "Kolase & Strip", std::string("\xFF\xD8jpegbytes", 11), "S-1.jpg");
  const std::string url = up["download_url"];
  EXPECT_EQ(c.fetch_bytes(url), std::string("\xFF\xD8jpegbytes", 11));
}

TEST_F(ApiClientTest, ErrorsOfTheTable) {
  ApiClient unpaired(sim_->base_url());
  ApiError e = error_of([&] { unpaired.heartbeat({}); });
  EXPECT_EQ(e.code, "no_token");
  EXPECT_EQ(e.message(), "Belum ada token perangkat (belum pairing).");
  EXPECT_EQ(sim_->state()["devices"].size(), 0u);
  EXPECT_FALSE(unpaired.last_latency_ms());   // nothing went on the wire

  auto owned = paired_client();
  ApiClient& c = *owned;
  // A refused pairing leaves the earlier token in place: the next heartbeat gets as far as the
  // server's broken reply instead of ending in no_token.
  e = error_of([&] { c.pair("000000", "x", "y", "z"); });
  EXPECT_EQ(e.status_code, 400);
  EXPECT_EQ(e.code, "invalid_code");

  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "html500"}});
  e = error_of([&] { c.heartbeat({}); });
  EXPECT_EQ(e.code, "bad_json");
  EXPECT_EQ(e.status_code, 500);
  EXPECT_EQ(e.message(), "Balasan server bukan JSON (HTTP 500).");

  // Status 200 does not rescue a body that cannot be parsed; it gives the same code as the 500
  // page above.
  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "nonjson200"}});
  EXPECT_EQ(error_of([&] { c.heartbeat({}); }).code, "bad_json");

  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "unauthorized"}});
  // Caught by hand because error_of returns a plain ApiError, which would lose the AuthError type
  // checked here.
  try {
    c.heartbeat({});
    ADD_FAILURE();
  } catch (const AuthError& a) {
    EXPECT_EQ(a.message(), "Token tidak valid.");
    EXPECT_EQ(a.code, "unauthorized");
    EXPECT_EQ(a.status_code, 401);
  }

  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "drop"}});
  e = error_of([&] { c.heartbeat({}); });
  EXPECT_EQ(e.code, "network");
  // Status 0 means that no HTTP answer was received.
  EXPECT_EQ(e.status_code, 0);

  e = error_of([&] { c.fetch_bytes(sim_->base_url() + "templates/missing_frame.png"); });
  EXPECT_EQ(e.code, "network");
  EXPECT_NE(e.message().find("missing_frame.png"), std::string::npos);

  e = error_of([&] { c.payment_quote({{"layout_key", "kolase"}}, "NOPE"); });
  EXPECT_EQ(e.code, "voucher_invalid");
  EXPECT_EQ(e.message(), "Voucher tidak ditemukan.");
}

// A server that acts on a POST and then closes the kept-alive connection
// without answering: the request must not go out a second time (a payment
// created twice, a command acknowledged twice); the caller gets the network
// error instead.
TEST_F(ApiClientTest, PostsAreNeverSentTwiceWhenTheServerClosesWithoutAnswer) {
  auto c = paired_client();
  struct Case {
    const char* endpoint;
    std::function<void()> call;
    const char* log;   // the simulator's record of what it received
  };
  const Case cases[] = {
      {"api_command.php", [&] { c->ack_command(7, "done", "ok"); }, "acks"},
      {"api_queue.php", [&] { c->queue("start", "S-1", "Kolase"); }, "queue"},
      {"api_print_log.php", [&] { c->print_log("S-1", "success", "ok", "S-1.jpg", 1); }, "print_logs"},
      {"api_payment.php", [&] { c->payment_create("S-1", {{"layout_key", "kolase"}}, ""); }, "payments"},
  };
  for (const auto& tc : cases) {
    c->heartbeat({});   // leaves a kept-alive connection behind, if any is kept
    // The count is compared with its own start: from 0 it must reach exactly 1. Staying at 0 would
    // mean the request never arrived, 2 that it was sent again.
    const std::size_t before = sim_->state()[tc.log].size();
    sim_->control("fault", {{"endpoint", tc.endpoint}, {"kind", "close"}});
    ApiError e = error_of(tc.call);
    EXPECT_EQ(e.code, "network") << tc.endpoint;
    EXPECT_EQ(e.status_code, 0) << tc.endpoint;
    EXPECT_EQ(sim_->state()[tc.log].size(), before + 1) << tc.endpoint << " received more than once";
  }
  const Record device = sim_->state()["devices"][0];
  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "close"}});
  EXPECT_EQ(error_of([&] { c->heartbeat({}); }).code, "network");
  // Must be read before the next heartbeat, which raises the counter once more.
  EXPECT_EQ(sim_->state()["devices"][0]["heartbeats"], device["heartbeats"].get<int>() + 1);
  EXPECT_NO_THROW(c->heartbeat({}));   // the next call works on a new connection
}

// A token goes into a header: one with a line break would add headers of
// its own. Such a token is refused wherever it comes from.
TEST_F(ApiClientTest, TokensWithControlCharactersNeverReachAHeader) {
  auto good = paired_client();
  const std::string token = *good->token();
  // A line break, DEL, a tab, and U+0085 written as two UTF-8 bytes. A check for bytes below 0x20
  // alone would let the second and the last through.
  for (const std::string bad : {token + "\r\nX-Injected: 1", token + "\x7f", std::string("a\tb"), token + "\xc2\x85"}) {
    // Capture starts before the constructor, which may already print the refusal.
    testing::internal::CaptureStdout();
    ApiClient c(sim_->base_url(), bad);
    EXPECT_FALSE(c.token());
    EXPECT_EQ(error_of([&] { c.heartbeat({}); }).code, "no_token");
    ApiClient later(sim_->base_url(), token);
    // A refused token also clears the valid one held before, so the client ends up with none.
    later.set_token(bad);
    EXPECT_FALSE(later.token());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[api] token perangkat ditolak: berisi karakter kontrol"),
              std::string::npos);
  }
  EXPECT_NO_THROW(good->heartbeat({}));
}

TEST_F(ApiClientTest, RevokedDeviceAndSlowServer) {
  ApiClient c(sim_->base_url(), std::nullopt, 0.3);
  c.pair(sim_->pairing_code(), "booth", "Linux", "1.1.4");
  c.heartbeat({});
  const auto latency = c.last_latency_ms();
  ASSERT_TRUE(latency);

  // 800 ms is well past the client's limit of 0.3 s, so the call gives up before the reply comes.
  sim_->control("fault", {{"endpoint", "api_device.php"}, {"kind", "delay"}, {"delay_ms", 800}});
  ApiError e = error_of([&] { c.heartbeat({}); });
  EXPECT_EQ(e.code, "network");
  EXPECT_EQ(e.message(), "Tidak dapat menghubungi server (Timeout).");
  EXPECT_EQ(c.last_latency_ms(), latency);   // no reply, no new latency

  sim_->control("revoke", Record::object());
  EXPECT_THROW(c.heartbeat({}), AuthError);

  // Nothing is expected to listen on port 1, so the connection is refused at once. The dummy token
  // is needed to get past the no_token check.
  ApiClient nowhere("http://127.0.0.1:1/x/", std::string("t"));
  e = error_of([&] { nowhere.heartbeat({}); });
  EXPECT_EQ(e.code, "network");
  EXPECT_EQ(e.message(), "Tidak dapat menghubungi server (ConnectionRefused).");
}

TEST_F(ApiClientTest, PaymentFlowAndVouchers) {
  auto owned = paired_client();
  ApiClient& c = *owned;
  const Record choice{{"layout_key", "kolase"}, {"copies", 3}, {"frame_id", nullptr}, {"bundle_id", nullptr}};
  EXPECT_EQ(c.payment_price(choice)["gross"], 40000);
  Record quote = c.payment_quote(choice, "HEMAT10");
  // 40000 gross less the 10000 discount.
  EXPECT_EQ(quote["remaining"], 30000);
  EXPECT_EQ(quote["discount"], 10000);
  Record created = c.payment_create("S-9", choice, "");
  const long long id = created["payment"]["payment_id"];
  EXPECT_EQ(created["payment"]["status"], "pending");
  EXPECT_FALSE(created["payment"]["qr_string"].get<std::string>().empty());
  EXPECT_EQ(c.payment_status(id)["payment"]["status"], "pending");
  EXPECT_EQ(c.payment_status(id)["payment"]["status"], "paid");
  // A voucher covering the whole amount makes the payment paid on creation, with no poll. It also
  // uses the voucher up, so the quote below is refused.
  Record free = c.payment_create("S-10", choice, "GRATIS");
  EXPECT_EQ(free["payment"]["status"], "paid");
  EXPECT_EQ(free["payment"]["amount"], 0);
  EXPECT_EQ(error_of([&] { c.payment_quote(choice, "GRATIS"); }).code, "voucher_habis");
  Record other = c.payment_create("S-11", choice, "");
  c.payment_cancel(other["payment"]["payment_id"]);
  EXPECT_EQ(c.payment_status(other["payment"]["payment_id"])["payment"]["status"], "cancelled");
}

TEST_F(ApiClientTest, SharedClientFromManyThreads) {
  auto owned = paired_client();
  ApiClient& c = *owned;
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  // Eight threads of ten heartbeats give the 80 expected below. The lambdas borrow locals by
  // reference, so the threads must be joined before the test returns.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i)
        if (c.heartbeat({})["status"] == "success") ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 80);
}

}  // namespace
}  // namespace tavelune

namespace tavelune {
namespace {

// A client's idle keep-alive connection does not hold the simulator's stop():
// with an hour of keep-alive, a stop that waited for it would never end here.
TEST(AdminSimulator, StopClosesIdleConnections) {
  sim::SimOptions o = test::test_sim_options();
  o.keep_alive_seconds = 3600;
  // Shared with the detached thread, as is the promise: if the wait below runs out and the test
  // returns, both still exist for the thread.
  std::shared_ptr<sim::AdminSim> sim = test::start_test_sim(o);
  ASSERT_TRUE(sim);
  ApiClient client(sim->base_url());
  client.pair(sim->pairing_code(), "booth", "Linux 6", "1.1.4");   // its connection stays open, idle
  auto stopped = std::make_shared<std::promise<void>>();
  std::future<void> done = stopped->get_future();
  // Detached: a stop that hangs must fail this test, not hold the program.
  std::thread([sim, stopped] {
    sim->stop();
    stopped->set_value();
  }).detach();
  EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
}  // namespace tavelune
