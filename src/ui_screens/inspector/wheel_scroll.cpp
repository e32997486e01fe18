#include "ui_screens/inspector/wheel_scroll.hpp"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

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
    // Away from the user scrolls up; whole notches, at least one.
    const int notches = std::max(1, std::abs(delta) / 120);
    QScrollBar* bar = area_->verticalScrollBar();
    bar->setValue(bar->value() + (delta > 0 ? -1 : 1) * 3 * notches * bar->singleStep());
  }
  return true;
}

}  // namespace tavelune::inspector
