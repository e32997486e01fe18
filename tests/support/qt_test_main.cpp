#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "kiosk_base/run_async.hpp"

// Widget tests run without a display unless a platform is chosen explicitly.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  const int rc = RUN_ALL_TESTS();
  // Background work of the last test must not outlive the program's statics.
  if (!tavelune::wait_for_workers()) {
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}
