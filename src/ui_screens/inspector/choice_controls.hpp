#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QRadioButton;

// The inspector's choice controls that the camera and printer sections share:
// segmented buttons, a switch and a radio button, in the panel's look.
namespace tavelune::inspector {

// A row of equal buttons, one of them chosen; `command` gets the value the
// operator chose (not a value set from code).
class SegmentedChoice : public QWidget {
 public:
  SegmentedChoice(const std::vector<std::string>& values, const std::string& current,
                  std::function<void(const std::string&)> command, QWidget* parent = nullptr);
  std::string value() const;
  void set_value(const std::string& value);
  // The button of `value`, or null.
  QAbstractButton* button(const std::string& value) const;

 private:
  QButtonGroup* group_;
  std::vector<std::string> values_;
};

// A switch; `command` gets the new state when the operator toggles it.
QCheckBox* make_switch(const std::string& text, bool on, std::function<void(bool)> command);
// The look of every switch of the panel: a pill of `width` x `height` that
// turns the accent colour when on; `extra` adds to the label's own style.
QString switch_style(int width, int height, const std::string& extra = "");

// A radio button (size 10) of an exclusive group the caller makes.
QRadioButton* make_radio(const std::string& text);

}  // namespace tavelune::inspector
