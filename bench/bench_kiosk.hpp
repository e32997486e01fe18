#pragma once
#include <QTest>
#include <memory>

#include "app/photo_booth_app.hpp"

namespace tavelune {

// A paired 1920 × 1080 kiosk in a window with `session`, whose heartbeat and
// idle warm-up never start, so they cannot land inside a measurement.
inline std::unique_ptr<PhotoBoothApp> make_bench_kiosk(Record session) {
  PhotoBoothApp::Options o;
  o.windowed = true;
  o.timing.first_heartbeat_ms = 1 << 30;
  o.timing.warmup_start_ms = 1 << 30;
  auto app = std::make_unique<PhotoBoothApp>(o);
  app->device_link().assume_device(1);
  app->session_keeper().set_record(std::move(session));
  return app;
}

inline void show_bench_kiosk(PhotoBoothApp& app) {
  app.window().resize(1920, 1080);
  app.window().show();
  QTest::qWait(200);
}

}  // namespace tavelune
