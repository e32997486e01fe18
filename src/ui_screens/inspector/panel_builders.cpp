/*
 * Makes the labels, buttons, menus and boxes that the inspector's cards are assembled from, all in
 * one look. A caller starts with _card(), which returns the layout inside a new card, and passes
 * that layout to _ket() and _menu() to fill it. _soft() differs in that it only returns a button,
 * which the caller places. Colours pass through set_label_colour() and set_button_colours(), which
 * also store them as dynamic properties, so the getters return the exact string given rather than
 * parsing a style.
 */
#include "ui_screens/inspector/panel_builders.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include "ui_screens/inspector/drop_down_menu.hpp"
#include "ui_screens/inspector/wrap_label.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QFont panel_font(int size, bool bold) {
  QFont f(qs(theme::family()));
  // Points to pixels at 96 dpi is a factor of 4/3, done in whole numbers and rounded down: 10
  // becomes 13, 11 becomes 14 and 12 becomes 16. A pixel size keeps the text in step with the
  // fixed control heights.
  f.setPixelSize(size + size / 3);   // the design sizes are points at 96 dpi
  f.setBold(bold);
  return f;
}

// Qt takes a single "&" in a button text as a shortcut mark and draws "&&" as one "&". "A & B" is
// therefore stored as "A && B", and shown_text() undoes it.
QString button_text(const std::string& text) { return qs(text).replace("&", "&&"); }

std::string shown_text(const QAbstractButton* button) {
  return button->text().replace("&&", "&").toStdString();
}

void set_button_colours(QAbstractButton* button, const std::string& colour, const std::string& text,
                        const std::string& hover, int radius, const std::string& extra) {
  button->setProperty("inspector_bg", qs(colour));
  button->setProperty("inspector_fg", qs(text));
  const std::string r = std::to_string(radius);
  // "border:none;" is added only when the extra rules do not contain the word "border" anywhere;
  // even a "border-radius" among them turns it off. The hover rule replaces just the background,
  // so text colour and radius carry over.
  button->setStyleSheet(qs("QAbstractButton{background:" + colour + ";color:" + text + ";border-radius:" + r +
                           "px;" + (extra.find("border") == std::string::npos ? "border:none;" : "") + extra +
                           "}QAbstractButton:hover{background:" + hover + ";}"));
}

std::string button_colour(const QAbstractButton* button) {
  return button->property("inspector_bg").toString().toStdString();
}

std::string button_text_colour(const QAbstractButton* button) {
  return button->property("inspector_fg").toString().toStdString();
}

void set_label_colour(QLabel* label, const std::string& colour) {
  label->setProperty("inspector_colour", qs(colour));
  QPalette pal = label->palette();
  // The colour goes in through the palette, so the label needs no style sheet of its own. The
  // property above is what label_colour() reads back.
  pal.setColor(QPalette::WindowText, QColor(qs(colour)));
  label->setPalette(pal);
}

std::string label_colour(const QLabel* label) {
  return label->property("inspector_colour").toString().toStdString();
}

QVBoxLayout* _card(QVBoxLayout* parent, const std::string& /*icon*/, const std::string& title) {
  auto* heading = new QLabel(qs(title).toUpper());
  heading->setFont(panel_font(10, true));
  set_label_colour(heading, LABEL_BAGIAN);
  heading->setContentsMargins(22, JEDA, 0, 6);
  parent->addWidget(heading);

  auto* card = new QFrame;
  card->setObjectName("inspectorCard");
  // The "#inspectorCard" selector limits the background and border to this frame. Without it the
  // rules would cascade to the labels and controls inside the card.
  card->setStyleSheet(qs(std::string("#inspectorCard{background:") + CARD_BG + ";border:1px solid " + CARD_LINE +
                         ";border-radius:16px;}"));
  // The side margins sit in a layout around the card, since the frame's own background would
  // otherwise fill them.
  auto* wrapper = new QVBoxLayout;
  wrapper->setContentsMargins(PAD_X, 0, PAD_X, 0);
  wrapper->addWidget(card);
  parent->addLayout(wrapper);

  // Installed on the card itself, so widgets the caller adds to the returned layout become the
  // card's children and are deleted with it.
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(0, 8, 0, 8);
  inner->setSpacing(0);
  return inner;
}

QPushButton* _soft(QWidget* parent, const std::string& text, std::function<void()> command,
                   const SoftColours& colours) {
  auto* button = new QPushButton(button_text(text), parent);
  button->setFixedHeight(36);
  button->setFont(panel_font(11, true));
  const std::string fg = colours.text.empty() ? theme::TEXT : colours.text;
  set_button_colours(button, colours.colour, fg, colours.hover, 11, "padding:0 10px;");
  // Calling an empty std::function throws, so no connection is made without a command. The lambda
  // holds its own copy of the command, and the button as context ends the connection when it is
  // destroyed.
  if (command) QObject::connect(button, &QPushButton::clicked, button, [command] { command(); });
  return button;
}

QLabel* _ket(QVBoxLayout* card, const std::string& text, int wrap) {
  auto* label = new WrapLabel(qs(text), wrap);
  label->setFont(panel_font(10, false));
  set_label_colour(label, theme::MUTED);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setContentsMargins(14, 0, 14, 6);
  card->addWidget(label);
  return label;
}

QComboBox* _menu(QVBoxLayout* card, const std::vector<std::string>& values, const std::string& current,
                 std::function<void(const std::string&)> command, int bottom_margin) {
  auto* menu = new DropDownMenu;
  menu->setFixedHeight(34);
  // Drivers name papers at any length: a long entry shows elided in the closed
  // menu (in full in its list) instead of widening the panel past the screen.
  menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // With the policy above, the width hint comes from these eight characters instead of the longest
  // entry.
  menu->setMinimumContentsLength(8);
  menu->setFont(panel_font(11, false));
  menu->view()->setFont(panel_font(11, false));
  // The drop-down button in the panel's colours (a styled menu would
  // otherwise keep the platform's grey arrow box); the menu paints its arrow.
  menu->setStyleSheet(qs(std::string("QComboBox{background:") + CHIP + ";color:" + CHIP_TEXT +
                         ";border:none;border-radius:10px;padding:0 10px;}QComboBox:hover{background:" +
                         BTN_SOFT_HOVER + ";}QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:"
                         "center right;width:26px;border:none;background:transparent;}" + NO_SHEET_ARROW));
  for (const auto& v : values) menu->addItem(qs(v));
  // The match is exact and case-sensitive. If the current value is not among the entries,
  // findText() gives -1 and the selection is left as adding the items set it.
  const int at = menu->findText(qs(current));
  if (at >= 0) menu->setCurrentIndex(at);
  if (command)
    QObject::connect(menu, &QComboBox::activated, menu,
                     [menu, command](int i) { command(menu->itemText(i).toStdString()); });
  auto* row = new QVBoxLayout;
  row->setContentsMargins(12, 2, 12, bottom_margin);
  row->addWidget(menu);
  card->addLayout(row);
  return menu;
}

QLabel* _status(QVBoxLayout* parent, int wrap) {
  auto* box = new QFrame;
  box->setObjectName("inspectorStatus");
  box->setStyleSheet("#inspectorStatus{background:#eef2f7;border-radius:12px;}");
  auto* inner = new QVBoxLayout(box);
  inner->setContentsMargins(12, 10, 12, 10);
  // The text wraps 10 px short of the width passed in, for example at 290 for 300, as the box adds
  // margins of its own. The label starts empty and the caller sets its text through the returned
  // pointer.
  auto* label = new WrapLabel({}, wrap - 10);
  label->setFont(panel_font(10, false));
  set_label_colour(label, theme::TEXT_SECOND);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  inner->addWidget(label);
  auto* wrapper = new QVBoxLayout;
  wrapper->setContentsMargins(14, 14, 14, 18);
  wrapper->addWidget(box);
  parent->addLayout(wrapper);
  return label;
}

}  // namespace tavelune::inspector
