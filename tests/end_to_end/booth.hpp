#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "admin_sim.hpp"
#include "core_logic/record.hpp"
#include "end_to_end/kiosk_process.hpp"

namespace tavelune::e2e {

// Timer periods that keep the customer's own waits (paying, reading the
// paid confirmation) and the photo countdown short; the kiosk's work keeps
// its real pace.
Record quick_timing();

// Everything a session needs around the kiosk program: the simulator in this
// process (QRIS paid on the first status poll), an application folder with
// a paired configuration that prints to `printer` on the CUPS server of
// CUPS_SERVER, and the synthetic camera.
class Booth {
 public:
  struct Options {
    std::filesystem::path program;
    std::string printer = "Tav_photo";
    Record timing = quick_timing();
    // Page configurations written into config.json (photo countdown, page time).
    Record screen_configs = Record::object();
  };
  explicit Booth(Options options);
  ~Booth();
  Booth(const Booth&) = delete;
  Booth& operator=(const Booth&) = delete;

  bool ok() const { return sim_ != nullptr; }
  sim::AdminSim& sim() { return *sim_; }
  Record sim_state() const { return sim_->state(); }
  const std::filesystem::path& app_dir() const { return dir_; }

  // A kiosk process on this booth's folder, started; null with `why` set when
  // it did not come up.
  std::unique_ptr<KioskProcess> launch(std::string& why, std::map<std::string, std::string> extra_env = {});
  // Waits until the simulator has answered the kiosk's first heartbeats, so
  // content (frames, bundles, filters) is in place.
  bool wait_for_content(int heartbeats = 2, int ms = 20000) const;

  // Body of a GET on the simulator ("" when it fails), and its HTTP status.
  std::string http_get(const std::string& url, int& status) const;

 private:
  Options options_;
  std::filesystem::path dir_;
  std::unique_ptr<sim::AdminSim> sim_;
};

}  // namespace tavelune::e2e
