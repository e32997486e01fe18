/*
 * Runs the heap trim on a worker, with one atomic flag that admits a single trim at a time.
 */
#include "app/memory_release.hpp"

#include <atomic>

#include "os/allocator.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {
namespace {

std::atomic<bool> g_releasing{false};

}  // namespace

bool release_free_memory_in_background(QObject* owner, std::function<void()> release) {
  // exchange sets the flag and returns its old value in one step, so of two simultaneous callers
  // only one gets false and goes on.
  if (g_releasing.exchange(true)) return false;
  if (!release) release = [] { os::release_free_memory(); };
  run_async(owner, [release = std::move(release)] {
    // The destructor clears the flag even when release throws; otherwise every later trim would be
    // refused.
    struct Done {
      ~Done() { g_releasing = false; }
    } done;
    release();
    return true;
  });
  return true;
}

}  // namespace tavelune
