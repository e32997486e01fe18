#include "app/photo_booth_app.hpp"
#include "app/kiosk_screens.hpp"
#include "app/controller_host.hpp"
#include "app/service_links.hpp"
#include "app/window_screens.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/guarded_call.hpp"
#include "app/navigation.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/host.hpp"
#include "core_logic/operator_pin.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/session/session_record.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
PhotoBoothApp::Options PhotoBoothApp::Options::from_environment() {
  Options o;
  const char* w = std::getenv("KIOSK_WINDOWED");
  o.windowed = w && std::string(w) == "1";
  return o;
}

PhotoBoothApp::PhotoBoothApp(Options options)
    : host_(std::make_unique<ControllerHost>(*this)), options_(std::move(options)) {
  // 1. The window.
  setWindowTitle("Tavelune Kiosk");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(theme::BG));
  setPalette(pal);
  apply_window_mode(options_.windowed);
  qApp->installEventFilter(this);

  // 2-3. Configuration, state and the services.
  load_state();
  create_services();
  inspector_ = std::make_unique<InspectorControl>(
      *this, options_.timing, [this](int room) { screen_row_->setContentsMargins(0, 0, room, 0); });

  // 4-6. The screens, all in one cell, styled once.
  build_screens(options_.page_factory);

  // 7. The merged configurations go back to the file at once.
  persist_screen_configs();

  // 8. Idle warm-up.
  warmup_timer_ = new QTimer(this);
  warmup_timer_->setInterval(options_.timing.warmup_ms);
  connect(warmup_timer_, &QTimer::timeout, this, &PhotoBoothApp::idle_warmup);
  QTimer::singleShot(options_.timing.warmup_start_ms, this, [this] {
    idle_warmup();
    warmup_timer_->start();
  });

  // 10. First screen: a paid session left by a killed run comes first.
  if (!sessions_->resume_paid()) show_frame(paired() ? pages::TAP_TO_START : pages::CONNECT);
  if (options_.keep_paid_session) print_desk_->settle_prints_at_start();

  // 11. Heartbeat.
  device_->start_heartbeat(options_.timing.first_heartbeat_ms, options_.timing.heartbeat_ms);
}

PhotoBoothApp::~PhotoBoothApp() {
  qApp->removeEventFilter(this);
  shutdown();
}

void PhotoBoothApp::apply_window_mode(bool windowed) {
  if (windowed) {
    resize(1280, 800);
  } else {
    // A kiosk may run a bare X session: without a window manager nothing acts
    // on the full-screen request, so the window covers the screen by itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen);
  }
}

void PhotoBoothApp::load_state() {
  settings_ = std::make_unique<KioskSettings>(load_config());
  settings_->set_screen_configs(
      pages::merge_stored_page_configs(find_key(settings_->config(), "screen_configs"), theme::family()));

  int width = static_cast<int>(int_or(settings_->config(), "camera_width", 0));
  int height = static_cast<int>(int_or(settings_->config(), "camera_height", 0));
  camera_ = std::make_unique<CameraHandler>(static_cast<int>(int_or(settings_->config(), "camera_index", 0)),
                                           width > 0 ? width : 1280, height > 0 ? height : 720,
                                           bool_or(settings_->config(), "camera_mirror", true), 24,
                                           text_or(settings_->config(), "camera_aspect", "asli"));
}

void PhotoBoothApp::build_screens(const PageFactory& factory) {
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
    KioskPage* page = factory ? factory(name, container, *host_) : make_kiosk_screen(name, container, *host_);
    if (!page) page = new PlaceholderPage(name, container, *host_);
    frames_[name] = page;
    stack_->addWidget(page);
  }
  for (const std::string name : pages::CREATION_ORDER)
    run_hook(name, "apply_style", [&] { frames_[name]->apply_style(); });
}

KioskPage* PhotoBoothApp::frame(const std::string& page_name) const {
  auto it = frames_.find(page_name);
  return it == frames_.end() ? nullptr : it->second;
}

void PhotoBoothApp::show_frame(const std::string& page_name) {
  nav::NavState state;
  state.paired = paired();
  state.has_session = has_session();
  state.paid = state.has_session && session::is_paid(sessions_->record());
  state.edit_mode = edit_mode_;
  const std::string target = nav::redirect_target(page_name, state);
  KioskPage* page = frame(target);
  if (!page) return;

  if (shown_page_ && *shown_page_ != target) {
    if (KioskPage* old = frame(*shown_page_)) {
      run_hook(old->page_key(), "on_hide", [&] { old->on_hide(); });
      run_hook(old->page_key(), "end_edit", [&] { old->end_edit(); });
    }
  }
  shown_page_ = target;
  stack_->setCurrentWidget(page);
  page->raise();
  run_hook(target, "on_show", [&] { page->on_show(); });
  page->gambar_tertunda = false;
  run_hook(target, "redraw_ui", [&] { page->redraw_ui(); });
  sessions_->start_countdown(target);
  sessions_->remember_paid();
  if (edit_mode_) {
    QTimer::singleShot(options_.timing.begin_edit_delay_ms, page, [this, page] {
      if (edit_mode_ && shown_page_ == page->page_key())
        run_hook(page->page_key(), "begin_edit", [&] { page->begin_edit(); });
    });
    inspector_->panel_follows(target);
  }
}

void PhotoBoothApp::refresh_current_frame() {
  if (!shown_page_) return;
  if (KioskPage* page = frame(*shown_page_))
    run_hook(page->page_key(), "redraw_ui", [&] { page->redraw_ui(); });
}

void PhotoBoothApp::idle_warmup() {
  if (!shown_page_ || has_session() || edit_mode_) return;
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
    return;
  }
}

void PhotoBoothApp::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  if (camera_) camera_->stop();
}

bool PhotoBoothApp::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (inspector_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::Resize))
    inspector_->watch_window_event(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) {
      if (key->key() == Qt::Key_Escape) {
        close();
        return true;
      }
      if (key->key() == Qt::Key_F2 && !key->isAutoRepeat()) {
        inspector_->request_inspector();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tavelune
