#pragma once
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <type_traits>

#include "core_logic/api/api_error.hpp"

namespace tavelune {

// Every failure of background work reaches its error callback as an ApiError.
inline ApiError as_api_error(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const ApiError& err) {
    return err;
  } catch (const std::exception& err) {
    return ApiError(err.what(), 0, "error");
  } catch (...) {
    return ApiError("unknown error", 0, "error");
  }
}

// Hands `fn` to the GUI thread, where it runs only if `owner` still exists.
inline void post_to_gui(QPointer<QObject> owner, std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [owner, fn = std::move(fn)] {
        if (owner) fn();
      },
      Qt::QueuedConnection);
}

// Workers still running. The process waits for them on its way out: a
// worker that outlived main would work on caches and a heap already being
// torn down.
inline std::atomic<int>& workers_running() {
  static std::atomic<int> count{0};
  return count;
}

// Waits until no worker runs, at most `limit`; true when none does.
inline bool wait_for_workers(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (workers_running().load() > 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs `work` on a new thread; its result goes to `done`, or its error to
// `error`, on the GUI thread and only while `owner` lives. Workers never touch
// GUI state and never hold the process open at exit. The error callback's
// `is_auth` repeats the error's own `is_auth()`.
template <typename Work>
void run_async(QObject* owner, Work work,
               std::function<void(std::invoke_result_t<Work>)> done = {},
               std::function<void(const ApiError&, bool is_auth)> error = {}) {
  using Result = std::invoke_result_t<Work>;
  QPointer<QObject> guard(owner);
  workers_running().fetch_add(1);
  std::thread([guard, work = std::move(work), done = std::move(done), error = std::move(error)]() mutable {
    // Counted out only after everything the call owns is gone.
    struct Leaving {
      ~Leaving() { workers_running().fetch_sub(1); }
    } leaving;
    auto own_guard = std::move(guard);
    auto own_work = std::move(work);
    auto own_done = std::move(done);
    auto own_error = std::move(error);
    try {
      Result result = own_work();
      if (own_done) post_to_gui(own_guard, [done = std::move(own_done), result = std::move(result)]() mutable { done(std::move(result)); });
    } catch (...) {
      if (own_error)
        post_to_gui(own_guard, [error = std::move(own_error), err = as_api_error(std::current_exception())] {
          error(err, err.is_auth());
        });
    }
  }).detach();
}

}  // namespace tavelune
