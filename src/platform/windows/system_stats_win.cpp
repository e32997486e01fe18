/*
 * Reads processor times, memory load and the Windows release from the system. Each call is
 * independent and returns a fresh snapshot; the CPU figures are running totals, so a load
 * percentage takes the difference between two readings.
 */
#include <windows.h>

#include "os/system_stats.hpp"

namespace tavelune::os {
namespace {
// Joins the two 32-bit halves; the cast comes before the shift so the high half is not lost. High
// 1 and low 5 give 4294967301.
std::uint64_t ticks(const FILETIME& f) { return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }
}  // namespace

std::optional<CpuTimes> read_cpu_times() {
  FILETIME idle{}, kernel{}, user{};
  if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
  // Kernel time already contains the idle time.
  return CpuTimes{ticks(idle), ticks(kernel) + ticks(user)};
}

std::optional<double> memory_used_percent() {
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is filled in first.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return static_cast<double>(status.dwMemoryLoad);
}

std::string system_name_and_release() {
  // GetVersionEx lies to programs without a manifest; the kernel's own call does not.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))) : nullptr;
  if (!fn || fn(&v) != 0) return "Windows";
  std::string release;
  // Windows 11 still reports major version 10, so the build number decides: 19045 gives "10",
  // 22631 gives "11".
  if (v.dwMajorVersion == 10) release = v.dwBuildNumber >= 22000 ? "11" : "10";
  else if (v.dwMajorVersion == 6 && v.dwMinorVersion == 3) release = "8.1";
  else if (v.dwMajorVersion == 6 && v.dwMinorVersion == 2) release = "8";
  else if (v.dwMajorVersion == 6 && v.dwMinorVersion == 1) release = "7";
  else release = std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion);
  return "Windows " + release;
}

}  // namespace tavelune::os
