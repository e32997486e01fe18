/*
 * Builds the page buttons once and recolours them whenever the edited page changes. A click merely
 * reports the page key; the colours wait for a later call to paint_navigation with the page now
 * being edited. The returned map links the two steps.
 */
#include "ui_screens/inspector/navigation_card.hpp"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui_screens/inspector/inspector_pages.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {

std::map<std::string, QPushButton*> build_navigation_card(QVBoxLayout* body,
                                                          std::function<void(const std::string&)> show) {
  std::map<std::string, QPushButton*> buttons;
  QVBoxLayout* card = _card(body, "🧭", "Layar yang diedit");
  auto* grid = new QGridLayout;
  grid->setContentsMargins(12, 2, 12, 6);
  grid->setSpacing(4);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  int i = 0;
  for (const auto& p : PAGES) {
    auto* button = new QPushButton(button_text(std::string(p.icon) + "  " + p.label));
    button->setFixedHeight(34);
    button->setFont(panel_font(11, true));
    // Ignored makes the layout disregard the text's own width, so a long label cannot widen its
    // column and the equal stretches decide.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const std::string page = p.key;
    QObject::connect(button, &QPushButton::clicked, button, [show, page] {
      if (show) show(page);
    });
    // Two per row: index 5 lands in row 2, column 1.
    grid->addWidget(button, i / 2, i % 2);
    buttons[page] = button;
    ++i;
  }
  card->addLayout(grid);
  return buttons;
}

void paint_navigation(const std::map<std::string, QPushButton*>& buttons, const std::string& page) {
  for (const auto& [key, button] : buttons) {
    // A key that matches no button leaves them all on chips.
    const bool on = key == page;
    set_button_colours(button, on ? theme::ACCENT : CHIP, on ? theme::WHITE : CHIP_TEXT,
                       on ? theme::ACCENT_DARK : BTN_SOFT_HOVER, 10, "text-align:left;padding-left:10px;");
  }
}

}  // namespace tavelune::inspector
