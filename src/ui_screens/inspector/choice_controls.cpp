/*
 * Builds the inspector's small choice widgets: a row of exclusive buttons, a switch and a radio
 * button, all styled from the theme and panel colours. SegmentedChoice ties each button to its
 * value by index, so the button group alone holds the selection. Commands run on the user's clicks
 * only; setting a state from code stays silent, which lets a handler update its own control
 * without looping.
 */
#include "ui_screens/inspector/choice_controls.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

#include "ui_screens/inspector/panel_style.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QFont panel_font(int size, bool bold) {
  QFont f(qs(theme::family()));
  // Integer arithmetic for points times 4/3: 11 becomes 11 + 3 = 14 pixels and 10 becomes 13.
  f.setPixelSize(size + size / 3);   // the design sizes are points at 96 dpi
  f.setBold(bold);
  return f;
}

}  // namespace

SegmentedChoice::SegmentedChoice(const std::vector<std::string>& values, const std::string& current,
                                 std::function<void(const std::string&)> command, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)), values_(values) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  const std::string style = std::string("QPushButton{background:") + CHIP + ";color:" + CHIP_TEXT +
                            ";border:none;border-radius:9px;}QPushButton:hover{background:" + BTN_SOFT_HOVER +
                            ";}QPushButton:checked{background:" + theme::ACCENT + ";color:" + theme::WHITE + ";}";
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    auto* button = new QPushButton(qs(values[i]), this);
    button->setCheckable(true);
    button->setFixedHeight(32);
    button->setFont(panel_font(11, true));
    button->setStyleSheet(qs(style));
    // The id is the position in values_, which value(), button() and the click handler rely on to
    // get from one to the other.
    group_->addButton(button, i);
    row->addWidget(button, 1);
  }
  group_->setExclusive(true);
  set_value(current);
  // An empty function would throw when called, so without a command nothing is connected.
  if (command)
    QObject::connect(group_, &QButtonGroup::idClicked, this, [this, command](int id) { command(values_[id]); });
}

std::string SegmentedChoice::value() const {
  const int id = group_->checkedId();
  // checkedId() is -1 while no button is checked, which happens when the starting value was
  // unknown; the result is then an empty string.
  return id < 0 ? std::string() : values_[id];
}

void SegmentedChoice::set_value(const std::string& value) {
  // An unknown value keeps the current selection, since there is no button to check.
  if (QAbstractButton* b = button(value)) b->setChecked(true);
}

QAbstractButton* SegmentedChoice::button(const std::string& value) const {
  for (int i = 0; i < static_cast<int>(values_.size()); ++i)
    if (values_[i] == value) return group_->button(i);
  return nullptr;
}

// The box is created without a parent, so the caller has to place it in a layout or give it one.
QCheckBox* make_switch(const std::string& text, bool on, std::function<void(bool)> command) {
  auto* box = new QCheckBox(qs(text));
  box->setFont(panel_font(11, true));
  box->setChecked(on);
  box->setStyleSheet(switch_style(36, 18));
  // Uses clicked rather than toggled, so that setChecked from code does not run the command.
  if (command) QObject::connect(box, &QCheckBox::clicked, box, [command](bool checked) { command(checked); });
  return box;
}

// Draws the indicator as a pill by rounding it to half its height: 36×18 gets a radius of 9.
// `extra` lands inside the QCheckBox block, so it must hold plain declarations, not whole rules.
QString switch_style(int width, int height, const std::string& extra) {
  return qs(std::string("QCheckBox{color:") + theme::TEXT + ";spacing:8px;" + extra + "}QCheckBox::indicator{width:" +
            std::to_string(width) + "px;height:" + std::to_string(height) + "px;border-radius:" +
            std::to_string(height / 2) + "px;background:" + CHIP + ";border:2px solid " + CARD_LINE +
            ";}QCheckBox::indicator:checked{background:" + theme::ACCENT + ";border-color:" + theme::ACCENT + ";}");
}

// Also created without a parent. Qt makes radio buttons under the same parent exclusive by
// default, so where the caller puts them decides which ones form a group.
QRadioButton* make_radio(const std::string& text) {
  auto* radio = new QRadioButton(qs(text));
  radio->setFont(panel_font(10, false));
  radio->setStyleSheet(qs(std::string("QRadioButton{color:") + theme::TEXT +
                          ";}QRadioButton::indicator{width:16px;height:16px;}QRadioButton::indicator:checked{color:" +
                          theme::ACCENT + ";}"));
  return radio;
}

}  // namespace tavelune::inspector
