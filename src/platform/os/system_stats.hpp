#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tavelune::os {

// Cumulative processor time since boot, in the system's own units.
struct CpuTimes {
  std::uint64_t idle = 0;    // idle, including waiting for I/O
  std::uint64_t total = 0;   // all states
};
std::optional<CpuTimes> read_cpu_times();

// Share of memory in use, percent.
std::optional<double> memory_used_percent();

// "Linux 6.1.0-18-amd64": the system's name, a space, its release.
std::string system_name_and_release();

}  // namespace tavelune::os
