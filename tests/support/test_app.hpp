#pragma once
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "app/photo_booth_app.hpp"
#include "support/temp_app_dir.hpp"
#include "ui_screens/framework/kiosk_page.hpp"

namespace tavelune::test {

// A windowed kiosk whose heartbeat, idle warm-up and printer watch stay far
// away unless a test brings them closer.
inline PhotoBoothApp::Options quiet_app_options() {
  PhotoBoothApp::Options o;
  o.windowed = true;
  o.timing.first_heartbeat_ms = 600000;
  o.timing.warmup_start_ms = 600000;
  o.timing.printer_watch_ms = 0;
  // The payment screen's waits, short enough for tests.
  o.timing.payment_poll_ms = 60;
  o.timing.paid_screen_ms = 60;
  o.timing.voucher_to_qris_ms = 60;
  return o;
}

// Waits until the resize debounce of `page` has drawn it at its settled size.
inline bool wait_for_settled_drawing(const KioskPage& page) {
  return QTest::qWaitFor([&] { return !page.resize_pending(); }, 5000);
}

// Waits until no server call of the kiosk is in flight and every answer has
// been applied. Every background call holds a copy of the client until it has
// handed its answer to the GUI thread, so the client's use count tells.
inline bool wait_for_server_calls(PhotoBoothApp& app, int ms = 15000) {
  const bool idle = QTest::qWaitFor([&] { return app.device_link().no_call_in_flight(); }, ms);
  QCoreApplication::sendPostedEvents();
  return idle;
}

// Builds the kiosk with its start-up lines kept out of the test output.
inline std::unique_ptr<PhotoBoothApp> make_test_app(const PhotoBoothApp::Options& o = quiet_app_options()) {
  testing::internal::CaptureStdout();
  auto app = std::make_unique<PhotoBoothApp>(o);
  testing::internal::GetCapturedStdout();
  return app;
}

// The configuration of a paired kiosk whose server is never reached.
inline Record offline_paired_config() {
  return Record{{"server_url", "http://127.0.0.1:9/web_admin/"},
                {"device_id", 7},
                {"device_token", "token"},
                {"device_name", "Booth"}};
}

// A paired kiosk (the heartbeat is far away) in a window of `width` × 800
// showing the screen `page`, after `prepare`.
template <typename Page>
Page& show_paired_screen(TempAppDir& dir, std::unique_ptr<PhotoBoothApp>& app, const std::string& page, int width,
                         bool edit_mode, const std::function<void(PhotoBoothApp&)>& prepare = {},
                         const Record& config = offline_paired_config()) {
  dir.write("config.json", config.dump());
  app = make_test_app();
  app->set_edit_mode(edit_mode);
  app->window().resize(width, 800);
  app->window().show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
  if (prepare) prepare(*app);
  app->show_frame(page);
  auto* screen = dynamic_cast<Page*>(app->frame(page));
  EXPECT_NE(screen, nullptr);
  EXPECT_TRUE(wait_for_settled_drawing(*screen));
  return *screen;
}

}  // namespace tavelune::test
