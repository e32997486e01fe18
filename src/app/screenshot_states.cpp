/*
 * Puts a chosen screen into a named state with made-up data, so that it can be drawn without a
 * customer or a real camera. The name is checked first; then the session, content store and camera
 * are prepared before the screen appears, and afterwards the shown page is driven until the state
 * is there. The last two steps meet in shared app state: the templates and synthetic camera set up
 * by one are what the other waits for. Editor states are complete after preparation alone, while
 * capture states need the event loop to run.
 */
#include "app/screenshot_states.hpp"

#include <QImage>
#include "app/event_wait.hpp"
#include <filesystem>

#include "app/photo_booth_app.hpp"
#include "core_logic/camera/synthetic_source.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/session/session_record.hpp"
#include "ui_screens/capture/capture_page.hpp"
#include "ui_screens/frames/frames_page.hpp"
#include "ui_screens/payment/payment_page.hpp"
#include "ui_screens/print/print_page.hpp"
#include "kiosk_base/page_names.hpp"

namespace tavelune {
namespace {

const char* DEMO_URL = "http://127.0.0.1:9/templates/demo_{n}.png";

std::string demo_url(int n) {
  std::string u = DEMO_URL;
  // The marker is three characters long, hence the 3: demo_url(2) ends in demo_2.png. The URL must
  // keep its {n}, since a failed find makes replace throw.
  return u.replace(u.find("{n}"), 3, std::to_string(n));
}

// A 600 × 1800 strip in its own colour with three transparent windows,
// written where the template cache keeps that URL.
std::string write_demo_template(PhotoBoothApp& app, int n) {
  static const QColor colours[] = {QColor("#7a3cc8"), QColor("#c62828"), QColor("#2f9be0"), QColor("#3fae62"),
                                   QColor("#e878ab"), QColor("#f2b705"), QColor("#2d3748")};
  const std::string url = demo_url(n);
  const auto path = *app.print_desk().templates().cache_path(url);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  QImage img(600, 1800, QImage::Format_RGBA8888);
  // Numbers 1 to 7 give indices 1 to 6 and then 0, so seven designs get seven different colours.
  img.fill(colours[n % 7]);
  // Windows are 520 by 480 and start 550 apart: rows 70-549, 620-1099 and 1170-1649, with 70 rows
  // of colour between them.
  for (int i = 0; i < 3; ++i)
    for (int y = 70 + i * 550; y < 70 + i * 550 + 480; ++y)
      for (int x = 40; x < 560; ++x) img.setPixelColor(x, y, Qt::transparent);
  img.save(QString::fromStdString(path.string()), "PNG");
  return url;
}

// A photo in its own colours: a warm-to-cool sky over a round face, so that
// filters show on it.
cv::Mat demo_photo(int n) {
  QImage img(1280, 720, QImage::Format_RGB888);
  // Red shifts by 40 per photo and wraps at 256: photo 3 starts at 210 and would reach 369 at the
  // right edge. Green stays within 120-209 and blue within 83-210, so neither needs the modulo.
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x)
      img.setPixelColor(x, y, QColor((90 + x / 8 + n * 40) % 256, 120 + y / 8, 210 - x / 10));
  for (int y = 180; y < 600; ++y)
    for (int x = 430; x < 850; ++x)
      if ((x - 640) * (x - 640) + (y - 390) * (y - 390) < 200 * 200) img.setPixelColor(x, y, QColor(236, 196, 164));
  // The Mat only borrows the QImage's pixels, which die on return, so clone makes a copy that
  // lasts. The stride is passed because QImage may pad its rows; channels stay in RGB order, not
  // OpenCV's usual BGR.
  return cv::Mat(720, 1280, CV_8UC3, img.bits(), static_cast<size_t>(img.bytesPerLine())).clone();
}

// Server filters in four categories, more than a short grid holds.
Record many_filters() {
  static const char* presets[] = {"film", "retro", "noir", "fade", "dreamy", "sunset", "mint", "candy", "cyber", "clarity", "pastel", "vivid"};
  static const char* kategori[] = {"", "beauty", "vintage", "cinematic", "pesta"};
  Record list = Record::array();
  // Twelve presets go round twice, and the second round adds II to keep names distinct. Entry 5
  // puts a long name on the preset sunset; entry 17 is sunset II. Categories cycle by five, so
  // entry 12 is film II in vintage.
  for (int i = 0; i < 24; ++i)
    list.push_back(Record{{"nama", std::string(i == 5 ? "Senja Keemasan Pantai" : presets[i % 12]) + (i >= 12 ? " II" : "")},
                          {"preset", presets[i % 12]}, {"kategori", kategori[i % 5]}});
  return list;
}

}  // namespace

bool is_screenshot_state(const std::string& page, const std::string& state) {
  // An empty state passes for any page, even one not listed below; other names count only on their
  // own page.
  if (state.empty()) return true;
  if (page == pages::FRAMES) return state == "template" || state == "colour";
  if (page == pages::CAPTURE) return state == "countdown" || state == "complete";
  if (page == pages::EDITOR) return state == "photos" || state == "many";
  if (page == pages::PRINT) return state == "ready" || state == "printed" || state == "failed";
  if (page == pages::PAYMENT)
    return state == "qris" || state == "qris-failed" || state == "voucher" || state == "paid";
  return false;
}

void prepare_screenshot_state(PhotoBoothApp& app, const std::string& page, const std::string& state) {
  SessionKeeper& sessions = app.session_keeper();
  const Record& made_up = sessions.record();
  if (page == pages::FRAMES && state == "template") {
    Record list = Record::array();
    for (int n = 1; n <= 7; ++n) list.push_back(write_demo_template(app, n));
    // A missing record, a missing layout key and an empty one all end in kolase, so the list is
    // never stored under an empty key.
    const std::string key = made_up.is_object() ? text_or(made_up, session_key::LAYOUT_KEY, "kolase") : "kolase";
    app.content_store().set_layout_templates(key.empty() ? "kolase" : key, list);
  }
  if ((page == pages::EDITOR || page == pages::PRINT) && !state.empty() && made_up.is_object()) {
    std::vector<cv::Mat> photos;
    for (int i = 0; i < 4; ++i) photos.push_back(demo_photo(i));
    sessions.set_photos(photos);
    if (state == "many") app.content_store().put_content("filters", many_filters());
    if (page == pages::PRINT) {
      imaging::ComposeOptions o;
      o.layout_key = text_or(made_up, "layout_key", "kolase");
      o.filter_name = text_or(made_up, "filter", "Warm");
      app.session_keeper().set_composed(imaging::compose(photos, o));
      sessions.update_record([&](Record& s) {
        const std::string code = session::code(s);
        session::set_finished_files(s, "", "", "http://127.0.0.1:8765/d/" + (code.empty() ? "S-1" : code));
        // Adds just what is still outstanding: with a quantity of 3 and 1 printed, that is 2.
        if (state == "printed") session::add_printed(s, session::quantity(s) - session::printed(s));
      });
    }
  }
  if (page == pages::CAPTURE && !state.empty()) {
    app.replace_camera(std::make_unique<CameraHandler>(0, 1280, 720, true, 24, "asli", camera::synthetic_factory({})));
    if (state == "complete") {
      const std::string url = write_demo_template(app, 1);
      const std::string file = app.print_desk().templates().cache_path(url)->string();
      sessions.update_record([&](Record& s) {
        session::choose_frame(s, {.template_url = url});
        session::set_template_file(s, url, file);
      });
      // Not stored: the file is not written again.
      Record capture = app.settings().page_config(pages::CAPTURE);
      capture["countdown"] = 1;
      app.settings().set_page_config(pages::CAPTURE, std::move(capture));
    }
  }
}

namespace {

// The payment views as a customer sees them, with a bill of the session's
// price (the server is never asked).
void show_payment_state(PaymentPage& payment, const PhotoBoothApp& app, const std::string& state) {
  const long long price = app.session_keeper().record().is_object() ? int_or(app.session_keeper().record(), session_key::HARGA, 20000) : 20000;
  using V = PaymentPage::View;
  if (state == "qris")
    payment.show_for_review(V::QRISView, Record{{"payment_id", 1}, {"status", "pending"}, {"amount", price}});
  else if (state == "qris-failed")
    payment.show_for_review(V::QRISView, Record{{"status", "expired"}, {"amount", price}, {"discount", 5000}});
  else if (state == "voucher")
    payment.show_for_review(V::VoucherView, Record(), "HEMAT10");
  else if (state == "paid")
    payment.show_for_review(V::LunasView, Record{{"status", "paid"}}, "", "Promo  \u00B7  hemat Rp 10.000");
}

}  // namespace

bool reach_screenshot_state(PhotoBoothApp& app, const std::string& page, const std::string& state) {
  // The page's type picks the branch. Other print states were fully prepared beforehand and fall
  // through to the early return for pages other than capture.
  if (auto* print = dynamic_cast<PrintPage*>(app.frame(page)); print && state == "failed") {
    print->do_print();   // no strip file: the controller refuses with its reason
    return wait_for_events([&] { return !print->flow().printing(); }, 5000);
  }
  if (auto* payment = dynamic_cast<PaymentPage*>(app.frame(page)); payment && !state.empty()) {
    show_payment_state(*payment, app, state);
    return true;
  }
  if (auto* frames = dynamic_cast<FramesPage*>(app.frame(page))) {
    // The preview is rendered again once the drawing has given it its box.
    const bool ok = wait_for_events([&] { return app.print_desk().templates().idle() && !frames->flow().preview_image().empty(); }, 5000);
    // Runs even after a timeout; the result still reports the wait alone.
    pump_events_for(FramesFlow::RERENDER_MS + 400);
    return ok;
  }
  auto* capture = dynamic_cast<CapturePage*>(app.frame(pages::CAPTURE));
  if (page != pages::CAPTURE || !capture || state.empty()) return true;
  CaptureFlow& flow = capture->flow();
  // Both capture states need a live picture, so neither asks for a photo before there is one.
  if (!wait_for_events([&] { return flow.live(); }, 5000)) return false;
  if (state == "countdown") {
    flow.take_photo();
    pump_events_for(1300);   // the second number, just after its pop-in
    // A countdown that never began, or has already ended, counts as not reached.
    return flow.countdown_shown() > 0;
  }
  flow.start_auto();
  if (!wait_for_events([&] { return flow.taken() >= flow.shots_needed(); }, 20000)) return false;
  pump_events_for(300);   // the flash is over and the frame preview has the last photo
  return true;
}

}  // namespace tavelune
