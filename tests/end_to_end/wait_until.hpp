#pragma once
#include <chrono>
#include <thread>

namespace tavelune::e2e {

// Polls `p` until it holds or `limit` passed; the kiosk and the simulator
// answer on their own time.
template <typename Pred>
bool wait_until(Pred p, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (p()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return p();
}

}  // namespace tavelune::e2e
