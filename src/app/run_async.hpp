#pragma once
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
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
  } catch (const AuthError& err) {
    return err;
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

// Runs `work` on a new thread; its result goes to `done`, or its error to
// `error`, on the GUI thread and only while `owner` lives. Workers never touch
// GUI state and never hold the process open at exit. The error callback gets
// AuthError as an ApiError whose dynamic type is preserved via `is_auth`.
template <typename Work>
void run_async(QObject* owner, Work work,
               std::function<void(std::invoke_result_t<Work>)> done = {},
               std::function<void(const ApiError&, bool is_auth)> error = {}) {
  using Result = std::invoke_result_t<Work>;
  QPointer<QObject> guard(owner);
  std::thread([guard, work = std::move(work), done = std::move(done), error = std::move(error)]() mutable {
    try {
      Result result = work();
      if (done) post_to_gui(guard, [done, result = std::move(result)]() mutable { done(std::move(result)); });
    } catch (...) {
      auto e = std::current_exception();
      bool is_auth = false;
      try {
        std::rethrow_exception(e);
      } catch (const AuthError&) {
        is_auth = true;
      } catch (...) {
      }
      if (error) post_to_gui(guard, [error, err = as_api_error(e), is_auth] { error(err, is_auth); });
    }
  }).detach();
}

}  // namespace tavelune
