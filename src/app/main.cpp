/*
 * Starts the process, runs either a single screenshot or the kiosk, and shuts down in a fixed
 * order. Setup that Qt reads at construction, such as the platform plugin and display scale, comes
 * before the QApplication. Fonts and palette follow, then the sound player and printer backend,
 * and last the application object with its event loop. On the way out the application is shut down
 * first, then the player is released, then background workers are waited for.
 */
#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/bundled_fonts.hpp"
#include "app/display_scale_setup.hpp"
#include "app/photo_booth_app.hpp"
#include "kiosk_base/run_async.hpp"
#include "app/screenshot_mode.hpp"
#include "app/shutdown_signals.hpp"
#include "app/test_control.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/log.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/restart_command.hpp"
#include "core_logic/sound.hpp"
#include "core_logic/printer/printer_backend.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "os/allocator.hpp"
#include "os/system_printer.hpp"
#include "qt/qt_sound_player.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace {

// The kiosk always draws in its light look, whatever the desktop prefers.
void use_light_appearance(QApplication& app) {
  // Fusion draws from the palette, so the colours set below take effect whatever the native style
  // is.
  app.setStyle(QStyleFactory::create("Fusion"));
  QPalette pal;
  pal.setColor(QPalette::Window, QColor(tavelune::theme::BG));
  pal.setColor(QPalette::WindowText, QColor(tavelune::theme::TEXT));
  pal.setColor(QPalette::Base, QColor(tavelune::theme::WHITE));
  pal.setColor(QPalette::Text, QColor(tavelune::theme::TEXT));
  pal.setColor(QPalette::Button, QColor(tavelune::theme::SURFACE_LIGHT));
  pal.setColor(QPalette::ButtonText, QColor(tavelune::theme::TEXT));
  app.setPalette(pal);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavelune;
  os::tune_allocator_for_images();
  simpan_argumen_proses(argc, argv);
  if (siapkan_log()) tulis_banner_mulai();
  buat_folder_kerja();

  std::optional<ScreenshotRequest> shot;
  try {
    shot = parse_screenshot_args(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    // Bad screenshot arguments end the process with 2, while a failure in the kiosk itself gives
    // 1.
    return 2;
  }
  // Must come before the QApplication, which picks its platform plugin on construction. A value
  // already in the environment is kept.
  if (shot && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  set_up_display_scale(argc, argv, shot ? std::optional<QSize>(QSize(shot->width, shot->height)) : std::nullopt);
  QApplication qt_app(argc, argv);
  forget_display_scale_request();
  register_bundled_fonts();
  use_light_appearance(qt_app);
  // Screenshot mode leaves here, before any sound player, printer backend or kiosk application
  // exists.
  if (shot) return take_screenshot(*shot);
  sound::set_player(std::make_shared<platform::QtSoundPlayer>());
  printer::set_backend(printer::with_time_limits(os::make_system_printer_backend()));

  int rc = 0;
  // Declared outside the try so that shutdown below still runs after an exception from the event
  // loop. It stays null if construction throws.
  std::unique_ptr<PhotoBoothApp> app;
  try {
    auto options = PhotoBoothApp::Options::from_environment();
    test_control::adjust_timing(options.timing);
    options.print_follow_ms = test_control::print_follow_ms(options.print_follow_ms);
    app = std::make_unique<PhotoBoothApp>(options);
    test_control::attach(*app);
    // The handler holds app by reference and tests it, since a stop may be asked for when there is
    // no application. Closing the window takes the normal way out.
    pasang_sinyal_berhenti([&app] {
      if (app) app->window().close();
    });
    app->window().show();
    rc = qt_app.exec();
  } catch (const std::exception& e) {
    diag("kiosk", std::string("berhenti karena galat: ") + e.what());
    rc = 1;
  }
  if (app) app->shutdown();
  sound::set_player(nullptr);
  // An upload or print still under way gets its moment; one that hangs must
  // not meet the statics being torn down.
  if (!wait_for_workers(std::chrono::seconds(10))) {
    diag("kiosk", "pekerjaan latar belum selesai saat keluar");
    // _Exit runs no destructors and need not flush stdio, so buffered output is written out first.
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}
