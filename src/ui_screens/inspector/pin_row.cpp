/*
 * Adds the operator PIN rows to a card: a title with the state, a field for the current PIN, and
 * the new PIN with its two buttons. Both buttons end in the same `apply`, which asks the host for
 * the change, empties the fields and reads the state back from the host.
 */
#include "ui_screens/inspector/pin_row.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/section_context.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {
namespace {

std::string pin_state(const InspectorHost& host) {
  return host.operator_pin_set() ? "🔒  PIN operator  ·  aktif" : "🔒  PIN operator  ·  belum ada";
}

QLineEdit* pin_entry(const char* name, const char* placeholder) {
  auto* entry = new QLineEdit;
  entry->setObjectName(name);
  entry->setEchoMode(QLineEdit::Password);
  entry->setPlaceholderText(placeholder);
  entry->setMaxLength(32);
  entry->setFixedHeight(32);
  entry->setFont(panel_font(11));
  entry->setStyleSheet(
      QString("QLineEdit{background:%1;border:1px solid %2;border-radius:10px;padding:0 8px;}").arg(CHIP, CARD_LINE));
  return entry;
}

}  // namespace

// The button handlers keep a reference to `ctx`, so it must outlive the widgets built here.
void build_pin_row(QVBoxLayout* card, SectionContext& ctx) {
  auto* title = new QLabel(QString::fromStdString(pin_state(ctx.host())));
  title->setFont(panel_font(10, true));
  set_label_colour(title, theme::TEXT_SECOND);
  title->setContentsMargins(14, 8, 14, 2);
  card->addWidget(title);

  // A PIN already set is changed or cleared only by someone who knows it.
  auto* current = pin_entry("currentPin", "PIN sekarang");
  current->setVisible(ctx.host().operator_pin_set());
  auto* current_row = new QHBoxLayout;
  current_row->setContentsMargins(12, 2, 12, 0);
  current_row->addWidget(current);
  card->addLayout(current_row);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 2, 12, 6);
  row->setSpacing(6);
  auto* entry = pin_entry("operatorPin", "PIN baru");

  // Empty text clears the PIN; the entries are emptied whatever the answer.
  const auto apply = [&ctx, entry, current, title](const std::string& pin) {
    std::string error;
    // The current PIN has to be read before the fields are cleared below. While no PIN is set the
    // field is hidden and empty, so the host gets an empty text.
    const bool ok = ctx.host().set_operator_pin(current->text().toStdString(), pin, error);
    entry->clear();
    current->clear();
    // The state is asked of the host again, not derived from `ok`, so title and field also match
    // it after a refusal.
    title->setText(QString::fromStdString(pin_state(ctx.host())));
    current->setVisible(ctx.host().operator_pin_set());
    if (!ok) ctx.set_status(error.empty() ? "PIN ditolak" : error, theme::ACCENT);
    else ctx.set_status(pin.empty() ? "✓ PIN operator dihapus" : "✓ PIN operator disimpan", theme::SUCCESS);
  };
  QPushButton* set = _soft(nullptr, "Simpan", [entry, apply] {
    const std::string pin = entry->text().toStdString();
    // `apply` takes an empty text as the wish to clear the PIN, so saving with an empty field is
    // ignored; clearing goes through the other button.
    if (!pin.empty()) apply(pin);
  });
  QPushButton* clear = _soft(nullptr, "Hapus", [apply] { apply(""); });
  set->setFixedWidth(70);
  clear->setFixedWidth(64);
  row->addWidget(entry, 1);
  row->addWidget(set);
  row->addWidget(clear);
  card->addLayout(row);
}

}  // namespace tavelune::inspector
