/*
 * Spreads the calls of one function over the calling thread and a shared set of detached helpers.
 * run queues a batch, wakes the helpers and takes items itself; every thread claims an index from
 * the batch's atomic counter, so no item runs twice. Completion and the first error are recorded
 * under the pool's mutex, and run returns only when all items are counted.
 */
#include "core_logic/image_processor/parallel_each.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace tavelune::imaging {
namespace {

struct Batch {
  std::size_t n = 0;
  // Points at the caller's function, which outlives its use because run waits for every item; a
  // helper arriving later draws an index of n or more and never calls it.
  const std::function<void(std::size_t)>* fn = nullptr;
  std::atomic<std::size_t> next{0};
  std::size_t finished = 0;   // guarded by the pool's mutex
  std::exception_ptr error;   // the same
  std::condition_variable all_done;
};

class Pool {
 public:
  static Pool& instance() {
    // Never destroyed: its helpers wait on it until the process ends.
    static Pool* pool = new Pool();
    return *pool;
  }

  void run(std::size_t n, const std::function<void(std::size_t)>& fn) {
    auto batch = std::make_shared<Batch>();
    batch->n = n;
    batch->fn = &fn;
    {
      std::lock_guard lock(m_);
      queue_.push_back(batch);
    }
    work_ready_.notify_all();
    work_on(*batch);
    std::unique_lock lock(m_);
    batch->all_done.wait(lock, [&] { return batch->finished == batch->n; });
    // An exhausted batch stays queued until here; helpers skip it because its counter has reached
    // n.
    std::erase(queue_, batch);
    if (batch->error) std::rethrow_exception(batch->error);
  }

 private:
  Pool() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < cores; ++i) std::thread([this] { helper(); }).detach();
  }

  // Takes items of the batch until none are left.
  void work_on(Batch& b) {
    // The counter may climb past n, once for each thread that finds nothing left.
    for (std::size_t i; (i = b.next.fetch_add(1)) < b.n;) {
      std::exception_ptr error;
      try {
        (*b.fn)(i);
      } catch (...) {
        error = std::current_exception();
      }
      // An item is counted even when it threw, otherwise run would wait forever.
      std::lock_guard lock(m_);
      if (error && !b.error) b.error = error;
      if (++b.finished == b.n) b.all_done.notify_all();
    }
  }

  void helper() {
    for (;;) {
      std::shared_ptr<Batch> batch;
      {
        std::unique_lock lock(m_);
        work_ready_.wait(lock, [&] {
          for (const auto& b : queue_)
            if (b->next.load() < b->n) return batch = b, true;
          return false;
        });
      }
      work_on(*batch);
    }
  }

  std::mutex m_;
  std::condition_variable work_ready_;
  std::deque<std::shared_ptr<Batch>> queue_;
};

}  // namespace

void parallel_each(std::size_t n, const std::function<void(std::size_t)>& fn) {
  if (n == 0) return;
  if (n == 1) return fn(0);
  Pool::instance().run(n, fn);
}

}  // namespace tavelune::imaging
