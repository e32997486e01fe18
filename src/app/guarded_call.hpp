#pragma once
#include <exception>
#include <string>
#include <utility>

#include "core_logic/diag.hpp"

namespace tavelune {

// Screen and panel hooks must never take the kiosk down: a failing one is
// logged under `area` as "{what}: {error}" and skipped.
template <typename Fn>
void guarded_call(const char* area, const std::string& what, Fn&& fn) {
  try {
    std::forward<Fn>(fn)();
  } catch (const std::exception& e) {
    diag(area, what + ": " + e.what());
  } catch (...) {
    diag(area, what + ": unknown error");
  }
}

// One hook of a screen ("TapToStartPage.apply_style"), logged as a screen's.
template <typename Fn>
void run_hook(const std::string& page, const char* hook, Fn&& fn) {
  guarded_call("layar", page + "." + hook, std::forward<Fn>(fn));
}

}  // namespace tavelune
