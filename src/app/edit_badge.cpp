/*
 * Builds and places the two buttons that stand in for the hidden inspector panel. Both come from
 * make_button(), which styles them, connects the tap and leaves them hidden, so the caller has to
 * show them. Placing is separate from making because it depends on the window's current size, and
 * has to be repeated when that changes.
 */
#include "app/edit_badge.hpp"

#include <QFontMetrics>
#include <QPushButton>
#include <QWidget>

namespace tavelune {
namespace {

constexpr const char* BADGE_TEXT = "🔧  MODE EDIT — ketukan tidak memulai sesi. Ketuk untuk kembali.";

QFont segoe(int size, bool bold) {
  QFont f("Segoe UI");
  // Integer division: 12 becomes 16 pixels and 20 becomes 26.
  f.setPixelSize(size + size / 3);   // design sizes are points at 96 dpi
  f.setBold(bold);
  return f;
}

QPushButton* make_button(QWidget* window, const QString& text, const QFont& font, const char* colour,
                         const char* hover, int radius, std::function<void()> on_tap) {
  auto* b = new QPushButton(text, window);
  b->setFont(font);
  b->setCursor(Qt::PointingHandCursor);
  // The first arg() fills the two colours in one pass, the second the radius that remains as %3.
  b->setStyleSheet(QString("QPushButton{background:%1;color:#ffffff;border:none;border-radius:%3px;padding:0 18px;}"
                           "QPushButton:hover{background:%2;}")
                       .arg(colour, hover)
                       .arg(radius));
  // The button is also the context object, so the connection goes when the button does.
  QObject::connect(b, &QPushButton::clicked, b, [on_tap = std::move(on_tap)] { on_tap(); });
  b->hide();
  return b;
}

}  // namespace

QPushButton* make_edit_badge(QWidget* window, std::function<void()> on_tap) {
  auto* b = make_button(window, QString::fromUtf8(BADGE_TEXT), segoe(12, true), "#c62828", "#8e1c1c", 17,
                        std::move(on_tap));
  b->setObjectName("editBadge");
  // Room for the text, the 18 px padding on both sides and 8 px to spare. The height of 34 is
  // twice the radius of 17, which gives round ends.
  b->setFixedSize(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 2 * 18 + 8, 34);
  return b;
}

QPushButton* make_edge_handle(QWidget* window, std::function<void()> on_tap) {
  auto* b = make_button(window, QString::fromUtf8("‹"), segoe(20, false), "#1a1d24", "#000000", 13, std::move(on_tap));
  b->setObjectName("edgeHandle");
  // The shared padding of 2 × 18 = 36 px is wider than this 26 px handle and would leave no room
  // for the sign.
  b->setStyleSheet(b->styleSheet().replace("padding:0 18px;", "padding:0;"));
  b->setFixedSize(26, 96);
  return b;
}

void place_edit_badge(QPushButton* badge, const QWidget* window) {
  if (badge) badge->move((window->width() - badge->width()) / 2, 14);
}

void place_edge_handle(QPushButton* handle, const QWidget* window) {
  if (handle) handle->move(window->width() - 4 - handle->width(), (window->height() - handle->height()) / 2);
}

}  // namespace tavelune
