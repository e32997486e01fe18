/*
 * Runs the simulator as a command-line program, or steers one that is already running. The first
 * argument picks the path: "control" sends a single HTTP request and exits, while anything else is
 * parsed as server options. The server path starts the simulator, applies the requested faults,
 * then loops until SIGINT or SIGTERM sets a flag, printing each new pairing code it notices.
 */
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "admin_sim.hpp"
#include "core_logic/api/http_client.hpp"
#include "core_logic/record.hpp"

namespace {
// The handler only sets this flag, since little else is allowed inside a signal handler; the loop
// in main does the actual shutdown.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

void usage() {
  std::cout << "Usage: tavelune-admin-sim [--host H] [--port N] [--paid-after N] [--pairing-code CODE]\n"
               "                          [--fault ENDPOINT:KIND]...\n"
               "       tavelune-admin-sim control [--url BASE] ACTION [JSON]   (steer a running simulator)\n"
               "\nServes the admin server protocol on loopback for tests and demos.\n"
               "Control: POST <base>sim/{revoke,command,reprint,pay,fault,clear_faults,settings,content,voucher}\n"
               "         GET  <base>sim/state\n";
}
}  // namespace

// Sends one control action to a running simulator and prints its answer.
int control(int argc, char** argv) {
  std::string base = "http://127.0.0.1:8787/ORVANTIS/web_admin/";
  int i = 2;
  if (i + 1 < argc && std::string(argv[i]) == "--url") {
    base = argv[i + 1];
    i += 2;
  }
  // usage() returns nothing, so the comma operator supplies the exit status: 2 for bad arguments,
  // 1 for a failed request.
  if (i >= argc) return usage(), 2;
  const std::string action = argv[i];
  const std::string body = i + 1 < argc ? argv[i + 1] : "{}";
  try {
    // Parsed only to reject malformed JSON before connecting; the original text is what gets sent.
    const auto checked = tavelune::Record::parse(body);
    (void)checked;
  } catch (const std::exception&) {
    std::cerr << "error: JSON body expected\n";
    return 2;
  }
  if (base.empty() || base.back() != '/') base += '/';
  try {
    tavelune::api::HttpClient http;
    // "state" is the one action read with GET, and a body given with it is ignored.
    auto r = action == "state" ? http.get(base + "sim/state", 5) : http.post(base + "sim/" + action, {{"Content-Type", "application/json"}}, body, 5);
    std::cout << r.body << "\n";
    return r.status < 400 ? 0 : 1;
  } catch (const tavelune::api::TransportError& e) {
    std::cerr << "error: " << e.jenis << "\n";
    return 1;
  }
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "control") return control(argc, argv);
  tavelune::sim::SimOptions o;
  std::vector<std::pair<std::string, std::string>> faults;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances the loop's own i, so the value is not read again as an option. Ends the process
    // when no value follows.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "error: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--host") o.host = next();
      else if (a == "--port") o.port = std::stoi(next());
      else if (a == "--paid-after") o.paid_after_polls = std::stoi(next());
      else if (a == "--pairing-code") o.pairing_code = next();
      else if (a == "--fault") {
        const std::string f = next();
        const auto colon = f.find(':');
        if (colon == std::string::npos) {
          std::cerr << "error: --fault wants ENDPOINT:KIND\n";
          return 2;
        }
        // Splits at the first colon, so "a:b:c" gives endpoint "a" and kind "b:c".
        faults.emplace_back(f.substr(0, colon), f.substr(colon + 1));
      }
      else if (a == "--help" || a == "-h") return usage(), 0;
      else {
        std::cerr << "error: unknown option " << a << "\n";
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "error: " << a << " needs a number\n";
      return 2;
    }
  }
  tavelune::sim::AdminSim sim(o);
  if (!sim.start()) {
    std::cerr << "error: cannot listen on " << o.host << ":" << o.port << "\n";
    return 1;
  }
  for (const auto& [endpoint, kind] : faults)
    sim.control("fault", {{"endpoint", endpoint}, {"kind", kind}, {"count", 1000000}});
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // Asks the simulator for its URL because with --port 0 the options do not hold the real port.
  // std::endl flushes, so a reader on a pipe sees the code at once.
  std::cout << "Tavelune admin simulator on " << sim.base_url() << "\nKode pairing: " << sim.pairing_code() << std::endl;
  std::string last = sim.pairing_code();
  while (!g_stop) {
    // Bounds how late a stop signal or a new code is noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (sim.pairing_code() != last) {
      last = sim.pairing_code();
      std::cout << "Kode pairing baru: " << last << std::endl;
    }
  }
  sim.stop();
  return 0;
}
