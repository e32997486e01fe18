/*
 * Sets up a complete booth for end-to-end runs: a simulated admin server, a temporary application
 * folder and a paired configuration. The constructor has to start the server and pair first,
 * because the address and device token go into config.json, which the launched kiosk reads from
 * that folder.
 */
#include "end_to_end/booth.hpp"

#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core_logic/api/api_client.hpp"

namespace tavelune::e2e {

Record quick_timing() {
  return {{"first_heartbeat_ms", 50}, {"payment_poll_ms", 50},     {"paid_screen_ms", 50},
          {"voucher_to_qris_ms", 50}, {"countdown_step_ms", 60},   {"capture_finish_ms", 80},
          {"auto_capture_gap_ms", 80}};
}

Booth::Booth(Options options) : options_(std::move(options)) {
  // mkdtemp replaces the X characters in place, so it needs a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tavelune-e2e-XXXXXX").string();
  dir_ = ::mkdtemp(tmpl.data());
  sim::SimOptions so;
  // Port 0 takes any free port; the real address is asked for after the start.
  so.port = 0;
  so.paid_after_polls = 1;
  so.keep_alive_seconds = 1;
  auto s = std::make_unique<sim::AdminSim>(so);
  // On failure sim_ stays null and ok() turns false, which callers must check before using the
  // simulator.
  if (!s->start()) return;
  sim_ = std::move(s);
  ApiClient pairer(sim_->base_url());
  const Record reply = pairer.pair(sim_->pairing_code(), "booth-e2e", "Linux", "1.1.4");
  Record config{{"server_url", sim_->base_url()},
                {"device_id", reply["device_id"]},
                {"device_token", reply["device_token"]},
                {"device_name", "Booth E2E"},
                {"printer_name", options_.printer}};
  if (!options_.screen_configs.empty()) config["screen_configs"] = options_.screen_configs;
  std::ofstream(dir_ / "config.json") << config.dump(2);
}

Booth::~Booth() {
  if (sim_) sim_->stop();
  // The error_code form keeps a failed removal from throwing out of the destructor. Setting
  // TAVELUNE_E2E_KEEP leaves the folder for inspection.
  std::error_code ec;
  if (!std::getenv("TAVELUNE_E2E_KEEP")) std::filesystem::remove_all(dir_, ec);
}

std::unique_ptr<KioskProcess> Booth::launch(std::string& why, std::map<std::string, std::string> extra_env) {
  KioskProcess::Launch l{options_.program, dir_, std::move(extra_env)};
  // emplace does not replace an existing key, so values in extra_env win over these defaults.
  l.env.emplace("TAVELUNE_CAMERA", "synthetic");
  l.env.emplace("TAVELUNE_TEST_TIMING", options_.timing.dump());
  auto kiosk = std::make_unique<KioskProcess>(l);
  if (!kiosk->start()) {
    why = kiosk->error();
    return nullptr;
  }
  return kiosk;
}

bool Booth::wait_for_content(int heartbeats, int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    const Record s = sim_->state();
    // The empty check must come first, since back() needs an element. Only the last device's
    // heartbeats count.
    if (!s["devices"].empty() && s["devices"].back()["heartbeats"].get<int>() >= heartbeats) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A status of 0 means a foreign address or no reply at all, while an HTTP error still returns its
// body and code.
std::string Booth::http_get(const std::string& url, int& status) const {
  status = 0;
  const std::string prefix = "http://127.0.0.1:" + std::to_string(sim_->port());
  if (url.rfind(prefix, 0) != 0) return "";
  httplib::Client client("127.0.0.1", sim_->port());
  client.set_read_timeout(10, 0);
  auto res = client.Get(url.substr(prefix.size()));
  if (!res) return "";
  status = res->status;
  return res->body;
}

}  // namespace tavelune::e2e
