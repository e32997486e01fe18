#pragma once
#include <memory>

#include "admin_sim.hpp"
#include "core_logic/api/api_client.hpp"
#include "core_logic/record.hpp"
#include "core_logic/session/session_record.hpp"

namespace tavelune::test {

// Options of a simulator for one test: any free loopback port.
inline sim::SimOptions test_sim_options() {
  sim::SimOptions o;
  o.port = 0;
  return o;
}

// A started simulator, or null when it could not bind.
inline std::unique_ptr<sim::AdminSim> start_test_sim(sim::SimOptions o = test_sim_options()) {
  auto s = std::make_unique<sim::AdminSim>(o);
  if (!s->start()) return nullptr;
  return s;
}

// The configuration of a kiosk paired with `sim` (a fresh pairing each call),
// with a device name when one is given.
inline Record paired_config(sim::AdminSim& sim, const std::string& device_name = "") {
  ApiClient pairer(sim.base_url());
  const Record reply = pairer.pair(sim.pairing_code(), "booth", "Linux", "1.1.4");
  Record config{{"server_url", sim.base_url()}, {"device_id", reply["device_id"]}, {"device_token", reply["device_token"]}};
  if (!device_name.empty()) config["device_name"] = device_name;
  return config;
}

// Pays `session` at the server as a QRIS customer would (the bill made, its
// status asked until paid) and records the payment as the payment screen
// does. The server's copies are the session's `qty`.
inline void pay_at_server(ApiClient& api, Record& session) {
  Record p = api.payment_create(session::code(session), session::choice(session), "")["payment"];
  const long long id = p["payment_id"];
  for (int i = 0; i < 10 && text_or(p, "status", "") != "paid"; ++i) p = api.payment_status(id)["payment"];
  session::record_paid(session, p);
}

}  // namespace tavelune::test
