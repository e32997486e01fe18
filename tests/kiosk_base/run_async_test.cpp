/*
 * Checks that run_async does its work on another thread and hands the result or error back on the
 * GUI thread, as long as the owner exists. Delivery needs a running event loop, so the tests wait
 * with QTest's waiting functions, which process events, instead of sleeping.
 */
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "kiosk_base/run_async.hpp"

namespace tavelune {
namespace {

TEST(RunAsync, ResultsReachTheGuiThreadWhileTheOwnerLives) {
  QObject owner;
  QThread* gui = QThread::currentThread();
  std::thread::id worker_thread;
  int result = 0;
  bool on_gui = false;
  run_async(&owner, [&] {
    worker_thread = std::this_thread::get_id();
    return 42;
  }, std::function<void(int)>([&](int v) {
    result = v;
    on_gui = QThread::currentThread() == gui;
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return result == 42; }, 2000));
  EXPECT_TRUE(on_gui);
  EXPECT_NE(worker_thread, std::this_thread::get_id());

  ApiError seen("", 0, std::nullopt);
  bool auth = false, got_error = false;
  // The lambda only throws, so its return type must be written out.
  run_async(&owner, []() -> int { throw AuthError("Token tidak valid.", 401, "unauthorized"); }, {},
            std::function<void(const ApiError&, bool)>([&](const ApiError& e, bool is_auth) {
              seen = e;
              auth = is_auth;
              got_error = true;
            }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return got_error; }, 2000));
  EXPECT_TRUE(auth);
  EXPECT_EQ(seen.code, "unauthorized");

  // Without this reset the next wait would end at once on the previous error.
  got_error = false;
  // An exception of another type arrives as an ApiError carrying its text, with is_auth false.
  run_async(&owner, []() -> int { throw std::runtime_error("disk full"); }, {},
            std::function<void(const ApiError&, bool)>([&](const ApiError& e, bool is_auth) {
              seen = e;
              auth = is_auth;
              got_error = true;
            }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return got_error; }, 2000));
  EXPECT_FALSE(auth);
  EXPECT_EQ(seen.message(), "disk full");
}

TEST(RunAsync, ResultOfAGoneOwnerIsDropped) {
  auto* owner = new QObject;
  std::atomic<bool> release{false};
  bool called = false;
  run_async(owner, [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  }, std::function<void(int)>([&](int) { called = true; }));
  // The worker is still held in its loop here, so the owner is certainly gone before the result
  // exists.
  delete owner;
  release = true;
  QTest::qWait(200);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tavelune
