/*
 * Fills one card with settings that reach beyond a single control and passes the clicks on to the
 * panel or its host. The switch only changes the panel's own flag, while the picture and reset
 * buttons act through the host. The two resets then make the panel rebuild its page controls,
 * because the values those show have changed underneath them.
 */
#include "ui_screens/inspector/global_card.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui_screens/inspector/choice_controls.hpp"
#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/inspector_sidebar.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/pin_row.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {
namespace {

QHBoxLayout* button_row(QVBoxLayout* card) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 2, 12, 4);
  row->setSpacing(6);
  card->addLayout(row);
  return row;
}

}  // namespace

QCheckBox* build_global_card(QVBoxLayout* body, InspectorSidebar& panel) {
  QVBoxLayout* card = _card(body, "🌐", "Global — semua layar");
  auto* all = new QCheckBox(button_text("Terapkan font & warna ke semua layar"));
  all->setFont(panel_font(11, true));
  all->setStyleSheet(switch_style(36, 18, "margin-left:14px;margin-bottom:6px;"));
  all->setChecked(panel.all_screens());
  // Connected after setChecked, so showing the initial state does not call back into the panel.
  QObject::connect(all, &QCheckBox::toggled, all, [&panel](bool on) { panel.set_all_screens(on); });
  card->addWidget(all);

  QHBoxLayout* first = button_row(card);
  first->addWidget(_soft(nullptr, "📁  Latar gambar", [&panel] {
    // An unset chooser counts as a cancelled one: no path, and the background stays as it is.
    const auto path = panel.choose_background ? panel.choose_background(&panel) : std::nullopt;
    if (!path || path->empty()) return;
    panel.host().set_local_background(*path);
    panel.set_status("✓ Latar diterapkan ke semua layar", theme::SUCCESS);
  }));
  first->addWidget(_soft(nullptr, "🗑  Hapus latar", [&panel] { panel.host().set_local_background(std::nullopt); }));

  QHBoxLayout* second = button_row(card);
  second->addWidget(_soft(nullptr, "↺  Reset layar ini", [&panel] {
    const std::string page = panel.edited_page();
    panel.host().reset_page_style(page);
    // Forced, because the page is the same and sync_page would otherwise keep controls showing the
    // old values.
    panel.sync_page(page, true);
  }));
  second->addWidget(_soft(
      nullptr, "☁  Ikuti tema admin",
      [&panel] {
        panel.host().follow_admin_theme();
        panel.sync_page(panel.edited_page(), true);
      },
      {theme::INFO, "#2b6cb0", theme::WHITE}));

  build_pin_row(card, panel);
  return all;
}

}  // namespace tavelune::inspector
