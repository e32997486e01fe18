/*
 * Turns a press, moves and a release on a small label into relative drag steps, a release call and
 * a double-click call, with one pressed flag gating moves and releases.
 */
#include "ui_screens/toolkit/edit_handle.hpp"

#include <QMouseEvent>

namespace tavelune {

EditHandle::EditHandle(QWidget* parent) : QLabel(parent) {}

void EditHandle::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  // Screen coordinates stay valid when on_drag moves this widget; local ones would shift with it.
  last_ = event->globalPosition().toPoint();
  raise();
  event->accept();
}

void EditHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPoint now = event->globalPosition().toPoint();
  const QPoint d = now - last_;
  last_ = now;
  if (on_drag && (d.x() || d.y())) on_drag(d.x(), d.y());
  event->accept();
}

void EditHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return;
  pressed_ = false;
  if (on_release) on_release();
  event->accept();
}

void EditHandle::mouseDoubleClickEvent(QMouseEvent* event) {
  if (on_double_click) on_double_click();
  event->accept();
}

}  // namespace tavelune
