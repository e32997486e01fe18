#pragma once
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "core_logic/record.hpp"

class QLabel;
class QSlider;

namespace tavelune::inspector {

struct SliderSetup {
  std::string key;
  std::string label;
  double min = 0, max = 1, step = 1;
  bool integer = true;
  std::function<std::string(double)> format;   // the badge text of a value
};

// A labelled slider with its value badge. Moving the knob reports each
// rounded value; letting go of the mouse button reports the release, where
// the caller saves.
class SliderRow : public QWidget {
 public:
  SliderRow(SliderSetup setup, QWidget* parent = nullptr);

  const SliderSetup& setup() const { return setup_; }
  // Places the knob without reporting a move; false (nothing changed) for a
  // value that is not a number.
  bool set_value(const Record& value);
  // The value under the knob; nothing while it was never set.
  std::optional<double> value() const { return value_; }
  std::string badge_text() const;
  QSlider* slider() const { return slider_; }

  std::function<void(double)> on_move;
  std::function<void()> on_release;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double at(int index) const;
  void show_value(double v);

  SliderSetup setup_;
  int steps_ = 1;
  QSlider* slider_ = nullptr;
  QLabel* badge_ = nullptr;
  std::optional<double> value_;
};

}  // namespace tavelune::inspector
