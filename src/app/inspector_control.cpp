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
#include "app/inspector_host_adapter.hpp"
#include "app/guarded_call.hpp"
#include "app/photo_booth_app.hpp"
#include "app/pin_keypad.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/operator_pin.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_names.hpp"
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

InspectorHost& PhotoBoothApp::inspector_host() {
  if (!inspector_host_) inspector_host_ = std::make_unique<InspectorHostAdapter>(*this);
  return *inspector_host_;
}

void PhotoBoothApp::request_inspector() {
  ++inspector_requests;
  if (edit_mode_) {
    close_inspector();
    return;
  }
  // A configuration that cannot be read may hold a PIN the kiosk cannot see.
  if (config_file_damaged()) {
    diag("inspector", "config.json tidak terbaca — inspector terkunci");
    return;
  }
  // A PIN set or cleared with the operator tool counts at once.
  adopt_outside_changes(settings_->config());
  if (!operator_pin::is_set(settings_->config())) {
    toggle_inspector();
    return;
  }
  if (!pin_keypad_) {
    pin_keypad_ = new PinKeypad(
        this, pin_attempts_, [this] { return operator_pin::stored_hash(settings_->config()); },
        [this] { toggle_inspector(); });
    pin_keypad_->set_on_attempts_changed([this] { store_pin_attempts(); });
  }
  if (!pin_keypad_->isVisible()) pin_keypad_->open();
}

void PhotoBoothApp::toggle_inspector() {
  corner_hold_->cancel();
  edit_mode_ = true;
  sessions_->stop_countdown();
  if (!inspector_sidebar) build_inspector_panel();
  slide_panel(true);
  show_hidden_panel_marks(false);
  hidden_close_timer_->stop();
  panel_holder_->raise();
  if (shown_page_) {
    if (KioskPage* page = frame(*shown_page_)) {
      QTimer::singleShot(options_.timing.begin_edit_delay_ms, page, [this, page] {
        if (edit_mode_ && shown_page_ == page->page_key()) guarded_call("inspector", page->page_key() + ".begin_edit", [&] {
            page->begin_edit();
          });
      });
    }
  }
  guarded_call("inspector", "sync_page", [&] {
    inspector_sidebar->sync_page(shown_page_.value_or(pages::TAP_TO_START));
  });
}

void PhotoBoothApp::build_inspector_panel() {
  panel_width = panel_width_for(isVisible() ? width() : 0);
  panel_holder_ = new QWidget(this);
  panel_holder_->setObjectName("inspectorHolder");
  panel_holder_->setAutoFillBackground(true);
  QPalette pal = panel_holder_->palette();
  pal.setColor(QPalette::Window, QColor(theme::BG));
  panel_holder_->setPalette(pal);
  panel_holder_->setGeometry(width(), 0, panel_width, height());   // just outside the right edge
  auto* layout = new QVBoxLayout(panel_holder_);
  layout->setContentsMargins(0, 0, 0, 0);
  inspector_sidebar = new InspectorSidebar(panel_holder_, inspector_host(), panel_width);
  layout->addWidget(inspector_sidebar);
}

void PhotoBoothApp::slide_panel(bool in) {
  if (!panel_holder_) return;
  panel_in_ = in;
  panel_holder_->setGeometry(in ? width() - panel_width : width(), 0, panel_width, height());
  screen_row_->setContentsMargins(0, 0, in ? panel_width : 0, 0);
  // A panel out of sight takes no keys: Tab must not reach its PIN row or
  // its buttons while the kiosk serves customers.
  if (!in && panel_holder_->isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
  panel_holder_->setEnabled(in);
  panel_holder_->setVisible(in);
  if (in) panel_holder_->raise();
}

void PhotoBoothApp::show_hidden_panel_marks(bool show) {
  if (show) {
    if (!edit_badge_) edit_badge_ = make_edit_badge(this, [this] { sembunyikan_panel(false); });
    if (!edge_handle_) edge_handle_ = make_edge_handle(this, [this] { sembunyikan_panel(false); });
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

void PhotoBoothApp::sembunyikan_panel(bool sembunyi) {
  // Only the open inspector slides its panel: outside edit mode the panel,
  // the badge and the handle would be a way in without the PIN.
  if (!inspector_sidebar || !edit_mode_) return;
  slide_panel(!sembunyi);
  show_hidden_panel_marks(sembunyi);
  hidden_close_timer_->stop();
  if (sembunyi) hidden_close_timer_->start(options_.timing.hidden_panel_close_ms);
}

void PhotoBoothApp::hidden_panel_timeout() {
  if (!edit_mode_) return;
  diag("inspector", "panel tersembunyi 2 menit — mode edit ditutup otomatis");
  close_inspector();
}

void PhotoBoothApp::close_inspector() {
  edit_mode_ = false;
  hidden_close_timer_->stop();
  if (inspector_sidebar) {
    guarded_call("inspector", "panel keluar", [&] {
      slide_panel(false);
      show_hidden_panel_marks(false);
    });
  }
  for (const std::string name : pages::CREATION_ORDER) {
    if (KioskPage* page = frame(name)) guarded_call("inspector", name + ".end_edit", [&] { page->end_edit(); });
  }
  persist_screen_configs();
  // The pairing screen, when the operator looked at it on a paired kiosk,
  // would hold customers off; it goes back to the start screen as well.
  const bool paired_on_pairing_screen = shown_page_ == std::string(pages::CONNECT) &&
                                        !text_or(settings_->config(), "device_token", "").empty() && !has_session();
  if (paired_on_pairing_screen ||
      (!has_session() && shown_page_ && pages::listed(pages::NEED_SESSION, *shown_page_))) {
    show_frame(pages::TAP_TO_START);
  } else {
    refresh_current_frame();
    sessions_->restart_countdown();
  }
}

void PhotoBoothApp::panel_follows(const std::string& page) {
  if (!edit_mode_ || !inspector_sidebar) return;
  panel_holder_->raise();
  guarded_call("inspector", "sync_page", [&] { inspector_sidebar->sync_page(page); });
}

void PhotoBoothApp::place_overlays() {
  if (panel_holder_) slide_panel(panel_in_);
  place_edit_badge(edit_badge_, this);
  place_edge_handle(edge_handle_, this);
  if (pin_keypad_) pin_keypad_->setGeometry(rect());
}

void PhotoBoothApp::watch_window_event(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == this) place_overlays();
    return;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!corner_hold_ || !widget || widget->window() != this) return;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return;
  if (event->type() == QEvent::MouseButtonRelease) {
    corner_hold_->release();
    return;
  }
  if (edit_mode_ || (pin_keypad_ && pin_keypad_->isVisible())) return;
  if (shown_page_ && pages::listed(pages::OWN_HOLD, *shown_page_)) return;
  corner_hold_->press(widget->mapTo(this, mouse->position().toPoint()));
}

}  // namespace tavelune
