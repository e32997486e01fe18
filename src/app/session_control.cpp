// The customer session: layout menu, start and end, choice, price, photo count.
#include <QTimer>
#include <ctime>

#include "app/photo_booth_app.hpp"
#include "ui_screens/framework/run_async.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/image_processor/template_analysis.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"
#include "ui_screens/framework/page_names.hpp"

namespace tavelune {

std::vector<PhotoBoothApp::LayoutMenuItem> PhotoBoothApp::LAYOUTS() const {
  const auto title = [](const char* key) { return imaging::layout_for(key).title; };
  return {{title("flipbook"), harga_flipbook, active_flipbook, "flipbook", "\U0001F4D6"},
          {title("newspaper"), harga_newspaper, active_newspaper, "newspaper", "\U0001F4F0"},
          {title("kolase"), harga_kolase, active_kolase, "kolase", "\U0001F39E\uFE0F"},
          {title("receipt"), harga_receipt, active_receipt, "receipt", "\U0001F9FE"}};
}

std::vector<PhotoBoothApp::LayoutMenuItem> PhotoBoothApp::active_layouts() const {
  std::vector<LayoutMenuItem> out;
  for (auto& l : LAYOUTS())
    if (l.active) out.push_back(l);
  return out;
}

std::string PhotoBoothApp::session_code() const { return has_session() ? text_or(session, "code", "") : ""; }

void PhotoBoothApp::start_session() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string code = std::string("S-") + stamp + "-" + std::to_string(current_device_id.value_or(0));
  session = Record{{"code", code},          {"harga", harga_sesi},    {"qty", 1},        {"paid", false},
                   {"filter", "None"},      {"filter_intensity", 100}, {"printed", 0}};
  session_photos.clear();
  session_composed.release();
  ++session_serial_;
  page_timer_->stop();

  const auto layouts = active_layouts();
  if (layouts.size() == 1) set_session_layout(layouts[0].title, layouts[0].price, layouts[0].key);

  const std::string layout = text_or(session, "layout", "");
  auto client = api;
  run_async(this, [client, code, layout] { return client->queue("start", code, layout); },
            std::function<void(Record)>([this, serial = session_serial_](Record reply) {
              if (!is_current_session(serial)) return;   // a late answer for an ended session
              if (const Record* q = find_key(reply, "queue_number")) session["queue_number"] = *q;
            }),
            _log_api_error("antrean"));
  show_frame(layouts.size() == 1 ? pages::PAYMENT : pages::SELECT_LAYOUT);
}

void PhotoBoothApp::set_session_layout(const std::string& title, int price, const std::string& key) {
  if (!has_session()) return;
  session["layout"] = title;
  session["layout_key"] = key;
  session["harga"] = price;
  // Leaving a bundle also leaves its copies and its fixed frame behind: they
  // were part of the bundle's price, not of this layout's.
  if (session.contains("bundle_id") || session.contains("bundle")) {
    session["qty"] = 1;
    session.erase("frame_id");
  }
  session.erase("bundle_id");
  session.erase("bundle");
}

void PhotoBoothApp::set_session_bundle(const Record& bundle) {
  if (!has_session() || !bundle.is_object()) return;
  // A bundle without an integer id cannot be priced by id: the previous
  // bundle's id must not stay behind in its place.
  if (const Record* id = find_key(bundle, "id"); id && as_int(*id)) session["bundle_id"] = *as_int(*id);
  else session.erase("bundle_id");
  session["bundle"] = bundle;
  session["layout_key"] = text_or(bundle, "layout", "");
  session["layout"] = "Paket " + text_or(bundle, "nama", "");
  session["harga"] = int_or(bundle, "harga", 0);
  session["qty"] = std::max<long long>(1, int_or(bundle, "copies", 1));
  if (const Record* f = find_key(bundle, "frame_id"); f && !f->is_null()) session["frame_id"] = *f;
  else session.erase("frame_id");
}

Record PhotoBoothApp::session_choice() const {
  Record c{{"layout_key", nullptr}, {"copies", 1}, {"frame_id", nullptr}, {"bundle_id", nullptr}};
  if (!has_session()) return c;
  for (const char* k : {"layout_key", "frame_id", "bundle_id"})
    if (const Record* v = find_key(session, k)) c[k] = *v;
  c["copies"] = std::max<long long>(1, int_or(session, "qty", 1));
  return c;
}

long long PhotoBoothApp::session_price() const {
  if (!has_session()) return harga_sesi;
  if (const Record* g = find_key(session, "server_gross"); g && as_int(*g)) return *as_int(*g);
  return int_or(session, "harga", 0) + std::max<long long>(0, int_or(session, "qty", 1) - 1) * harga_print;
}

int PhotoBoothApp::shots_for_layout(const std::string& key) const {
  auto it = layout_shots.find(key);
  return imaging::shots_for(key, it == layout_shots.end() ? Record() : Record(it->second));
}

int PhotoBoothApp::session_shots() const {
  if (!has_session()) return shots_for_layout("");
  if (auto n = int_or(session, "frame_shots", 0); n > 0) {
    // A count beyond what one print holds is the server's mistake; the
    // template's own windows or the layout decide instead.
    // The frame screen promised at most MAX_SHOTS photos for this design.
    if (n <= imaging::MAX_PHOTO_WINDOWS) return static_cast<int>(std::min<long long>(n, imaging::MAX_SHOTS));
    diag_once("frames", "shots " + std::to_string(n) + " ditolak: paling banyak " +
                            std::to_string(imaging::MAX_PHOTO_WINDOWS) + " foto");
  }
  const std::string tpl = text_or(session, "frame_template_path", "");
  if (!tpl.empty()) {
    const Record* slots = find_key(session, "frame_slots");
    if (auto n = imaging::template_shots(tpl, slots ? *slots : Record()); n && *n > 0)
      return std::min(*n, imaging::MAX_SHOTS);   // more windows repeat the photos
  }
  return shots_for_layout(text_or(session, "layout_key", ""));
}

void PhotoBoothApp::end_session(const std::string& result) {
  page_timer_->stop();
  if (camera) camera->stop();
  if (auto* pay = dynamic_cast<PaymentHolder*>(frame(pages::PAYMENT))) {
    const Record payment = pay->current_payment();
    if (text_or(payment, "status", "") == "pending") {
      if (auto id = as_int(payment.value("payment_id", Record()))) {
        auto client = api;
        const long long pid = *id;
        run_async(this, [client, pid] { return client->payment_cancel(pid); }, {},
                  std::function<void(const ApiError&, bool)>(
                      [](const ApiError& e, bool) { diag("end_session cancel", e.message()); }));
      }
      pay->drop_payment();
    }
  }
  const bool had = has_session();
  const std::string code = session_code(), layout = had ? text_or(session, "layout", "") : "";
  session = nullptr;
  session_photos.clear();
  session_composed.release();
  ++session_serial_;
  session_time_left = 0;
  if (had && current_device_id) {
    auto client = api;
    run_async(this, [client, result, code, layout] { return client->queue(result, code, layout); }, {},
              _log_api_error("antrean"));
  }
  if (current_frame_name != pages::CONNECT) show_frame(pages::TAP_TO_START);
  run_pending_restart();   // a remote restart that waited for this session
}

}  // namespace tavelune
