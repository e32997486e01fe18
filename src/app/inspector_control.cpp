// Edit mode: the corner hold, the operator PIN, and the inspector panel slid
// in and out beside the screens.
#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/corner_hold.hpp"
#include "app/edit_badge.hpp"
#include "app/inspector_control.hpp"
#include "app/guarded_call.hpp"
#include "app/kiosk_window.hpp"
#include "app/pin_keypad.hpp"
#include "services/settings/kiosk_settings.hpp"
#include "services/styles/page_styles.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/operator_pin.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/inspector/inspector_sidebar.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// 30 % of the window, within 360 … 420. Qt's widget coordinates are already
// device-independent, so the window's width is the logical width as it is.
int panel_width_for(int window_width) {
  const int logical = window_width > 1 ? window_width : 1280;
  return std::clamp(static_cast<int>(std::lround(logical * 0.3)), 360, 420);
}


}  // namespace

InspectorControl::InspectorControl(Links links, const KioskTiming& timing) : links_(std::move(links)), timing_(timing) {
  // Wrong PINs before a restart still count.
  pin_attempts_ = operator_pin::Attempts::from_record(find_key(links_.settings.config(), operator_pin::ATTEMPTS_KEY),
                                                      operator_pin::Attempts::Clock::now());
  // With a configuration it cannot read the kiosk cannot know the PIN: the
  // inspector is locked then, not open.
  if (!operator_pin::is_set(links_.settings.config()) && !config_file_damaged())
    diag("inspector", "PIN operator belum diatur — inspector terbuka tanpa PIN (tavelune-tool pin set)");
  corner_hold_ = new CornerHold(
      &links_.window, [this] { return corner_hold_seconds(links_.settings.config()); }, timing_.corner_hold_tick_ms,
      [this] { request_inspector(); });
  hidden_close_timer_ = new QTimer(this);
  hidden_close_timer_->setSingleShot(true);
  connect(hidden_close_timer_, &QTimer::timeout, this, &InspectorControl::hidden_panel_timeout);
}

InspectorControl::~InspectorControl() = default;

void InspectorControl::request_inspector() {
  ++requests_;
  if (links_.window.edit_mode()) {
    close_inspector();
    return;
  }
  // A configuration that cannot be read may hold a PIN the kiosk cannot see.
  if (config_file_damaged()) {
    diag("inspector", "config.json tidak terbaca — inspector terkunci");
    return;
  }
  // A PIN set or cleared with the operator tool counts at once.
  links_.settings.adopt_outside_changes();
  if (!operator_pin::is_set(links_.settings.config())) {
    toggle_inspector();
    return;
  }
  if (!pin_keypad_) {
    pin_keypad_ = new PinKeypad(
        &links_.window, pin_attempts_, [this] { return operator_pin::stored_hash(links_.settings.config()); },
        [this] { toggle_inspector(); });
    pin_keypad_->set_on_attempts_changed([this] { store_pin_attempts(); });
  }
  if (!pin_keypad_->isVisible()) pin_keypad_->open();
}

void InspectorControl::toggle_inspector() {
  corner_hold_->cancel();
  links_.window.set_edit_mode(true);
  links_.stop_countdown();
  if (!sidebar_) build_inspector_panel();
  slide_panel(true);
  show_hidden_panel_marks(false);
  hidden_close_timer_->stop();
  panel_holder_->raise();
  if (links_.window.current_frame_name()) {
    if (KioskPage* page = links_.window.frame(*links_.window.current_frame_name())) {
      QTimer::singleShot(timing_.begin_edit_delay_ms, page, [this, page] {
        if (links_.window.edit_mode() && links_.window.current_frame_name() == page->page_key())
          guarded_call("inspector", page->page_key() + ".begin_edit", [&] { page->begin_edit(); });
      });
    }
  }
  guarded_call("inspector", "sync_page", [&] {
    sidebar_->sync_page(links_.window.current_frame_name().value_or(pages::TAP_TO_START));
  });
}

void InspectorControl::build_inspector_panel() {
  panel_width_ = panel_width_for(links_.window.isVisible() ? links_.window.width() : 0);
  panel_holder_ = new QWidget(&links_.window);
  panel_holder_->setObjectName("inspectorHolder");
  panel_holder_->setAutoFillBackground(true);
  QPalette pal = panel_holder_->palette();
  pal.setColor(QPalette::Window, QColor(theme::BG));
  panel_holder_->setPalette(pal);
  panel_holder_->setGeometry(links_.window.width(), 0, panel_width_, links_.window.height());   // just outside the right edge
  auto* layout = new QVBoxLayout(panel_holder_);
  layout->setContentsMargins(0, 0, 0, 0);
  sidebar_ = new InspectorSidebar(panel_holder_, host(), panel_width_);
  layout->addWidget(sidebar_);
}

void InspectorControl::slide_panel(bool in) {
  if (!panel_holder_) return;
  panel_in_ = in;
  panel_holder_->setGeometry(in ? links_.window.width() - panel_width_ : links_.window.width(), 0, panel_width_,
                            links_.window.height());
  links_.window.make_room(in ? panel_width_ : 0);
  // A panel out of sight takes no keys: Tab must not reach its PIN row or
  // its buttons while the kiosk serves customers.
  if (!in && panel_holder_->isAncestorOf(QApplication::focusWidget())) links_.window.setFocus(Qt::OtherFocusReason);
  panel_holder_->setEnabled(in);
  panel_holder_->setVisible(in);
  if (in) panel_holder_->raise();
}

void InspectorControl::show_hidden_panel_marks(bool show) {
  if (show) {
    if (!edit_badge_) edit_badge_ = make_edit_badge(&links_.window, [this] { sembunyikan_panel(false); });
    if (!edge_handle_) edge_handle_ = make_edge_handle(&links_.window, [this] { sembunyikan_panel(false); });
    place_overlays();
    edge_handle_->show();
    edit_badge_->show();
    edge_handle_->raise();
    edit_badge_->raise();
    return;
  }
  if (edit_badge_) edit_badge_->hide();
  if (edge_handle_) edge_handle_->hide();
}

void InspectorControl::sembunyikan_panel(bool sembunyi) {
  // Only the open inspector slides its panel: outside edit mode the panel,
  // the badge and the handle would be a way in without the PIN.
  if (!sidebar_ || !links_.window.edit_mode()) return;
  slide_panel(!sembunyi);
  show_hidden_panel_marks(sembunyi);
  hidden_close_timer_->stop();
  if (sembunyi) hidden_close_timer_->start(timing_.hidden_panel_close_ms);
}

void InspectorControl::hidden_panel_timeout() {
  if (!links_.window.edit_mode()) return;
  diag("inspector", "panel tersembunyi 2 menit — mode edit ditutup otomatis");
  close_inspector();
}

void InspectorControl::close_inspector() {
  links_.window.set_edit_mode(false);
  hidden_close_timer_->stop();
  if (sidebar_) {
    guarded_call("inspector", "panel keluar", [&] {
      slide_panel(false);
      show_hidden_panel_marks(false);
    });
  }
  for (const std::string name : pages::CREATION_ORDER) {
    if (KioskPage* page = links_.window.frame(name)) guarded_call("inspector", name + ".end_edit", [&] { page->end_edit(); });
  }
  links_.styles.persist();
  // The pairing screen, when the operator looked at it on a paired kiosk,
  // would hold customers off; it goes back to the start screen as well.
  const std::optional<std::string>& shown = links_.window.current_frame_name();
  const bool paired_on_pairing_screen = shown == std::string(pages::CONNECT) &&
                                        !text_or(links_.settings.config(), "device_token", "").empty() &&
                                        !links_.has_session();
  if (paired_on_pairing_screen || (!links_.has_session() && shown && pages::listed(pages::NEED_SESSION, *shown))) {
    links_.window.show_frame(pages::TAP_TO_START);
  } else {
    links_.window.refresh_current_frame();
    links_.restart_countdown();
  }
}

void InspectorControl::panel_follows(const std::string& page) {
  if (!links_.window.edit_mode() || !sidebar_) return;
  panel_holder_->raise();
  guarded_call("inspector", "sync_page", [&] { sidebar_->sync_page(page); });
}

void InspectorControl::place_overlays() {
  if (panel_holder_) slide_panel(panel_in_);
  place_edit_badge(edit_badge_, &links_.window);
  place_edge_handle(edge_handle_, &links_.window);
  if (pin_keypad_) pin_keypad_->setGeometry(links_.window.rect());
}

void InspectorControl::watch_window_event(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == &links_.window) place_overlays();
    return;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!corner_hold_ || !widget || widget->window() != &links_.window) return;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return;
  if (event->type() == QEvent::MouseButtonRelease) {
    corner_hold_->release();
    return;
  }
  if (links_.window.edit_mode() || (pin_keypad_ && pin_keypad_->isVisible())) return;
  if (links_.window.current_frame_name() && pages::listed(pages::OWN_HOLD, *links_.window.current_frame_name())) return;
  corner_hold_->press(widget->mapTo(&links_.window, mouse->position().toPoint()));
}

}  // namespace tavelune
