#pragma once
#include <QObject>
#include <QPoint>
#include <functional>

#include "core_logic/record.hpp"

class QLabel;
class QTimer;
class QWidget;

namespace tavelune {

// The corner hold the controller runs for screens without one of their own:
// a press in the window's top-right 120 × 120 px, held for whole seconds,
// ends in `on_done`; any release cancels it. While it runs a progress ring
// and the seconds left stand above everything in the window.
class CornerHold : public QObject {
  Q_OBJECT
 public:
  // `seconds` is asked at every press; `tick_ms` is the step of the ring.
  CornerHold(QWidget* window, std::function<int()> seconds, int tick_ms, std::function<void()> on_done);

  // Whether (x, y), relative to the window, lies in the hold corner.
  static bool in_corner(QPoint pos, int window_width);

  void press(QPoint pos);
  void release() { cancel(); }
  void cancel();

  bool running() const { return running_; }
  int hold_seconds() const { return seconds_; }
  // The ring and its "{n}s" text, for tests (null before the first tick).
  const QLabel* ring() const { return ring_; }
  const QLabel* seconds_label() const { return label_; }
  // Milliseconds of a monotonic clock; tests stand in their own.
  void set_clock(std::function<long long()> now_ms) { now_ms_ = std::move(now_ms); }

 private:
  void tick();
  void place();

  QWidget* window_;
  std::function<int()> seconds_fn_;
  std::function<void()> on_done_;
  std::function<long long()> now_ms_;
  QTimer* timer_;
  QLabel* ring_ = nullptr;
  QLabel* label_ = nullptr;
  bool running_ = false;
  int seconds_ = 5;
  long long started_ms_ = 0;
};

// Whole seconds of `inspector_hold_seconds`, at least 1; 5 when absent or
// not a number. Bounded above so an edited file cannot make it endless.
int corner_hold_seconds(const Record& config);

}  // namespace tavelune
