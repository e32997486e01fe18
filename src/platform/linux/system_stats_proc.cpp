/*
 * Reads processor, memory and system figures afresh on each call, keeping no state; an unreadable
 * source gives nullopt, or plain "Linux" for the name.
 */
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "os/system_stats.hpp"

namespace tavelune::os {

std::optional<CpuTimes> read_cpu_times() {
  std::ifstream in("/proc/stat");
  std::string label;
  if (!(in >> label) || label != "cpu") return std::nullopt;
  // user nice system idle iowait irq softirq steal (guest time is inside user)
  std::uint64_t v[8] = {};
  for (auto& x : v)
    if (!(in >> x)) return std::nullopt;
  CpuTimes t;
  // The counters 100 0 50 800 50 0 0 0 give idle 850 and total 1000.
  t.idle = v[3] + v[4];
  for (auto x : v) t.total += x;
  return t;
}

std::optional<double> memory_used_percent() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t value = 0, total = 0, available = 0;
  bool have_total = false, have_available = false;
  std::string unit;
  while (in >> key >> value) {
    // Drops the rest of the line, as not every entry has a unit.
    std::getline(in, unit);
    if (key == "MemTotal:") total = value, have_total = true;
    if (key == "MemAvailable:") available = value, have_available = true;
  }
  if (!have_total || !have_available || total == 0) return std::nullopt;
  // The min keeps the unsigned subtraction from wrapping; total 8000 with available 2000 gives 75.
  return 100.0 * static_cast<double>(total - std::min(total, available)) / static_cast<double>(total);
}

std::string system_name_and_release() {
  struct utsname u {};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

}  // namespace tavelune::os
