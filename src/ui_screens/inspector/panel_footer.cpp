/*
 * Builds the foot of the inspector as a frame of fixed height and hands back its widgets, so that
 * the status text can be written later by others.
 */
#include "ui_screens/inspector/panel_footer.hpp"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/wrap_label.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {

PanelFooter build_footer(int wrap, std::function<void()> close) {
  PanelFooter f;
  f.frame = new QFrame;
  f.frame->setObjectName("inspectorFooter");
  f.frame->setStyleSheet(QString("#inspectorFooter{background:%1;}").arg(CARD_BG));
  // The status line gets what is left of the height: 108 less the margins 9 and 12, the spacing 6
  // and the button's 44 leaves 37 pixels.
  f.frame->setFixedHeight(108);
  auto* column = new QVBoxLayout(f.frame);
  column->setContentsMargins(PAD_X, 9, PAD_X, 12);
  column->setSpacing(6);
  f.status = new WrapLabel(HINT, wrap);
  f.status->setFont(panel_font(10));
  f.status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  set_label_colour(f.status, theme::MUTED);
  column->addWidget(f.status, 1);
  f.close = new QPushButton(button_text("Simpan & Tutup"));
  f.close->setFixedHeight(44);
  f.close->setFont(panel_font(13, true));
  set_button_colours(f.close, "#1a1d24", theme::WHITE, "#000000", 22);
  QObject::connect(f.close, &QPushButton::clicked, f.close, [close] {
    // Calling an empty std::function throws, so without a callback the button does nothing.
    if (close) close();
  });
  column->addWidget(f.close);
  return f;
}

}  // namespace tavelune::inspector
