#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/memory_release.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {
namespace {

// The trim runs on a worker, never on the GUI thread, and never two at once:
// a second request while one is under way is dropped, the next one after it
// runs again.
TEST(MemoryRelease, OneTrimAtATimeOffTheGuiThread) {
  QObject owner;
  std::atomic<bool> let_go{false}, finished{false};
  std::atomic<int> running{0}, most_at_once{0}, runs{0};
  std::thread::id trim_thread;
  auto slow_trim = [&] {
    trim_thread = std::this_thread::get_id();
    most_at_once = std::max(most_at_once.load(), ++running);
    while (!let_go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --running;
    finished = true;
    ++runs;
  };
  ASSERT_TRUE(release_free_memory_in_background(&owner, slow_trim));
  EXPECT_FALSE(release_free_memory_in_background(&owner, slow_trim));
  EXPECT_FALSE(release_free_memory_in_background(&owner, slow_trim));
  let_go = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, 2000));
  EXPECT_NE(trim_thread, std::this_thread::get_id());

  // The worker lets go of its turn as it ends.
  ASSERT_TRUE(QTest::qWaitFor([&] { return release_free_memory_in_background(&owner, slow_trim); }, 2000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs.load() == 2; }, 2000));
  EXPECT_EQ(most_at_once, 1);
  EXPECT_TRUE(wait_for_workers());
}

}  // namespace
}  // namespace tavelune
