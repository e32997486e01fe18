/*
 * Bridges stop signals into Qt's event loop through a descriptor that a socket notifier watches.
 */
#include "app/shutdown_signals.hpp"

#include <QSocketNotifier>

#include "os/stop_signals.hpp"

namespace tavelune {

void pasang_sinyal_berhenti(std::function<void()> on_signal) {
  int fd = os::install_stop_signal_fd();
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, [fd, cb = std::move(on_signal)] {
    // Emptied first, as a descriptor left readable would fire the notifier again.
    os::drain_stop_signal_fd(fd);
    cb();
  });
}

}  // namespace tavelune
