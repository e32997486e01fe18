/*
 * Builds the two bars at the top of the inspector and colours the tabs. Both bars are white frames
 * of fixed height whose widgets are handed back in a small struct. The page line is left empty
 * here, and the tabs get no colours until `paint_tabs` runs, so it has to be called after
 * `build_tab_bar` and again when the section changes. Clicks leave through the callbacks given to
 * the builders.
 */
#include "ui_screens/inspector/panel_header.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core_logic/display_scale.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {
namespace {

// The title's light face where the machine has it, else the theme family.
QFont title_font() {
  QFont f = panel_font(21);
  if (QFontDatabase::hasFamily("Segoe UI Semilight")) f.setFamily("Segoe UI Semilight");
  return f;
}

// The stylesheet is bound to the frame's object name. Without that selector the background would
// also apply to the labels and buttons inside the bar.
QFrame* white_bar(int height) {
  auto* frame = new QFrame;
  frame->setObjectName("inspectorBar");
  frame->setStyleSheet(QString("#inspectorBar{background:%1;}").arg(CARD_BG));
  frame->setFixedHeight(height);
  return frame;
}

}  // namespace

PanelHeader build_header(int panel_width, std::function<void()> hide) {
  PanelHeader h;
  h.frame = white_bar(76);
  auto* column = new QVBoxLayout(h.frame);
  column->setContentsMargins(PAD_X, 14, PAD_X, 0);
  column->setSpacing(3);
  auto* title_row = new QHBoxLayout;
  h.title = new QLabel("Inspector");
  h.title->setFont(title_font());
  set_label_colour(h.title, theme::TEXT_STRONG);
  h.hide = new QPushButton(button_text("Sembunyikan  ›"));
  h.hide->setFixedSize(104, 25);
  h.hide->setFont(panel_font(10, true));
  set_button_colours(h.hide, CHIP, CHIP_TEXT, BTN_SOFT_HOVER, 12);
  QObject::connect(h.hide, &QPushButton::clicked, h.hide, [hide] {
    if (hide) hide();
  });
  // The operator sees at once why the screens look larger or smaller than
  // on another kiosk (`display_scale`, and the desktop's own scaling).
  h.scale = new QLabel(QString::fromStdString("Skala layar " + display_scale_text(qApp->devicePixelRatio())));
  h.scale->setFont(panel_font(10));
  set_label_colour(h.scale, theme::TEXT_SECOND);
  title_row->addWidget(h.title, 1);
  title_row->addWidget(h.scale);
  title_row->addSpacing(8);
  title_row->addWidget(h.hide);
  column->addLayout(title_row);
  // In a narrow panel (a standing screen) the scale would squeeze the title:
  // it takes a line of its own under it, and the bar grows by that line.
  if (title_row->sizeHint().width() > panel_width - 2 * PAD_X) {
    // Taking the label out of the row leaves the widget itself alive, and the column then places
    // it. With PAD_X at 16, a panel 360 wide leaves 328 for the row before this happens.
    title_row->removeWidget(h.scale);
    column->addWidget(h.scale);
    h.frame->setFixedHeight(76 + h.scale->sizeHint().height() + column->spacing());
  }
  h.page_line = new QLabel;
  // Plain text keeps a text with angle brackets from being rendered as markup.
  h.page_line->setTextFormat(Qt::PlainText);
  h.page_line->setFont(panel_font(10));
  set_label_colour(h.page_line, theme::TEXT_SECOND);
  h.page_line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  column->addWidget(h.page_line);
  column->addStretch(1);
  return h;
}

TabBar build_tab_bar(std::function<void(const std::string&)> choose) {
  TabBar bar;
  bar.frame = white_bar(50);
  auto* outer = new QVBoxLayout(bar.frame);
  // The margins leave 38 of the 50 pixels, enough for the strip: tabs of 30 plus its own 3 above
  // and below.
  outer->setContentsMargins(PAD_X, 2, PAD_X, 10);
  auto* strip = new QFrame;
  strip->setObjectName("inspectorTabs");
  strip->setStyleSheet(QString("#inspectorTabs{background:%1;border-radius:12px;}").arg(CHIP));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(3);
  // The order here is the order on the strip. `bar.tabs` is a map sorted by key, so it cannot
  // serve for that.
  static const std::pair<const char*, const char*> TABS[] = {
      {TAMPILAN, "🎨  Tampilan"}, {KAMERA, "📷  Kamera"}, {PRINTER, "🖨  Printer"}};
  for (const auto& [key, text] : TABS) {
    auto* tab = new QPushButton(button_text(text));
    tab->setFixedHeight(30);
    tab->setFont(panel_font(11, true));
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The click handler keeps its own copy of the key, which is also the key `paint_tabs` compares
    // with.
    const std::string section = key;
    QObject::connect(tab, &QPushButton::clicked, tab, [choose, section] {
      if (choose) choose(section);
    });
    row->addWidget(tab, 1);
    bar.tabs[section] = tab;
  }
  outer->addWidget(strip);
  return bar;
}

void paint_tabs(const TabBar& bar, const std::string& current) {
  for (const auto& [key, tab] : bar.tabs) {
    const bool on = key == current;
    // The current tab has the same background at rest and under the pointer, so it does not react
    // like something still to be chosen. A `current` that matches no key leaves all tabs as chips.
    set_button_colours(tab, on ? CARD_BG : CHIP, on ? theme::ACCENT : CHIP_TEXT, on ? CARD_BG : BTN_SOFT_HOVER, 10);
  }
}

}  // namespace tavelune::inspector
