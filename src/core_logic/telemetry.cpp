/*
 * Turns raw machine readings into the telemetry fields of a heartbeat. The readers are injected
 * functions, so the default constructor wires in the system's own while the other accepts
 * substitutes. Each measurement is optional: a missing reader or a failed reading yields nothing,
 * and snapshot then leaves that key out of the record. CPU load is the one stateful value, as it
 * compares the counters with those kept from the previous call.
 */
#include "core_logic/telemetry.hpp"

#include <algorithm>
#include <cmath>

#include "os/system_stats.hpp"

namespace tavelune {

double round1(double v) { return std::round(v * 10.0) / 10.0; }

Telemetry::Telemetry()
    : Telemetry(
          []() -> std::optional<CpuSample> {
            // The counters are cumulative, so one sample says nothing about load until it is
            // compared with another.
            auto t = os::read_cpu_times();
            if (!t) return std::nullopt;
            return CpuSample{t->idle, t->total};
          },
          [] { return os::memory_used_percent(); },
          [](const std::filesystem::path& p) -> std::optional<std::uintmax_t> {
            std::error_code ec;
            auto s = std::filesystem::space(p, ec);
            if (ec) return std::nullopt;
            return s.available;
          }) {}

Telemetry::Telemetry(CpuReader cpu, std::function<std::optional<double>()> ram, FreeBytesReader free_bytes)
    : cpu_(std::move(cpu)), ram_(std::move(ram)), free_bytes_(std::move(free_bytes)) {}

std::optional<double> Telemetry::cpu_percent() {
  auto now = cpu_ ? cpu_() : std::nullopt;
  if (!now) return std::nullopt;
  auto before = previous_;
  // Stored before the checks below, so a counter that went backwards still becomes the next
  // baseline. A failed read returns earlier and keeps the old one.
  previous_ = now;
  if (!before) return std::nullopt;
  // Also guards the division below against a zero interval.
  if (now->total <= before->total) return std::nullopt;
  const double total = static_cast<double>(now->total - before->total);
  const double idle = static_cast<double>(now->idle >= before->idle ? now->idle - before->idle : 0);
  // Idle 100 to 150 and total 1000 to 1200 give 1 - 50/200, so 75.0.
  return round1(std::clamp((1.0 - idle / total) * 100.0, 0.0, 100.0));
}

std::optional<double> Telemetry::ram_percent() {
  auto v = ram_ ? ram_() : std::nullopt;
  if (!v) return std::nullopt;
  return round1(*v);
}

std::optional<double> Telemetry::disk_free_gb(const std::filesystem::path& folder) {
  auto v = free_bytes_ ? free_bytes_(folder) : std::nullopt;
  if (!v) return std::nullopt;
  // The divisor is 2^30, so the unit is binary gigabytes.
  return round1(static_cast<double>(*v) / 1073741824.0);
}

Record Telemetry::snapshot(const Context& c, const std::filesystem::path& app_folder) {
  Record r = Record::object();
  // Calling this moves the CPU baseline, so each snapshot covers the time since the last
  // cpu_percent call.
  if (auto v = cpu_percent()) r["cpu"] = *v;
  if (auto v = ram_percent()) r["ram"] = *v;
  if (auto v = disk_free_gb(app_folder)) r["disk_free_gb"] = *v;
  if (c.screen) r["screen"] = *c.screen;
  if (c.app_version && !c.app_version->empty()) r["app_version"] = *c.app_version;
  if (c.latency_ms) r["latency_ms"] = *c.latency_ms;
  if (c.session_code) r["session_code"] = *c.session_code;
  if (c.hostname) r["hostname"] = *c.hostname;
  return r;
}

std::string os_info() { return os::system_name_and_release(); }

}  // namespace tavelune
