#pragma once
#include <memory>
#include <string>

#include "core_logic/record.hpp"

namespace tavelune::sim {

struct SimOptions {
  std::string host = "127.0.0.1";
  int port = 8787;                       // 0: any free port
  std::string base_path = "/ORVANTIS/web_admin/";
  int paid_after_polls = 3;              // QRIS status turns "paid" on this poll
  std::string pairing_code;              // empty: a random six-digit code
  int keep_alive_seconds = 5;            // idle keep-alive connections; stop() waits this long at most
};

// A stand-in for the admin web application on loopback: it speaks every
// endpoint the kiosk uses, keeps state (devices, payments, queue, print logs,
// uploads, commands), serves frame templates it draws itself, and can be
// steered and broken on purpose through its control paths under "sim/".
class AdminSim {
 public:
  explicit AdminSim(SimOptions options = {});
  ~AdminSim();
  AdminSim(const AdminSim&) = delete;
  AdminSim& operator=(const AdminSim&) = delete;

  // Binds and serves on a background thread; false when the port is taken.
  bool start();
  void stop();
  int port() const;
  // "http://127.0.0.1:PORT/ORVANTIS/web_admin/"
  std::string base_url() const;

  // The code the next pairing must use (a new one is issued after each use).
  std::string pairing_code() const;

  // Control, also reachable over HTTP under base_url() + "sim/".
  Record control(const std::string& action, const Record& body);
  Record state() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavelune::sim
