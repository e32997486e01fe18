#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core_logic/printer/printer_backend.hpp"

namespace tavelune::test {

// A printer that keeps the names of the documents it was given, can fail, and
// can hold every job until the test lets it go.
struct FakePrinter : printer::PrinterBackend {
  std::atomic<bool> fail{false};
  std::string fail_message = "paper jam";
  std::atomic<bool> hold{false};
  std::atomic<int> started{0};
  std::string module_name() const override { return "Fake"; }
  std::string install_command() const override { return "-"; }
  bool is_available() const override { return true; }
  std::optional<std::string> default_printer() override { return "Fake_Photo"; }
  std::vector<std::string> list_printers() override { return {"Fake_Photo"}; }
  std::vector<printer::DriverPaper> paper_sizes(const std::string&) override { return {{9, "A4", 210, 297}}; }
  std::vector<printer::MediaType> media_types(const std::string&) override { return {}; }
  printer::PaperLimits paper_limits(const std::string&) override { return {}; }
  printer::DeviceMetrics measure(const std::string&, const printer::DeviceSetup&) override {
    return {300, 1200, 1800, 1130, 1730, 35, 35};
  }
  void print_page(const std::string&, const printer::DeviceSetup&, const printer::RgbView&, const printer::PixelRect&, const std::string& name,
                  const std::optional<std::string>&) override {
    ++started;
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fail) throw std::runtime_error(fail_message);
    std::lock_guard lock(mutex);
    printed.push_back(name);
  }
  std::size_t printed_count() {
    std::lock_guard lock(mutex);
    return printed.size();
  }
  std::mutex mutex;
  std::vector<std::string> printed;
};

}  // namespace tavelune::test
