/*
 * Lays a filled triangle over the normally painted combo box, in a colour that starts as CHIP_TEXT
 * and can be changed at run time.
 */
#include "ui_screens/inspector/drop_down_menu.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "ui_screens/inspector/panel_style.hpp"

namespace tavelune::inspector {

DropDownMenu::DropDownMenu(QWidget* parent) : QComboBox(parent), arrow_(CHIP_TEXT) {}

void DropDownMenu::set_arrow_colour(const std::string& colour) {
  arrow_ = QColor(QString::fromStdString(colour));
  update();
}

std::string DropDownMenu::arrow_colour() const { return arrow_.name().toStdString(); }

void DropDownMenu::paintEvent(QPaintEvent* event) {
  // The base class paints first, so the triangle ends up on top of the button.
  QComboBox::paintEvent(event);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRectF button = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
  if (button.isEmpty()) return;
  // 10 × 6 px, centred on the drop-down button; drawn in logical pixels, so
  // it stays sharp at any display scale.
  const QPointF c = button.center();
  QPainterPath triangle;
  // For a button centred at (14, 16) the corners are (9, 13), (19, 13) and (14, 19), so the tip
  // points down.
  triangle.moveTo(c.x() - 5, c.y() - 3);
  triangle.lineTo(c.x() + 5, c.y() - 3);
  triangle.lineTo(c.x(), c.y() + 3);
  triangle.closeSubpath();
  QColor colour = arrow_;
  // The colour is a local copy: dimming a disabled menu leaves arrow_ unchanged.
  if (!isEnabled()) colour.setAlphaF(0.4);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(triangle, colour);
}

}  // namespace tavelune::inspector
