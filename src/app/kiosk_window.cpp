/*
 * Builds the screens into one stack, switches between them and filters the application's input
 * events. Each switch goes through show_frame, which applies the navigation rules, runs the
 * leaving and arriving hooks in order and then reports the page through the links. The shown
 * page's name and the edit mode flag are the shared state: warm-up, refresh and delayed editing
 * all consult them. build_screens must run before a page can be shown or room made for the panel.
 */
#include "app/kiosk_window.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>

#include "app/guarded_call.hpp"
#include "app/kiosk_screens.hpp"
#include "core_logic/diag.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

KioskWindow::KioskWindow(Links links, const KioskTiming& timing, bool windowed)
    : links_(std::move(links)), timing_(timing) {
  setWindowTitle("Tavelune Kiosk");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(theme::BG));
  setPalette(pal);
  apply_window_mode(windowed);
  // Installed on the application, not on this widget, so that events going to child widgets pass
  // through eventFilter too. The QApplication must already exist.
  qApp->installEventFilter(this);
}

KioskWindow::~KioskWindow() { stop_watching(); }

// May be called more than once: the flag makes the destructor's call do nothing when shutdown has
// already removed the filter.
void KioskWindow::stop_watching() {
  if (!watching_) return;
  watching_ = false;
  qApp->removeEventFilter(this);
}

void KioskWindow::apply_window_mode(bool windowed) {
  if (windowed) {
    resize(1280, 800);
  } else {
    // A kiosk may run a bare X session: without a window manager nothing acts
    // on the full-screen request, so the window covers the screen by itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen);
  }
}

// To be called once. A factory that returns null for a name gets a placeholder, so every name in
// CREATION_ORDER ends up with a page.
void KioskWindow::build_screens(const PageFactory& factory, KioskHost& host) {
  auto* outer = new QHBoxLayout(this);
  screen_row_ = outer;
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The container sits on the left and takes all room until the inspector
  // panel claims some on the right.
  auto* container = new QWidget(this);
  outer->addWidget(container, 1);
  stack_ = new QStackedLayout(container);
  stack_->setContentsMargins(0, 0, 0, 0);

  for (const std::string name : pages::CREATION_ORDER) {
    KioskPage* page = factory ? factory(name, container, host) : make_kiosk_screen(name, container, host);
    if (!page) page = new PlaceholderPage(name, container, host);
    frames_[name] = page;
    stack_->addWidget(page);
  }
  // A second pass, so that by the time the first apply_style runs every screen is already found
  // through frame().
  for (const std::string name : pages::CREATION_ORDER)
    run_hook(name, "apply_style", [&] { frames_[name]->apply_style(); });
}

// The first pass comes after the start delay and the repeating timer begins only then. With a
// delay of 5000 ms and an interval of 2000 ms, passes fall at about 5000, 7000 and 9000 ms.
void KioskWindow::start_warmup() {
  warmup_timer_ = new QTimer(this);
  warmup_timer_->setInterval(timing_.warmup_ms);
  connect(warmup_timer_, &QTimer::timeout, this, &KioskWindow::idle_warmup);
  QTimer::singleShot(timing_.warmup_start_ms, this, [this] {
    idle_warmup();
    warmup_timer_->start();
  });
}

KioskPage* KioskWindow::frame(const std::string& page_name) const {
  auto it = frames_.find(page_name);
  return it == frames_.end() ? nullptr : it->second;
}

// The page shown can differ from the one asked for: unpaired and without a session, a request for
// TAP_TO_START ends at CONNECT, even in edit mode. When the resulting page does not exist, nothing
// changes and no hook runs.
void KioskWindow::show_frame(const std::string& page_name) {
  nav::NavState state = links_.nav_state();
  state.edit_mode = edit_mode_;
  const std::string target = nav::redirect_target(page_name, state);
  KioskPage* page = frame(target);
  if (!page) return;

  // Asking for the page already shown skips the leaving hooks, but on_show and redraw_ui below
  // still run again.
  if (shown_page_ && *shown_page_ != target) {
    if (KioskPage* old = frame(*shown_page_)) {
      run_hook(old->page_key(), "on_hide", [&] { old->on_hide(); });
      run_hook(old->page_key(), "end_edit", [&] { old->end_edit(); });
    }
  }
  // Set before the arriving hooks, so code they call already sees the new page as current.
  shown_page_ = target;
  stack_->setCurrentWidget(page);
  page->raise();
  run_hook(target, "on_show", [&] { page->on_show(); });
  // The full redraw follows at once, so idle_warmup need not pick this page up later.
  page->gambar_tertunda = false;
  run_hook(target, "redraw_ui", [&] { page->redraw_ui(); });
  if (edit_mode_) {
    // Having the page as context drops the call if the page is destroyed. Both conditions are
    // tested again because edit mode may have ended or another page appeared during the delay.
    QTimer::singleShot(timing_.begin_edit_delay_ms, page, [this, page] {
      if (edit_mode_ && shown_page_ == page->page_key())
        run_hook(page->page_key(), "begin_edit", [&] { page->begin_edit(); });
    });
  }
  links_.page_shown(target);
}

void KioskWindow::refresh_current_frame() {
  if (!shown_page_) return;
  if (KioskPage* page = frame(*shown_page_))
    run_hook(page->page_key(), "redraw_ui", [&] { page->redraw_ui(); });
}

void KioskWindow::make_room(int pixels) { screen_row_->setContentsMargins(0, 0, pixels, 0); }

void KioskWindow::tell_screens_background() {
  for (auto& [name, page] : frames_) page->apply_global_settings();
}

void KioskWindow::idle_warmup() {
  // Warm-up redraws on the GUI thread, so it keeps to moments without a session or editing, and
  // only on the two waiting pages.
  if (!shown_page_ || links_.nav_state().has_session || edit_mode_) return;
  if (*shown_page_ != pages::CONNECT && *shown_page_ != pages::TAP_TO_START) return;
  for (const std::string name : pages::WARMUP_ORDER) {
    KioskPage* page = frame(name);
    if (!page || name == *shown_page_ || !page->gambar_tertunda) continue;
    try {
      page->gambar_ulang_penuh();
    } catch (const std::exception& e) {
      diag("pemanasan", name + ": " + e.what());
    } catch (...) {
      diag("pemanasan", name + ": unknown error");
    }
    // At most one screen is drawn per tick, which keeps each pause of the GUI thread short. A
    // screen that throws ends the tick as well.
    return;
  }
}

bool KioskWindow::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::Resize)
    links_.watch_event(watched, event);
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees keys for every window of the application. Escape in a separate dialog
    // therefore does not close the kiosk, and events sent to objects that are not widgets are
    // passed over.
    if (widget && widget->window() == this) {
      if (key->key() == Qt::Key_Escape) {
        close();
        return true;
      }
      // A held F2 sends repeats, which would otherwise toggle the inspector over and over.
      if (key->key() == Qt::Key_F2 && !key->isAutoRepeat()) {
        links_.inspector_key();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tavelune
