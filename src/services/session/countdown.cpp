// The single countdown of the shown screen while a session runs.
#include <QTimer>
#include <algorithm>

#include "services/ports/screen_port.hpp"
#include "services/session/session_keeper.hpp"

namespace tavelune {

// Drops the running countdown first, so a page without a timer, edit mode or a missing session
// leaves none behind.
void SessionKeeper::start_countdown(const std::string& page) {
  countdown_->stop();
  ScreenPort& screens = links_.screens;
  const std::optional<int> seconds = has_session() && !screens.edit_mode() ? screens.timer_seconds(page) : std::nullopt;
  if (!seconds) {
    time_left_ = 0;
    return;
  }
  time_left_ = *seconds;
  screens.timer_tick(page, time_left_);
  // A page that starts at 0 shows it once, but does not expire, as no tick follows.
  if (time_left_ > 0) countdown_->start(options_.tick_ms);
}

void SessionKeeper::restart_countdown() {
  if (auto page = links_.screens.shown()) start_countdown(*page);
}

void SessionKeeper::stop_countdown() { countdown_->stop(); }

// The timer fires once, so each tick must arm the next; returning without that ends the countdown.
// From 2 the screen shows 2, then 1, then 0, and expires with the 0.
void SessionKeeper::tick() {
  ScreenPort& screens = links_.screens;
  const auto page = screens.shown();
  if (!has_session() || screens.edit_mode() || !page || !screens.has_page(*page)) return;
  // The countdown stands still while the customer pays by QRIS.
  if (screens.payment_pending(*page)) {
    countdown_->start(options_.tick_ms);
    return;
  }
  time_left_ -= 1;
  // time_left_ can also be set from outside; from 0 it falls to -1 here, and the screen is still
  // given 0.
  screens.timer_tick(*page, std::max(0, time_left_));
  if (time_left_ <= 0) {
    screens.timer_expired(*page);
    return;
  }
  countdown_->start(options_.tick_ms);
}

}  // namespace tavelune
