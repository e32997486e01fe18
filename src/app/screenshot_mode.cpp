#include "app/screenshot_mode.hpp"

#include <QApplication>
#include <QPixmap>
#include "app/event_wait.hpp"
#include <iostream>
#include <stdexcept>

#include "app/photo_booth_app.hpp"
#include "kiosk_base/run_async.hpp"
#include "app/screenshot_states.hpp"
#include "ui_screens/inspector/inspector_sidebar.hpp"
#include "core_logic/json_depth.hpp"
#include "ui_screens/framework/page_config.hpp"

namespace tavelune {

std::optional<ScreenshotRequest> parse_screenshot_args(const std::vector<std::string>& args) {
  auto it = std::find(args.begin(), args.end(), "--screenshot");
  if (it == args.end()) return std::nullopt;
  ScreenshotRequest r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--screenshot") r.page = value();
    else if (a == "--out") r.out = value();
    else if (a == "--session") r.session_json = value();
    else if (a == "--edit") r.edit_mode = true;
    else if (a == "--background") r.background = value();
    else if (a == "--state") r.state = value();
    else if (a == "--inspector") {
      r.inspector = value();
      if (*r.inspector != "tampilan" && *r.inspector != "kamera" && *r.inspector != "printer")
        throw std::invalid_argument("--inspector wants tampilan, kamera or printer");
    }
    else if (a == "--size") {
      const std::string v = value();
      const auto x = v.find('x');
      try {
        r.width = std::stoi(v.substr(0, x));
        r.height = std::stoi(v.substr(x + 1));
      } catch (const std::exception&) {
        throw std::invalid_argument("--size wants WxH");
      }
      if (x == std::string::npos || r.width < 50 || r.height < 50 || r.width > 7680 || r.height > 4320)
        throw std::invalid_argument("--size wants WxH between 50x50 and 7680x4320");
    }
  }
  if (r.session_json) {
    // A typo in a review command must end in a message, not an abort.
    const auto bad = std::invalid_argument("--session wants a JSON object");
    if (json_nesting_exceeds(*r.session_json, 64)) throw bad;
    const Record parsed = Record::parse(*r.session_json, nullptr, false);
    if (!parsed.is_object()) throw bad;
  }
  if (!pages::is_page(r.page)) throw std::invalid_argument("unknown page '" + r.page + "'");
  if (r.out.empty()) throw std::invalid_argument("--out FILE.png is required");
  if (!is_screenshot_state(r.page, r.state)) throw std::invalid_argument("unknown state '" + r.state + "' of " + r.page);
  return r;
}

int take_screenshot(const ScreenshotRequest& r) {
  PhotoBoothApp::Options o;
  o.windowed = true;
  o.timing.first_heartbeat_ms = 1 << 30;   // a picture, not a running kiosk
  o.timing.warmup_start_ms = 1 << 30;
  o.timing.printer_watch_ms = 0;
  o.keep_paid_session = false;   // the session below is made up
  PhotoBoothApp app(o);
  if (r.session_json) app.session_keeper().set_record(Record::parse(*r.session_json));
  app.set_edit_mode(r.edit_mode);
  if (r.background) app.settings().show_background(*r.background);
  if (!app.device_link().device_id()) app.device_link().assume_device(0);   // every screen can be drawn
  // The picture has the asked size in device pixels; the screens are laid out
  // in the logical pixels of the display scale.
  const double scale = qApp->devicePixelRatio();
  app.window().resize(qRound(r.width / scale), qRound(r.height / scale));
  app.window().show();
  prepare_screenshot_state(app, r.page, r.state);
  app.show_frame(r.page);
  pump_events_for(150);   // debounced redraws and deferred handles settle
  if (!reach_screenshot_state(app, r.page, r.state)) std::cerr << "warning: state '" << r.state << "' not reached\n";
  if (r.inspector) {
    app.inspector().toggle_inspector();
    if (app.inspector().sidebar()) app.inspector().sidebar()->pilih_bagian(*r.inspector);
    // The delayed edit handles, the section's first build and the screen redrawn
    // at its narrower width all settle well within this.
    pump_events_for(800);
  }
  const QPixmap shot = app.window().grab();
  if (!shot.save(QString::fromStdString(r.out), "PNG")) {
    std::cerr << "error: cannot write " << r.out << "\n";
    return 1;
  }
  app.shutdown();
  wait_for_workers();
  return 0;
}

}  // namespace tavelune
