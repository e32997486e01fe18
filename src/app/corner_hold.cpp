/*
 * Times a press in the top-right corner and draws its progress. press() records the start and
 * starts the timer; each tick works out the time left from the clock, then either redraws the ring
 * and the text or ends the hold. cancel() is the one way back to rest, shared by release, a new
 * press and completion.
 */
#include "app/corner_hold.hpp"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/toolkit/glass_images.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

constexpr int CORNER = 120;
constexpr int RING = 72;
// Ring and label share a centre. In a window 1920 wide the ring's left edge is 1920 - 30 - 72 =
// 1818 and its centre 1818 + 36 = 1854, which is 1920 - 66; vertically 92 + 36 = 128.
constexpr int RING_RIGHT = 30, RING_TOP = 92;
constexpr int LABEL_CENTRE_RIGHT = 66, LABEL_CENTRE_TOP = 128;
constexpr const char* RING_ACCENT = "#c62828";
constexpr int MAX_HOLD_SECONDS = 3600;

// The clock starts at the first call, so a single reading means nothing; only differences between
// readings are used.
long long monotonic_ms() {
  static QElapsedTimer clock = [] {
    QElapsedTimer c;
    c.start();
    return c;
  }();
  return clock.elapsed();
}

}  // namespace

int corner_hold_seconds(const Record& config) {
  const Record* v = find_key(config, "inspector_hold_seconds");
  auto n = v ? as_number(*v) : std::nullopt;
  if (!n) return 5;
  // Clamped while still a double, so a huge number cannot overflow the int. 2.7 gives 2, 0.4 gives
  // 1 and 9000 gives 3600.
  return static_cast<int>(std::clamp(std::floor(*n), 1.0, double(MAX_HOLD_SECONDS)));
}

CornerHold::CornerHold(QWidget* window, std::function<int()> seconds, int tick_ms, std::function<void()> on_done)
    : QObject(window),
      window_(window),
      seconds_fn_(std::move(seconds)),
      on_done_(std::move(on_done)),
      now_ms_(monotonic_ms),
      timer_(new QTimer(this)) {
  timer_->setInterval(tick_ms);
  connect(timer_, &QTimer::timeout, this, &CornerHold::tick);
}

bool CornerHold::in_corner(QPoint pos, int window_width) {
  return pos.x() >= window_width - CORNER && pos.y() <= CORNER;
}

void CornerHold::press(QPoint pos) {
  if (!in_corner(pos, window_->width())) return;
  cancel();
  // At least 1, because tick() divides by it.
  seconds_ = std::max(1, seconds_fn_());
  started_ms_ = now_ms_();
  running_ = true;
  timer_->start();
}

void CornerHold::cancel() {
  running_ = false;
  timer_->stop();
  if (ring_) ring_->hide();
  if (label_) label_->hide();
}

void CornerHold::tick() {
  if (!running_) return;
  // Taken from the clock and not by counting ticks, so late ticks do not lengthen the hold. With 5
  // seconds and 2000 ms gone, 3.0 are left: the ring stands at 0.4 and the text reads "3s".
  const double left = seconds_ - (now_ms_() - started_ms_) / 1000.0;
  if (left <= 0) {
    // Back at rest before the callback runs, so the callback sees no hold running and no ring.
    cancel();
    if (on_done_) on_done_();
    return;
  }
  if (!ring_) {
    ring_ = new QLabel(window_);
    ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring_->setFixedSize(RING, RING);
    label_ = new QLabel(window_);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAlignment(Qt::AlignCenter);
    QFont f(QString::fromStdString(theme::family()));
    f.setPixelSize(12 + 12 / 3);   // design sizes are points at 96 dpi
    f.setBold(true);
    label_->setFont(f);
    label_->setStyleSheet(QString("color: %1; background: transparent;").arg(theme::TEXT));
  }
  ring_->setPixmap(glass::to_pixmap(glass::hold_ring_image(RING, 1.0 - left / seconds_, RING_ACCENT)));
  label_->setText(QString::number(static_cast<int>(std::ceil(left))) + "s");
  place();
  ring_->show();
  label_->show();
  ring_->raise();
  label_->raise();
}

void CornerHold::place() {
  const int w = window_->width();
  ring_->move(w - RING_RIGHT - RING, RING_TOP);
  // The text changes width, so the label is sized before its width is used to centre it.
  label_->adjustSize();
  label_->move(w - LABEL_CENTRE_RIGHT - label_->width() / 2, LABEL_CENTRE_TOP - label_->height() / 2);
}

}  // namespace tavelune
