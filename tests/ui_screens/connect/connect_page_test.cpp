/*
 * Runs the pairing screen against a local admin simulator, from typed digits to a stored device
 * token. Each test starts the app with a configuration that holds just the server address, which
 * leaves the kiosk unpaired and on this page. Codes go in through real clicks or direct key calls,
 * verification is answered while the event loop turns, and the tests wait for is_verifying() to
 * drop before they read the outcome. The simulator has to run before the address is read and
 * outlive the app.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "admin_sim.hpp"
#include "support/test_sim.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/config.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "ui_screens/connect/connect_page.hpp"

namespace tavelune {
namespace {

// An unpaired kiosk with its own pairing screen, against the simulator.
class Pairing : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = test::start_test_sim();
    ASSERT_TRUE(sim_);
  }
  void TearDown() override {
    // The app goes first, so that it is not left calling a simulator that has stopped.
    app_.reset();
    sim_->stop();
  }
  ConnectPage& start(const std::string& server_url) {
    // Written before the app is made, as the app takes the server address from it. Without a
    // device token the app opens on the pairing page.
    dir_.write("config.json", Record{{"server_url", server_url}}.dump());
    app_ = test::make_test_app();
    app_->window().resize(1280, 800);
    app_->window().show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&app_->window()));
    auto* page = dynamic_cast<ConnectPage*>(app_->frame("ConnectPage"));
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(app_->current_frame_name().value_or(""), "ConnectPage");
    EXPECT_TRUE(test::wait_for_settled_drawing(*page));
    return *page;
  }
  // A real click on the centre of the items of a tag.
  void tap(ConnectPage& p, const std::string& tag) {
    // The drawing's coordinates are used directly as viewport coordinates, so this relies on the
    // canvas showing the page unscaled and unscrolled.
    const QPoint at = p.canvas().bbox(tag).center().toPoint();
    QTest::mouseClick(p.canvas().viewport(), Qt::LeftButton, {}, at);
  }
  void type(ConnectPage& p, const std::string& digits) {
    // Keys are numbered in keypad order: '1' is key0, '5' is key4, '9' is key8. key9 is the delete
    // key, which puts '0' at key10.
    for (char c : digits) tap(p, "key" + std::to_string(c == '0' ? 10 : c - '1'));
  }
  // Differs from the real code whatever the simulator chose.
  std::string wrong_code() const { return sim_->pairing_code() == "000000" ? "111111" : "000000"; }

  test::TempAppDir dir_;
  std::unique_ptr<sim::AdminSim> sim_;
  std::unique_ptr<PhotoBoothApp> app_;
};

TEST_F(Pairing, KeypadDigitsConfirmAndStatus) {
  ConnectPage& p = start(sim_->base_url());
  EXPECT_EQ(p.status_text(), "Menunggu Input Kiosk...");
  p.press_key("\u232B");   // on an empty code: only a refresh
  EXPECT_EQ(p.current_pin(), "");
  type(p, "12345");
  EXPECT_EQ(p.current_pin(), "12345");
  EXPECT_FALSE(p.confirm_enabled());
  tap(p, "confirm");   // disabled: nothing happens
  EXPECT_FALSE(p.is_verifying());
  type(p, "67");   // the seventh digit is ignored
  EXPECT_EQ(p.current_pin(), "123456");
  EXPECT_TRUE(p.confirm_enabled());
  EXPECT_EQ(p.status_text(), "Tekan Centang untuk Validasi");
  EXPECT_EQ(p.status_colour(), theme::SUCCESS);
  // The digits show in ink, the free slots as dots.
  const int d0 = p.canvas().find_withtag("digit0").back();
  EXPECT_EQ(p.canvas().text_of(d0), "1");
  tap(p, "key9");   // ⌫
  EXPECT_EQ(p.current_pin(), "12345");
  // Slots count from zero, so digit5 is the sixth one, which has just lost its 6 and shows the dot
  // again.
  EXPECT_EQ(p.canvas().text_of(p.canvas().find_withtag("digit5").back()), "\u25CF");
  EXPECT_FALSE(p.confirm_enabled());
  EXPECT_EQ(p.status_text(), "Menunggu Input Kiosk...");
}

TEST_F(Pairing, WrongCodeThenRightCodePairsAndMovesOn) {
  ConnectPage& p = start(sim_->base_url());
  type(p, wrong_code());
  tap(p, "confirm");
  // The click is handled before tap() returns, and the answer can only come once the event loop
  // turns, so the verifying state is certain to be seen here.
  EXPECT_TRUE(p.is_verifying());
  EXPECT_EQ(p.status_text(), "Memverifikasi kode...");
  p.press_key("5");   // ignored while verifying
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.is_verifying(); }, 5000));
  EXPECT_EQ(p.status_text(), "Kode pairing salah atau sudah kedaluwarsa.");
  EXPECT_EQ(p.status_colour(), ConnectPage::ERROR_COLOR);
  // A refused code is cleared, so the right one can be typed without deleting first.
  EXPECT_EQ(p.current_pin(), "");
  EXPECT_FALSE(p.confirm_enabled());

  type(p, sim_->pairing_code());
  tap(p, "confirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.is_verifying(); }, 5000));
  // Searching backwards from position 0 matches at the start only: a prefix test that leaves the
  // device name open.
  EXPECT_EQ(p.status_text().rfind("Terkoneksi sebagai ", 0), 0u) << p.status_text();
  EXPECT_TRUE(app_->device_link().device_id().has_value());
  EXPECT_FALSE(text_or(load_config(), "device_token", "").empty());
  EXPECT_EQ(app_->current_frame_name().value_or(""), "ConnectPage");   // the success text stays a moment
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name().value_or("") == "TapToStartPage"; }, 3000));
}

TEST_F(Pairing, ServerErrorsBecomeOperatorMessages) {
  ConnectPage& p = start(sim_->base_url());
  // Each attempt is waited out, because keys are ignored while one is being verified. After six
  // wrong codes the server's limit answers instead of the wrong-code message.
  for (int i = 0; i < 6; ++i) {
    type(p, wrong_code());
    p.verify_pairing_code();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.is_verifying(); }, 5000));
  }
  EXPECT_EQ(p.status_text(), "Terlalu banyak percobaan. Tunggu 1 menit.");

  // A message left by the controller stays until the first key press.
  app_->device_link().forget_pairing("Perangkat diputus dari admin. Masukkan kode pairing baru.");
  p.on_show();
  EXPECT_EQ(p.status_text(), "Perangkat diputus dari admin. Masukkan kode pairing baru.");
  p.press_key("1");
  EXPECT_EQ(p.status_text(), "Menunggu Input Kiosk...");
}

TEST_F(Pairing, UnreachableServer) {
  // Read while the simulator runs; after the stop nobody listens at that address.
  const std::string url = sim_->base_url();
  sim_->stop();
  ConnectPage& p = start(url);
  type(p, "123456");
  p.verify_pairing_code();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.is_verifying(); }, 15000));
  EXPECT_EQ(p.status_text(), "Gagal menghubungi server (XAMPP mati?)");
}

TEST_F(Pairing, RenderedScreenShowsCardKeysAndBackground) {
  ConnectPage& p = start(sim_->base_url());
  const QImage shot = p.canvas().render_page();
  ASSERT_EQ(shot.size(), QSize(1280, 800));
  auto grey = [&](QPointF at) { return qGray(shot.pixel(at.toPoint())); };
  // A key is a white disc with a dark digit; beside the card lies the decorative background.
  const QRectF key = p.canvas().bbox("key4");
  // Grey runs from 0 (black) to 255 (white). Six pixels below the top edge lies the bare disc,
  // while the centre falls on the digit. The later point at x = 60 is outside the card, which
  // spans 320 to 960 on a page 1280 wide.
  EXPECT_GT(grey(key.topLeft() + QPointF(key.width() / 2, 6)), 240);
  EXPECT_LT(grey(key.center()), 200);
  const QRectF card = p.canvas().bbox("digit0");
  EXPECT_GT(grey(QPointF(card.left() - 30, card.center().y())), 225);   // frosted field
  EXPECT_LT(grey(QPointF(60, 400)), 235);
  EXPECT_GT(grey(QPointF(60, 400)), 190);
}

TEST_F(Pairing, TinyPageIsDrawnAtTheDefaultSize) {
  ConnectPage& p = start(sim_->base_url());
  p.resize(80, 60);
  // 640 − 105 − 8 = 527, which would not come out if the 80-pixel width had been used.
  p.redraw_ui();
  // Slot 0 of a 640-pixel card centred on 1280: 640 − 2.5·42 − 8.
  EXPECT_NEAR(p.canvas().bbox("digit0").center().x(), 527, 2);
}

}  // namespace
}  // namespace tavelune
