/*
 * Builds a card whose label shows the host's current printer text and whose button asks the host
 * to resume. One helper paints the label at construction and again on the timer's tick, so the
 * text written after a press stands until the next tick replaces it.
 */
#include "ui_screens/inspector/printer_state_card.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {
namespace {

constexpr int REFRESH_MS = 1000;

// An empty text takes the secondary colour whatever printer_ready() says; otherwise readiness
// picks between success and accent.
void show_state(QLabel* label, const InspectorHost& host) {
  const std::string text = host.printer_state_text();
  label->setText(QString::fromStdString(text.empty() ? "Status printer belum terbaca." : text));
  set_label_colour(label, text.empty() ? theme::TEXT_SECOND : host.printer_ready() ? theme::SUCCESS : theme::ACCENT_DARK);
}

}  // namespace

void add_printer_state_card(QVBoxLayout* layout, QWidget* owner, InspectorHost& host, int wrap) {
  QVBoxLayout* card = _card(layout, "\U0001F6A6", "Status printer");
  QLabel* state = _ket(card, "", wrap);
  state->setObjectName("printerLiveState");
  show_state(state, host);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 4, 12, 6);
  QPushButton* resume = _soft(owner, "\u25B6  Lanjutkan printer", [state, &host] {
    host.resume_printer();
    state->setText(QString::fromStdString("Antrean printer dilanjutkan\u2026"));
    set_label_colour(state, theme::TEXT_SECOND);
  });
  resume->setObjectName("printerResume");
  row->addWidget(resume);
  card->addLayout(row);
  // The timer belongs to `owner`, while the connection ends with the label. The host is captured
  // by reference and must outlive both.
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, state, [state, &host] { show_state(state, host); });
  timer->start(REFRESH_MS);
}

}  // namespace tavelune::inspector
