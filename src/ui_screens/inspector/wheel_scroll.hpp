#pragma once
#include <QObject>

class QScrollArea;
class QWidget;

namespace tavelune::inspector {

// Wheel turns anywhere over the panel scroll its body three steps per notch
// and go no further, so a menu or slider under the pointer never changes its
// value by accident. A touchpad's small steps scroll their share of a notch.
class WheelScroll : public QObject {
 public:
  explicit WheelScroll(QScrollArea* area);
  // Routes the wheel of `root` and every widget below it.
  void watch(QWidget* root);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QScrollArea* area_;
  int carried_ = 0;   // scrolling not yet moved, in 1/120 px
};

}  // namespace tavelune::inspector
