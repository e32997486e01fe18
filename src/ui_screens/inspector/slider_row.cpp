/*
 * Maps a whole-numbered slider onto a range of real values and keeps the badge in step with it. A
 * knob move goes through at() to the badge and then to on_move, while set_value() takes the
 * opposite way with the slider's signal blocked. The release of the mouse is caught by an event
 * filter, because it must be reported apart from the moves.
 */
#include "ui_screens/inspector/slider_row.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/panel_style.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {

SliderRow::SliderRow(SliderSetup setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
  // A range of 0 to 1 with step 0.05 gives 20 positions above zero. At least 1 is kept because
  // at() divides by it.
  steps_ = std::max(1, static_cast<int>(std::lround((setup_.max - setup_.min) / setup_.step)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 6, 14, 4);
  column->setSpacing(4);

  auto* head = new QHBoxLayout;
  auto* label = new QLabel(QString::fromStdString(setup_.label));
  label->setFont(panel_font(10, true));
  set_label_colour(label, theme::TEXT_SECOND);
  badge_ = new QLabel;
  badge_->setFont(panel_font(10, true));
  badge_->setStyleSheet(QString("QLabel{color:%1;background:%2;border-radius:6px;padding:1px 8px;}")
                            .arg(theme::ACCENT, theme::ACCENT_SOFT));
  head->addWidget(label, 1);
  head->addWidget(badge_);
  column->addLayout(head);

  slider_ = new QSlider(Qt::Horizontal);
  slider_->setRange(0, steps_);
  slider_->setFixedHeight(16);
  // Only the mouse moves it: every change then ends in a release that saves.
  slider_->setFocusPolicy(Qt::NoFocus);
  slider_->setStyleSheet(QString("QSlider::groove:horizontal{background:%1;height:6px;border-radius:3px;}"
                                 "QSlider::sub-page:horizontal{background:%2;border-radius:3px;}"
                                 "QSlider::handle:horizontal{background:%3;border:2px solid %2;width:12px;"
                                 "margin:-4px 0;border-radius:7px;}"
                                 "QSlider::handle:horizontal:hover{background:%4;}")
                             .arg(CHIP, theme::ACCENT, CARD_BG, theme::ACCENT_SOFT));
  slider_->installEventFilter(this);
  column->addWidget(slider_);

  connect(slider_, &QSlider::valueChanged, this, [this](int index) {
    const double v = at(index);
    show_value(v);
    if (on_move) on_move(v);
  });
}

double SliderRow::at(int index) const {
  // With min 0.5, max 2 and 15 steps, index 7 gives 0.5 + 1.5 * 7 / 15 = 1.2.
  const double raw = setup_.min + (setup_.max - setup_.min) * index / steps_;
  return setup_.integer ? std::round(raw) : std::round(raw * 100.0) / 100.0;
}

void SliderRow::show_value(double v) {
  value_ = v;
  badge_->setText(QString::fromStdString(setup_.format ? setup_.format(v) : std::to_string(v)));
}

bool SliderRow::set_value(const Record& value) {
  const auto v = as_number(value);
  if (!v) return false;
  const int index = std::clamp(static_cast<int>(std::lround((*v - setup_.min) / (setup_.max - setup_.min) * steps_)), 0, steps_);
  {
    // A signal here would call on_move and replace the badge with the value of the nearest step.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(index);
  }
  // The badge takes the number itself, not the knob's step: 0.33 on a slider of step 0.1 still
  // reads as 0.33.
  show_value(setup_.integer ? std::round(*v) : std::round(*v * 100.0) / 100.0);
  return true;
}

std::string SliderRow::badge_text() const { return badge_->text().toStdString(); }

bool SliderRow::eventFilter(QObject* watched, QEvent* event) {
  // The event is passed on afterwards, so the slider still ends its own drag.
  if (watched == slider_ && event->type() == QEvent::MouseButtonRelease && on_release) on_release();
  return QWidget::eventFilter(watched, event);
}

}  // namespace tavelune::inspector
