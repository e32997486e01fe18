#pragma once
#include <QLabel>
#include <QPoint>
#include <functional>

namespace tavelune {

// A small draggable widget of edit mode (move handle, resize dot, rotation
// handle). It reports pointer movement since the previous event in screen
// pixels, the release, and a double click.
class EditHandle : public QLabel {
  Q_OBJECT
 public:
  explicit EditHandle(QWidget* parent);
  std::function<void(int dx, int dy)> on_drag;
  std::function<void()> on_release;
  std::function<void()> on_double_click;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QPoint last_;
  bool pressed_ = false;
};

}  // namespace tavelune
