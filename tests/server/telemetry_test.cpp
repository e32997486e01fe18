/*
 * Checks which figures Telemetry puts in a snapshot, first with injected readers for processor,
 * memory and disk, then with the real ones. Processor load comes from the difference between two
 * successive samples, so the order and number of calls matter.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core_logic/telemetry.hpp"

namespace tavelune {
namespace {

TEST(Telemetry, LoadNeedsTwoSamplesAndAChange) {
  // From the first sample to the second the values rise by 50 and 100, which gives 50.0. The third
  // repeats the second, so there is no difference to divide by.
  std::deque<Telemetry::CpuSample> samples{{100, 1000}, {150, 1100}, {150, 1100}};
  Telemetry t([&]() -> std::optional<Telemetry::CpuSample> {
    if (samples.empty()) return std::nullopt;
    auto s = samples.front();
    samples.pop_front();
    return s;
  }, [] { return std::optional<double>(41.26); }, [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(5368709120ULL); });
  // 41.26 is rounded to 41.3, and 5368709120 bytes / 1024^3 is 5.0.
  Record first = t.snapshot({}, "/");
  EXPECT_FALSE(first.contains("cpu"));
  EXPECT_EQ(first["ram"], 41.3);
  EXPECT_EQ(first["disk_free_gb"], 5.0);
  Record second = t.snapshot({}, "/");
  EXPECT_EQ(second["cpu"], 50.0);
  EXPECT_FALSE(t.cpu_percent());   // identical totals: no value
}

TEST(Telemetry, AbsentFieldsAreLeftOut) {
  Telemetry t([] { return std::optional<Telemetry::CpuSample>(); }, [] { return std::optional<double>(); },
              [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(); });
  Telemetry::Context c;
  c.screen = "TapToStartPage";
  c.app_version = "";
  c.hostname = "booth";
  // The empty app_version is left out just like the unset latency and session code.
  EXPECT_EQ(t.snapshot(c, "/"), (Record{{"screen", "TapToStartPage"}, {"hostname", "booth"}}));
  c.latency_ms = 12;
  c.session_code = "S-1";
  c.app_version = "1.1.4";
  Record full = t.snapshot(c, "/");
  EXPECT_EQ(full["latency_ms"], 12);
  EXPECT_EQ(full["session_code"], "S-1");
  EXPECT_EQ(full["app_version"], "1.1.4");
}

TEST(Telemetry, RealReadersOnThisMachine) {
  Telemetry t;
  EXPECT_FALSE(t.cpu_percent());
  EXPECT_TRUE(t.ram_percent());
  EXPECT_TRUE(t.disk_free_gb("/"));
  Record second = t.snapshot({}, "/");
  // The load may be missing if the counters did not move between the two calls.
  if (second.contains("cpu")) {
    EXPECT_GE(second["cpu"].get<double>(), 0.0);
    EXPECT_LE(second["cpu"].get<double>(), 100.0);
  }
  EXPECT_EQ(os_info().rfind("Linux ", 0), 0u);
}

}  // namespace
}  // namespace tavelune
