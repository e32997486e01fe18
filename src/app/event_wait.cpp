/*
 * Polls a condition while keeping Qt's events moving, with a short sleep between rounds.
 */
#include "app/event_wait.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace tavelune {

bool wait_for_events(const std::function<bool()>& done, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents() alone leaves deleteLater() objects waiting, so their deletion is pushed
    // through here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
  return true;
}

void pump_events_for(int ms) {
  wait_for_events([] { return false; }, ms);
}

}  // namespace tavelune
