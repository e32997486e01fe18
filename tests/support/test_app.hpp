#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "app/photo_booth_app.hpp"

namespace tavelune::test {

// A windowed kiosk whose heartbeat and idle warm-up stay far away unless a
// test brings them closer.
inline PhotoBoothApp::Options quiet_app_options() {
  PhotoBoothApp::Options o;
  o.windowed = true;
  o.timing.first_heartbeat_ms = 600000;
  o.timing.warmup_start_ms = 600000;
  return o;
}

// Builds the kiosk with its start-up lines kept out of the test output.
inline std::unique_ptr<PhotoBoothApp> make_test_app(const PhotoBoothApp::Options& o = quiet_app_options()) {
  testing::internal::CaptureStdout();
  auto app = std::make_unique<PhotoBoothApp>(o);
  testing::internal::GetCapturedStdout();
  return app;
}

}  // namespace tavelune::test
