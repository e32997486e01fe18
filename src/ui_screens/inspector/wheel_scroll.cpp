#include "ui_screens/inspector/wheel_scroll.hpp"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace tavelune::inspector {

WheelScroll::WheelScroll(QScrollArea* area) : QObject(area), area_(area) {}

void WheelScroll::watch(QWidget* root) {
  if (!root) return;
  root->installEventFilter(this);
  // A menu's drop-down list is a window of its own and scrolls itself.
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->window() == root->window()) w->installEventFilter(this);
}

bool WheelScroll::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
  const auto* wheel = static_cast<QWheelEvent*>(event);
  const int delta = wheel->angleDelta().y();
  if (delta != 0) {
    // A notch is 120; away from the user scrolls up. What a small step
    // leaves below a pixel is carried to the next step the same way.
    if ((carried_ > 0) != (delta < 0)) carried_ = 0;
    QScrollBar* bar = area_->verticalScrollBar();
    carried_ += -delta * 3 * bar->singleStep();
    const int pixels = carried_ / 120;
    carried_ -= pixels * 120;
    bar->setValue(bar->value() + pixels);
  }
  return true;
}

}  // namespace tavelune::inspector
