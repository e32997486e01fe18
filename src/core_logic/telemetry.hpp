#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core_logic/record.hpp"

namespace tavelune {

// Live measurements sent with every heartbeat. Load is the change since the
// previous measurement, so nothing ever waits for a sampling interval; the
// first measurement of a run reports no load.
class Telemetry {
 public:
  struct CpuSample {
    std::uint64_t idle;
    std::uint64_t total;
  };
  using CpuReader = std::function<std::optional<CpuSample>()>;
  using FreeBytesReader = std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)>;

  Telemetry();   // the system's own readers
  Telemetry(CpuReader cpu, std::function<std::optional<double>()> ram, FreeBytesReader free_bytes);

  std::optional<double> cpu_percent();
  std::optional<double> ram_percent();
  std::optional<double> disk_free_gb(const std::filesystem::path& folder);

  struct Context {
    std::optional<std::string> screen;
    std::optional<std::string> app_version;
    std::optional<long long> latency_ms;
    std::optional<std::string> session_code;
    std::optional<std::string> hostname;
  };
  // The record with every absent field left out.
  Record snapshot(const Context& context, const std::filesystem::path& app_folder);

 private:
  CpuReader cpu_;
  std::function<std::optional<double>()> ram_;
  FreeBytesReader free_bytes_;
  std::optional<CpuSample> previous_;
};

// "Linux 6.1.0": the operating system's name and release.
std::string os_info();

// One decimal, as shown to operators.
double round1(double v);

}  // namespace tavelune
