#include <csignal>
#include <iostream>
#include <string>
#include <thread>

#include "admin_sim.hpp"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

void usage() {
  std::cout << "Usage: tavelune-admin-sim [--host H] [--port N] [--paid-after N] [--pairing-code CODE]\n"
               "\nServes the admin server protocol on loopback for tests and demos.\n"
               "Control: POST <base>sim/{revoke,command,reprint,pay,fault,clear_faults,settings,content,voucher}\n"
               "         GET  <base>sim/state\n";
}
}  // namespace

int main(int argc, char** argv) {
  tavelune::sim::SimOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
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
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::cout << "Tavelune admin simulator on " << sim.base_url() << "\nKode pairing: " << sim.pairing_code() << std::endl;
  std::string last = sim.pairing_code();
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (sim.pairing_code() != last) {
      last = sim.pairing_code();
      std::cout << "Kode pairing baru: " << last << std::endl;
    }
  }
  sim.stop();
  return 0;
}
