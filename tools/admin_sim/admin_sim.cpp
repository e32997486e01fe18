/*
 * Runs an HTTP server that plays the admin backend of a kiosk, with pairing, payments, print logs
 * and uploads kept in memory. A device request first passes the fault table; then handle() parses
 * it, takes the mutex, finds the device by its token and picks the endpoint. Callers steer the
 * same state through control() and read it with state(), directly or over the sim/ routes. The
 * mutex is not recursive, so helpers called under it must not lock. start() binds and listens on a
 * thread that stop() joins; a later start() reuses port and state.
 */
#include "admin_sim.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "core_logic/image_processor/layouts.hpp"
#include "sim_templates.hpp"

#ifdef __linux__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace tavelune::sim {
namespace {

struct Reply {
  int status = 200;
  Record body;
};

// Writes the outer status last, so a "status" passed in would be overwritten; payments keep their
// own status one level down, under "payment".
Reply ok(Record body = Record::object()) {
  body["status"] = "success";
  return {200, std::move(body)};
}
Reply fail(int status, const std::string& code, const std::string& message) {
  return {status, Record{{"status", "error"}, {"code", code}, {"message", message}}};
}

// Ports are stored in network byte order. Other address families give -1, which matches no real
// port.
int port_of(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// Ends the connection a request came on without a byte of reply, as a server
// or proxy that drops a kept-alive connection does. The request library does
// not hand out its socket, so it is found by its two ports.
void close_without_reply(const httplib::Request& req, int server_port) {
  // Starts after the three standard streams. Numbers that are not connected sockets fail
  // getpeername and are passed over.
  for (int fd = 3; fd < 65536; ++fd) {
    sockaddr_storage peer{}, local{};
    socklen_t pl = sizeof peer, ll = sizeof local;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
    // Both ports have to match: a client socket in this same process has them the other way round
    // and must be left alone. The socket is shut down but not closed, since the library still owns
    // the descriptor and closes it itself.
    if (port_of(peer) == req.remote_port && port_of(local) == server_port) {
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

std::string random_digits(std::mt19937_64& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + rng() % 10));
  return s;
}

std::string random_hex(std::mt19937_64& rng, int n) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(hex[rng() % 16]);
  return s;
}

long long int_of(const Record& body, const char* key, long long fallback = 0) { return int_or(body, key, fallback); }

// One pass over the input, so the ampersands it writes are not escaped a second time. Device names
// and printer texts come from requests and go into the page through it.
std::string html_escaped(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

// Stays in the map after a revoke, with revoked set, so that its token can be answered with a code
// of its own. Commands and prints stay listed here until the device reports on them.
struct Device {
  long long id;
  std::string token;
  std::string name;
  bool revoked = false;
  Record settings;
  Record last_telemetry;
  int heartbeats = 0;
  std::vector<Record> commands;        // not yet acknowledged
  std::vector<Record> pending_prints;  // not yet reported back
};

// One device on the simulator's page: what its last heartbeat said,
// the printer's live state included.
std::string device_row(long long id, const Device& d) {
  const Record& t = d.last_telemetry;
  std::string markers;
  if (const Record* ms = find_key(t, "printer_markers"); ms && ms->is_array())
    for (const auto& mk : *ms)
      markers += (markers.empty() ? "" : ", ") + text_or(mk, "name", "?") + " " + std::to_string(int_or(mk, "level", -1)) + "%";
  std::string status = text_or(t, "printer_status", "-");
  // Without a boolean the status gets no mark, so "not known" looks different from "not ready".
  if (const Record* ready = find_key(t, "printer_ready"); ready && ready->is_boolean())
    status = (ready->get<bool>() ? "\u2713 " : "\u2715 ") + status;
  auto cell = [](const std::string& v) { return "<td>" + html_escaped(v) + "</td>"; };
  return "<tr>" + cell(std::to_string(id)) + cell(d.name) + cell(text_or(t, "screen", "-")) + cell(text_or(t, "printer", "-")) +
         cell(status) + cell(std::to_string(int_or(t, "printer_jobs", 0)) + " menunggu") +
         cell(text_or(t, "printer_reasons", "")) + cell(markers) + cell(text_or(t, "kamera", "-")) + "</tr>";
}

// control() fills this by position, so the order of the fields matters. delay_ms is used by the
// "delay" kind and reply by the "reply" kind.
struct Fault {
  std::string kind;   // delay, html500, nonjson200, drop, close, unauthorized, reply
  int count = 1;
  int delay_ms = 6000;
  Record reply;       // "reply": fields that replace the real reply's (null removes one)
};

// Ends the reading side of every connection this process serves on `port`:
// the server's workers otherwise wait out the keep-alive time of idle
// connections before they notice the server has stopped. A request being
// answered still gets its answer out.
void close_served_connections(int port) {
#ifdef __linux__
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_storage local{}, peer{};
    socklen_t local_len = sizeof local, peer_len = sizeof peer;
    // Fails for descriptors that are not sockets. getpeername then fails for the listening socket,
    // which has no peer, so that one is left alone.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
    int local_port = -1;
    if (local.ss_family == AF_INET) local_port = ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    else if (local.ss_family == AF_INET6) local_port = ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    // A worker waiting for the next request then sees the end of the stream and lets go of the
    // connection.
    if (local_port == port) ::shutdown(fd, SHUT_RD);
  }
#else
  (void)port;
#endif
}

}  // namespace

struct AdminSim::Impl {
  SimOptions options;
  httplib::Server server;
  std::thread thread;
  int bound_port = 0;
  // Guards the state below that changes while the server runs. It is mutable because state() is
  // const and still has to lock.
  mutable std::mutex m;
  std::mt19937_64 rng{std::random_device{}()};
  std::string code;
  std::map<long long, Device> devices;
  long long next_device = 1, next_payment = 1, next_log = 1, next_command = 1;
  int queue_number = 0;
  std::map<long long, Record> payments;
  std::map<long long, int> polls;
  std::map<long long, long long> payment_device;   // payment id -> the device that created it
  std::map<std::string, Record> vouchers;
  std::vector<Record> queue_log, print_logs, acks, layout_updates;
  std::map<std::string, std::string> uploads;   // file name -> bytes
  std::map<std::string, std::string> templates;
  std::map<std::string, int> template_downloads;
  std::map<std::string, Fault> faults;          // endpoint file -> fault
  Record content;
  int wrong_codes = 0;

  // base_path has to end in a slash, because paths such as "templates/" are appended directly. The
  // port is 0 until start() has bound it, so links must be built after that.
  std::string base_url() const {
    return "http://" + options.host + ":" + std::to_string(bound_port) + options.base_path;
  }

  Record default_settings() const {
    Record layouts = {{"flipbook", Record::array()}, {"newspaper", Record::array()}, {"kolase", Record::array()}, {"receipt", Record::array()}};
    layouts["kolase"].push_back(base_url() + "templates/holes_kolase.png");
    return {{"harga_sesi", 25000},     {"harga_print", 10000},   {"harga_flipbook", 25000}, {"harga_newspaper", 30000},
            {"harga_kolase", 20000},   {"harga_receipt", 15000}, {"stok_kertas", 120},      {"active_flipbook", 1},
            {"active_newspaper", 1},   {"active_kolase", 1},     {"active_receipt", 1},     {"layouts", layouts},
            {"shots", Record::object()}, {"lokasi", "Lobby Simulator"}};
  }

  Record default_content() const {
    const std::string t = base_url() + "templates/";
    Record frames = Record::object();
    frames["kolase"] = Record::array({Record{{"id", 11}, {"nama", "Ungu Klasik"}, {"harga", 0}, {"url", t + "holes_kolase.png"}}});
    frames["flipbook"] = Record::array(
        {Record{{"id", 21}, {"nama", "Krem Foto"}, {"harga", 0}, {"url", t + "opaque_flipbook.jpg"}},
         Record{{"id", 22}, {"nama", "Hijau Miring"}, {"harga", 0}, {"url", t + "slots_frame.png"}, {"slots", Record::parse(slots_frame_json())}, {"shots", 3}}});
    // Bundle 5 below refers to kolase frame 11 by its id, so the two have to change together.
    return {{"theme", {{"accent_color", "#c62828"}, {"shape", "circle"}, {"background", t + "theme_bg.jpg"}}},
            {"frames", frames},
            {"filters", Record::array({Record{{"nama", "Hangat"}, {"preset", "warm"}, {"kategori", "Warna"}},
                                       Record{{"nama", "Sinematik"}, {"preset", "custom"}, {"kategori", "Spesial"}, {"brightness", 1.05}, {"contrast", 1.15}, {"saturation", 0.9}, {"warmth", 0.4}}})},
            {"bundles", Record::array({Record{{"id", 5}, {"nama", "Hemat Berdua"}, {"layout", "kolase"}, {"harga", 30000}, {"copies", 2}, {"frame_id", 11}}})},
            {"event", nullptr}};
  }

  void new_code() { code = random_digits(rng, 6); }

  // ---- endpoints ---------------------------------------------------------

  Device* device_for(const httplib::Request& req, Reply& out) {
    // The caller holds the mutex. The pointer returned stays valid while other devices are added,
    // because a map does not move its elements.
    const std::string token = req.get_header_value("X-Device-Token");
    for (auto& [id, d] : devices)
      if (d.token == token && !token.empty()) {
        // A removed device gets another code than an unknown token, so a client can tell the two
        // cases apart.
        if (d.revoked) {
          out = fail(401, "device_revoked", "Perangkat telah dihapus dari server.");
          return nullptr;
        }
        return &d;
      }
    out = fail(401, "unauthorized", "Token perangkat tidak dikenal.");
    return nullptr;
  }

  Reply pairing(const Record& body) {
    // The limit is tested before the code, so after five wrong tries even the right code gets 429.
    if (wrong_codes >= 5) return fail(429, "rate_limited", "Terlalu banyak percobaan. Coba lagi sebentar lagi.");
    if (text_or(body, "pairing_code", "") != code) {
      ++wrong_codes;
      return fail(400, "invalid_code", "Kode pairing salah atau sudah kedaluwarsa.");
    }
    wrong_codes = 0;
    Device d;
    d.id = next_device++;
    d.token = random_hex(rng, 40);
    d.name = "Kiosk " + text_or(body, "hostname", "tanpa nama");
    d.settings = default_settings();
    devices[d.id] = d;
    // A code pairs one device; the next device needs the new one.
    new_code();
    return ok({{"device_token", d.token}, {"device_id", d.id}, {"device_name", d.name}, {"lokasi", "Lobby Simulator"}, {"settings", d.settings}});
  }

  Reply heartbeat(Device& d, const Record& body) {
    d.last_telemetry = body;
    ++d.heartbeats;
    // The lists are copied, not emptied: the same commands and prints come again with the next
    // heartbeat until they are reported through api_command.php or api_print_log.php.
    Record commands = Record::array(), prints = Record::array();
    for (auto& c : d.commands) commands.push_back(c);
    for (auto& p : d.pending_prints) prints.push_back(p);
    return ok({{"device", d.settings},
               {"payment", {{"qris_ready", true}, {"merchant", "Studio Simulator"}}},
               {"content", content},
               {"commands", commands},
               {"pending_prints", prints}});
  }

  int layout_price(const Device& d, const std::string& key) const {
    // Falls back from the layout's own price to the session price and then to 25000.
    return static_cast<int>(int_or(d.settings, "harga_" + key, int_or(d.settings, "harga_sesi", 25000)));
  }

  // A real server names the layout as customers read it, and a bundle by the
  // layout it prints.
  std::string shown_layout(const Record& body) const {
    // Starts from the layout key and lets a matching bundle replace it: with the default content,
    // bundle 5 shows the title of kolase whatever layout_key says. An unknown bundle id keeps the
    // key.
    std::string key = text_or(body, "layout_key", "kolase");
    const long long bundle_id = int_of(body, "bundle_id", 0);
    for (const auto& b : content["bundles"])
      if (bundle_id && int_or(b, "id", -1) == bundle_id) key = text_or(b, "layout", key);
    return imaging::layout_for(key).title;
  }

  // The reply tells whether a price was found, while breakdown and gross carry the result. gross
  // is left untouched when the bundle is unknown, so the caller looks at the status first.
  Reply price_of(const Device& d, const Record& body, Record& breakdown, long long& gross) {
    const std::string layout = text_or(body, "layout_key", "kolase");
    const long long copies = std::max<long long>(1, int_of(body, "copies", 1));
    const long long bundle_id = int_of(body, "bundle_id", 0);
    breakdown = Record::array();
    if (bundle_id) {
      for (const auto& b : content["bundles"])
        if (int_or(b, "id", -1) == bundle_id) {
          gross = int_or(b, "harga", 0);
          breakdown.push_back({{"item", "Paket " + text_or(b, "nama", "")}, {"amount", gross}});
          const long long included = std::max<long long>(1, int_or(b, "copies", 1));
          // Bundle 5 costs 30000 and includes 2 copies, so 3 copies cost 30000 + 1 × 10000 =
          // 40000. Ordering fewer than included does not lower the price.
          if (copies > included) {
            const long long extra = (copies - included) * int_or(d.settings, "harga_print", 10000);
            breakdown.push_back({{"item", "Cetak tambahan"}, {"amount", extra}});
            gross += extra;
          }
          return ok();
        }
      return fail(400, "bundle_unknown", "Paket tidak ditemukan.");
    }
    gross = layout_price(d, layout);
    breakdown.push_back({{"item", "Sesi " + imaging::layout_for(layout).title}, {"amount", gross}});
    // The session price includes the first print: 3 copies of kolase cost 20000 + 2 × 10000 =
    // 40000.
    if (copies > 1) {
      const long long extra = (copies - 1) * int_or(d.settings, "harga_print", 10000);
      breakdown.push_back({{"item", "Cetak tambahan"}, {"amount", extra}});
      gross += extra;
    }
    return ok();
  }

  Reply payment(Device& d, const Record& body) {
    const std::string action = text_or(body, "action", "");
    // The three actions share the pricing and part ways further down: price ignores the voucher,
    // quote applies it without using it up, and create takes one from the quota and stores the
    // payment.
    if (action == "price" || action == "quote" || action == "create") {
      Record breakdown;
      long long gross = 0;
      Reply priced = price_of(d, body, breakdown, gross);
      if (priced.status != 200) return priced;
      long long discount = 0;
      std::string label;
      long long quota = 0;
      const std::string voucher = text_or(body, "voucher_code", "");
      if (!voucher.empty() && action != "price") {
        auto it = vouchers.find(voucher);
        if (it == vouchers.end()) return fail(400, "voucher_invalid", "Voucher tidak ditemukan.");
        if (int_or(it->second, "kuota", 0) <= 0) return fail(400, "voucher_habis", "Kuota voucher sudah habis.");
        const long long percent = int_or(it->second, "persen", 0);
        // A non-zero percentage wins over a fixed amount, and its result is cut to whole rupiah.
        // HEMAT10 has no percentage and takes 10000 off a receipt of 15000, leaving 5000.
        discount = percent ? gross * percent / 100 : int_or(it->second, "potongan", 0);
        // Keeps the remainder from going below zero when a fixed voucher is worth more than the
        // order.
        discount = std::min(discount, gross);
        label = text_or(it->second, "label", voucher);
        quota = int_or(it->second, "kuota", 0);
      }
      const long long remaining = gross - discount;
      if (action == "price") return ok({{"gross", gross}, {"breakdown", breakdown}, {"layout", shown_layout(body)}});
      if (action == "quote") return ok({{"remaining", remaining}, {"discount", discount}, {"label", label}, {"sisa_kuota", quota}});
      if (!voucher.empty()) vouchers[voucher]["kuota"] = quota - 1;
      const long long id = next_payment++;
      // A voucher that covers the whole price makes the payment paid from the start, with method
      // voucher and no qr_string. GRATIS, at 100 percent, does this.
      Record p = {{"payment_id", id},       {"status", remaining == 0 ? "paid" : "pending"},
                  {"amount", remaining},    {"discount", discount},
                  {"method", remaining == 0 ? "voucher" : "qris"},
                  {"copies", std::max<long long>(1, int_of(body, "copies", 1))},
                  {"gross_amount", gross},  {"session_code", text_or(body, "session_code", "")},
                  {"manual_note", "Menunggu pembayaran QRIS..."}};
      if (remaining > 0) p["qr_string"] = "00020101021226590016ID.CO.SIMULATOR.WWW0118SIMQRIS" + std::to_string(id) + "5204581253033605405" + std::to_string(remaining) + "5802ID5916STUDIO SIMULATOR6007JAKARTA6304ABCD";
      payments[id] = p;
      polls[id] = 0;
      payment_device[id] = d.id;
      return ok({{"payment", p}});
    }
    if (action == "status" || action == "cancel") {
      const long long id = int_of(body, "payment_id", -1);
      // The owner is looked up after the payment was found, so an unknown id does not add an empty
      // entry to payment_device. Another device's payment gets the same 404 as a missing one.
      auto it = payments.find(id);
      // Each device sees only its own payments.
      if (it == payments.end() || payment_device[id] != d.id) return fail(404, "payment_unknown", "Pembayaran tidak ditemukan.");
      Record& p = it->second;
      if (action == "cancel") {
        // A payment that is already paid stays paid and the call still succeeds, so the caller has
        // to read the status in the reply.
        if (p["status"] == "pending") p["status"] = "cancelled";
        return ok({{"payment", p}});
      }
      // The poll that reaches paid_after_polls already answers "paid": with 3, two polls say
      // pending and the third says paid. Polls of a cancelled payment are not counted.
      if (p["status"] == "pending" && ++polls[id] >= options.paid_after_polls) p["status"] = "paid";
      return ok({{"payment", p}});
    }
    return fail(400, "bad_action", "Aksi pembayaran tidak dikenal.");
  }

  Reply handle(const std::string& file, const httplib::Request& req) {
    Record body;
    // An upload arrives as a multipart form, so its body is not JSON. Parsing is done before the
    // mutex is taken.
    if (file != "api_upload.php") {
      try {
        body = Record::parse(req.body);
      } catch (const std::exception&) {
        return fail(400, "bad_request", "Badan permintaan bukan JSON.");
      }
      if (!body.is_object()) return fail(400, "bad_request", "Badan permintaan harus objek JSON.");
    }
    std::lock_guard lock(m);
    // Pairing comes before the token check because a new device has no token yet.
    if (file == "api_pairing.php") return pairing(body);
    Reply denied;
    Device* d = device_for(req, denied);
    if (!d) return denied;
    if (file == "api_device.php") return heartbeat(*d, body);
    if (file == "api_update.php") {
      const std::string key = text_or(body, "key", "");
      // The prefix limits this endpoint to the on/off switches; a price key such as harga_sesi is
      // refused. A non-zero value is stored as 1.
      if (key.rfind("active_", 0) != 0) return fail(400, "bad_key", "Kunci tidak dikenal.");
      d->settings[key] = int_of(body, "val", 0) ? 1 : 0;
      layout_updates.push_back(body);
      return ok();
    }
    if (file == "api_command.php") {
      const long long id = int_of(body, "command_id", -1);
      // The defaults -1 and -2 differ, so an id missing on both sides is no match. Acknowledging
      // an unknown or already removed id still succeeds, which lets a client repeat the call.
      std::erase_if(d->commands, [&](const Record& c) { return int_or(c, "id", -2) == id; });
      acks.push_back(body);
      return ok();
    }
    if (file == "api_queue.php") {
      Record entry = body;
      entry["device_id"] = d->id;
      Record reply = Record::object();
      // One counter serves the devices together. The number goes into both the log entry and the
      // reply; other actions leave it alone.
      if (text_or(body, "action", "") == "start") reply["queue_number"] = entry["queue_number"] = ++queue_number;
      queue_log.push_back(entry);
      return ok(reply);
    }
    if (file == "api_print_log.php") {
      if (body.contains("log_id")) {
        const long long id = int_of(body, "log_id", -1);
        for (auto& l : print_logs)
          if (int_or(l, "log_id", -2) == id) {
            l["status"] = body.value("status", Record());
            l["message"] = body.value("message", Record());
          }
        // Whatever status is reported, the print leaves the pending list and is no longer sent
        // with heartbeats.
        std::erase_if(d->pending_prints, [&](const Record& p) { return int_or(p, "id", -2) == id; });
        return ok();
      }
      Record entry = body;
      entry["log_id"] = next_log++;
      entry["device_id"] = d->id;
      print_logs.push_back(entry);
      return ok({{"log_id", entry["log_id"]}});
    }
    if (file == "api_payment.php") return payment(*d, body);
    if (file == "api_upload.php") {
      if (!req.has_file("photo")) return fail(400, "no_photo", "Berkas foto tidak ada.");
      const auto photo = req.get_file_value("photo");
      std::string session = req.has_file("session_code") ? req.get_file_value("session_code").content : "";
      // Without a session code the name comes from the number of stored files, such as upload1.jpg
      // for the first. A second upload of the same session replaces the first.
      std::string name = (session.empty() ? "upload" + std::to_string(uploads.size() + 1) : session) + ".jpg";
      // Slashes are dropped so that the name stays one path segment in the download link.
      name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }), name.end());
      uploads[name] = photo.content;
      return ok({{"download_url", base_url() + "download/" + name}});
    }
    return fail(404, "not_found", "Endpoint tidak dikenal.");
  }

  // ---- control -----------------------------------------------------------

  Record control(const std::string& action, const Record& body) {
    std::lock_guard lock(m);
    auto device = [&](long long id) -> Device* {
      // Id 0 picks the device paired last: ids grow and the map is sorted, so that is its last
      // entry. With no devices, -1 finds nothing.
      auto it = devices.find(id ? id : (devices.empty() ? -1 : devices.rbegin()->first));
      return it == devices.end() ? nullptr : &it->second;
    };
    if (action == "revoke") {
      if (Device* d = device(int_of(body, "device_id"))) d->revoked = true;
      else return {{"ok", false}};
    } else if (action == "command") {
      Device* d = device(int_of(body, "device_id"));
      if (!d) return {{"ok", false}};
      Record c = {{"id", next_command++}, {"command", text_or(body, "command", "sync")}};
      d->commands.push_back(c);
      return {{"ok", true}, {"command", c}};
    } else if (action == "reprint") {
      Device* d = device(int_of(body, "device_id"));
      if (!d) return {{"ok", false}};
      // The operator's "print again" of an existing log lists the same id again.
      if (const long long again = int_of(body, "log_id", 0)) {
        for (auto& l : print_logs)
          if (int_or(l, "log_id", -1) == again) {
            // The entry goes back to pending and no new log is made, so the later report updates
            // this same entry.
            l["status"] = "pending";
            Record job = {{"id", again}, {"file_name", l["file_name"]}, {"copies", l["copies"]}};
            d->pending_prints.push_back(job);
            return {{"ok", true}, {"job", job}};
          }
        return {{"ok", false}};
      }
      Record entry = {{"log_id", next_log++}, {"device_id", d->id}, {"status", "pending"}, {"file_name", body.value("file_name", Record(""))}, {"copies", int_of(body, "copies", 1)}};
      print_logs.push_back(entry);
      // The job's id is the log id. The device sends it back as log_id, and that is how handle()
      // finds both the entry and the pending job.
      Record job = {{"id", entry["log_id"]}, {"file_name", entry["file_name"]}, {"copies", entry["copies"]}};
      d->pending_prints.push_back(job);
      return {{"ok", true}, {"job", job}};
    } else if (action == "pay") {
      auto it = payments.find(int_of(body, "payment_id", -1));
      if (it == payments.end()) return {{"ok", false}};
      it->second["status"] = "paid";
    } else if (action == "fault") {
      Fault f{text_or(body, "kind", "html500"), static_cast<int>(int_of(body, "count", 1)), static_cast<int>(int_of(body, "delay_ms", 6000)),
              body.value("reply", Record::object())};
      // An endpoint holds one fault; a new one replaces the old together with its remaining count.
      faults[text_or(body, "endpoint", "api_device.php")] = f;
    } else if (action == "clear_faults") {
      faults.clear();
    } else if (action == "settings") {
      Device* d = device(int_of(body, "device_id"));
      if (!d) return {{"ok", false}};
      // Merges field by field, so settings that are not named stay. Content, by contrast, is
      // replaced as a whole.
      for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "device_id") d->settings[it.key()] = it.value();
    } else if (action == "content") {
      content = body;
    } else if (action == "voucher") {
      vouchers[text_or(body, "code", "")] = body;
    } else {
      return {{"ok", false}, {"error", "unknown action"}};
    }
    return {{"ok", true}};
  }

  Record state() const {
    // The whole snapshot is copied under one lock, so its parts belong to the same moment. Devices
    // are listed without their tokens and uploads by size alone.
    std::lock_guard lock(m);
    Record devs = Record::array();
    for (const auto& [id, d] : devices)
      devs.push_back({{"device_id", id}, {"name", d.name}, {"revoked", d.revoked}, {"heartbeats", d.heartbeats},
                      {"last_telemetry", d.last_telemetry}, {"settings", d.settings},
                      {"pending_commands", d.commands.size()}, {"pending_prints", d.pending_prints.size()}});
    Record pays = Record::array();
    for (const auto& [id, p] : payments) pays.push_back(p);
    Record ups = Record::array();
    for (const auto& [name, bytes] : uploads) ups.push_back({{"file", name}, {"bytes", bytes.size()}});
    Record downloads = Record::object();
    for (const auto& [name, n] : template_downloads) downloads[name] = n;
    Record armed = Record::object();   // faults not yet used up: a request took one when its count fell
    for (const auto& [file, f] : faults) armed[file] = {{"kind", f.kind}, {"count", f.count}};
    return {{"pairing_code", code}, {"template_downloads", downloads}, {"devices", devs},        {"payments", pays},   {"queue", queue_log},
            {"print_logs", print_logs}, {"acks", acks},        {"uploads", ups},     {"layout_updates", layout_updates},
            {"faults", armed}};
  }

  // A fault set for this endpoint, consumed once per request.
  std::optional<Fault> take_fault(const std::string& file) {
    std::lock_guard lock(m);
    auto it = faults.find(file);
    // "*" breaks every endpoint that has no fault of its own (a slow server).
    if (it == faults.end() && !file.starts_with("templates/")) it = faults.find("*");
    if (it == faults.end()) return std::nullopt;
    // Copied before the erase, which destroys the original. A count of 2 breaks two requests; a
    // count of 0 still breaks one.
    Fault f = it->second;
    if (--it->second.count <= 0) faults.erase(it);
    return f;
  }

  void routes() {
    const std::string base = options.base_path;
    server.Post(base + "perangkat/([a-z_]+\\.php)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string file = req.matches[1];
      const auto f = take_fault(file);
      if (f) {
        // The wait is outside the mutex, so other requests are answered meanwhile, and afterwards
        // this one is handled as usual. The kinds html500, nonjson200, unauthorized and drop
        // return before handle() and leave the state as it was.
        if (f->kind == "delay") std::this_thread::sleep_for(std::chrono::milliseconds(f->delay_ms));
        else if (f->kind == "html500") return res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html"), void(res.status = 500);
        else if (f->kind == "nonjson200") return res.set_content("OK but not JSON", "text/plain"), void(res.status = 200);
        else if (f->kind == "unauthorized") return res.set_content(R"({"status":"error"})", "application/json"), void(res.status = 401);
        else if (f->kind == "close") {
          handle(file, req);   // the server acted; the answer never leaves
          close_without_reply(req, bound_port);
          return;
        } else if (f->kind == "drop") {
          // Promises 1000 bytes and then gives up, so the client sees a body that ends early.
          res.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
          return;
        }
      }
      Reply r = handle(file, req);
      if (f && f->kind == "reply" && f->reply.is_object())
        for (auto it = f->reply.begin(); it != f->reply.end(); ++it) {
          if (it.value().is_null()) r.body.erase(it.key());
          else r.body[it.key()] = it.value();
        }
      res.status = r.status;
      res.set_content(r.body.dump(), "application/json");
    });
    server.Get(base + "templates/([A-Za-z0-9_.]+)", [this](const httplib::Request& req, httplib::Response& res) {
      // Faults named "templates/{file}" slow down or break one picture.
      if (auto f = take_fault("templates/" + std::string(req.matches[1]))) {
        if (f->kind == "delay") std::this_thread::sleep_for(std::chrono::milliseconds(f->delay_ms));
        else return void(res.status = 500);
      }
      // The templates are filled in before the server starts and do not change after, so they are
      // read without the lock; the counter needs it. A name that does not exist is counted too.
      auto it = templates.find(req.matches[1]);
      {
        std::lock_guard lock(m);
        ++template_downloads[req.matches[1]];
      }
      if (it == templates.end()) return void(res.status = 404);
      res.set_content(it->second, it->first.ends_with(".png") ? "image/png" : "image/jpeg");
    });
    server.Get(base + "download/([A-Za-z0-9_.-]+)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m);
      auto it = uploads.find(req.matches[1]);
      if (it == uploads.end()) return void(res.status = 404);
      res.set_content(it->second, "image/jpeg");
    });
    server.Get(base + "sim/state", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(state().dump(2), "application/json");
    });
    server.Post(base + "sim/([a-z_]+)", [this](const httplib::Request& req, httplib::Response& res) {
      // An empty body counts as an empty object. An unknown action comes back as ok false with
      // HTTP 200; 400 is for text that is not JSON.
      Record body = Record::object();
      try {
        if (!req.body.empty()) body = Record::parse(req.body);
      } catch (const std::exception&) {
        res.status = 400;
        return;
      }
      res.set_content(control(req.matches[1], body).dump(), "application/json");
    });
    auto page = [this](const httplib::Request&, httplib::Response& res) {
      std::string c, rows;
      {
        // The lock is held just to copy what the page needs; the page is put together after its
        // release.
        std::lock_guard lock(m);
        c = code;
        for (const auto& [id, d] : devices) rows += device_row(id, d);
      }
      res.set_content("<!doctype html><html><head><meta charset=utf-8><meta http-equiv=refresh content=3><title>Tavelune admin simulator</title></head>"
                      "<body style='font-family:sans-serif;text-align:center;margin-top:10%'><p>Kode pairing</p><h1 style='font-size:72px;letter-spacing:12px'>" +
                          c + "</h1><p>Server: " + base_url() + "</p>" +
                          (rows.empty() ? std::string()
                                        : "<table style='margin:auto;border-collapse:collapse' border=1 cellpadding=6><tr><th>#</th>"
                                          "<th>Perangkat</th><th>Layar</th><th>Printer</th><th>Status printer</th><th>Antrean</th>"
                                          "<th>Alasan</th><th>Tinta/pita</th><th>Kamera</th></tr>" + rows + "</table>") +
                          "<p><a href='sim/state'>state</a></p></body></html>",
                      "text/html; charset=utf-8");
    };
    server.Get(base, page);
    server.Get(base + "sim/", page);
  }
};

AdminSim::AdminSim(SimOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // An empty pairing_code option asks for a random code. A given code lasts until the first
  // pairing, which replaces it with a random one.
  impl_->code = impl_->options.pairing_code;
  if (impl_->code.empty()) impl_->new_code();
  impl_->templates = make_templates();
  impl_->vouchers["HEMAT10"] = {{"code", "HEMAT10"}, {"label", "Hemat Rp 10.000"}, {"potongan", 10000}, {"kuota", 5}};
  impl_->vouchers["GRATIS"] = {{"code", "GRATIS"}, {"label", "Gratis 100%"}, {"persen", 100}, {"kuota", 1}};
  // Routes are registered once here, since the same server object is started again after a stop.
  impl_->routes();
}

// Destroying a thread that is still joinable ends the program, so the server is stopped first.
AdminSim::~AdminSim() { stop(); }

bool AdminSim::start() {
  auto& s = impl_->server;
  // Started again after a stop: the same port, the same state (a server that
  // was down for a while).
  const bool again = impl_->bound_port > 0;
  s.set_read_timeout(10, 0);
  s.set_keep_alive_max_count(1000);
  s.set_keep_alive_timeout(impl_->options.keep_alive_seconds);
  if (again) {
    if (!s.bind_to_port(impl_->options.host, impl_->bound_port)) return false;
  } else {
    impl_->bound_port = impl_->options.port == 0 ? s.bind_to_any_port(impl_->options.host)
                                                  : (s.bind_to_port(impl_->options.host, impl_->options.port) ? impl_->options.port : -1);
    // A failed bind leaves no positive port behind, so a later start() counts as a first one.
    if (impl_->bound_port <= 0) return false;
    std::lock_guard lock(impl_->m);
    // Built after the bind because its links carry the port. A restart skips this, so content set
    // through control() is kept.
    impl_->content = impl_->default_content();
  }
  // Assigning over a joinable thread ends the program, so a running server has to be stopped
  // before another start().
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // A stop() that comes before the accept loop runs would be lost and leave
  // the loop running forever; return only once it runs.
  for (int i = 0; i < 2000 && !s.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void AdminSim::stop() {
  // Lets stop() be called before start(), twice in a row, or again by the destructor.
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  // Comes before the join, which waits for the workers; idle connections would hold it up.
  close_served_connections(impl_->bound_port);
  impl_->thread.join();
}

int AdminSim::port() const { return impl_->bound_port; }
std::string AdminSim::base_url() const { return impl_->base_url(); }

std::string AdminSim::pairing_code() const {
  std::lock_guard lock(impl_->m);
  return impl_->code;
}

Record AdminSim::control(const std::string& action, const Record& body) { return impl_->control(action, body); }
Record AdminSim::state() const { return impl_->state(); }

}  // namespace tavelune::sim
