#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core_logic/printer/printer_backend.hpp"

namespace tavelune::test {

// A printer that keeps the names of the documents it was given, can fail, and
// can hold every job until the test lets it go. Its jobs complete at once
// unless `end_state` says how they end instead; `refuse_from` refuses every
// job from that sheet on (counted from 1; 0: none).
struct FakePrinter : printer::PrinterBackend {
  std::atomic<bool> fail{false};
  std::string fail_message = "paper jam";
  std::atomic<bool> hold{false};
  std::atomic<int> started{0};
  std::atomic<int> refuse_from{0};
  std::atomic<printer::JobState> end_state{printer::JobState::completed};
  std::string end_reasons = "media-empty-error";
  std::atomic<bool> stopped{false};   // the queue is paused
  std::atomic<bool> stops_on_print{false};   // the next job stops the queue (out of paper)
  std::atomic<bool> silent{false};   // questions about jobs and the queue get no answer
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
  int print_page(const std::string&, const printer::DeviceSetup&, const printer::RgbView&, const printer::PixelRect&, const std::string& name,
                 const std::optional<std::string>&) override {
    const int n = ++started;
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fail) throw std::runtime_error(fail_message);
    if (refuse_from > 0 && n >= refuse_from) throw std::runtime_error("client-error-not-possible");
    std::lock_guard lock(mutex);
    printed.push_back(name);
    const int id = static_cast<int>(printed.size());
    jobs[id] = end_state.load();
    if (stops_on_print) stopped = true;
    return id;
  }
  printer::JobStatus job_status(int id) override {
    no_answer_when_silent();
    std::lock_guard lock(mutex);
    auto it = jobs.find(id);
    if (it == jobs.end()) return {};
    return {it->second, it->second == printer::JobState::completed ? "" : end_reasons, "", stopped && !printer::is_final(it->second)};
  }
  bool cancel_job(int id) override {
    std::lock_guard lock(mutex);
    if (auto it = jobs.find(id); it != jobs.end() && !printer::is_final(it->second)) it->second = printer::JobState::canceled;
    return true;
  }
  int find_job(const std::string&, const std::string& name) override {
    no_answer_when_silent();
    std::lock_guard lock(mutex);
    for (std::size_t i = printed.size(); i > 0; --i)
      if (printed[i - 1] == name) return static_cast<int>(i);
    return 0;
  }
  printer::PrinterStatus printer_status(const std::string&) override {
    no_answer_when_silent();
    return {true, stopped.load(), true, stopped ? end_reasons : "", ""};
  }
  // The files the documents were named after, without the sheet's mark
  // (" #batch.sheet") that makes each job name unique.
  std::vector<std::string> files() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& n : printed) out.push_back(n.substr(0, n.find(" #")));
    return out;
  }
  std::size_t printed_count() {
    std::lock_guard lock(mutex);
    return printed.size();
  }
  // Sheets that came out: jobs that completed.
  std::size_t completed_count() {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& [id, state] : jobs) n += state == printer::JobState::completed;
    return n;
  }
  void no_answer_when_silent() const {
    if (silent) throw std::runtime_error("Printer tidak menjawab");
  }
  std::mutex mutex;
  std::vector<std::string> printed;
  std::map<int, printer::JobState> jobs;
};

}  // namespace tavelune::test
