/*
 * Feeds made-up sample series to the soak verdict and checks only whether each passes. Each row
 * lists memory, threads and files; they are numbered as sessions 0, 10, 20 and so on, and a
 * warm-up of 20 drops the first two.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "end_to_end/process_sample.hpp"

namespace tavelune::e2e {
namespace {

// The heap field is left out of the braces and keeps its default of -1; the verdict does not use
// it.
std::vector<ProcessSample> series(std::vector<std::tuple<long long, int, int>> values, int every = 10) {
  std::vector<ProcessSample> out;
  int n = 0;
  for (auto [rss, threads, files] : values) out.push_back({n, rss, threads, files}), n += every;
  return out;
}

TEST(SoakVerdict, JudgesGrowthAfterWarmUpOnly) {
  struct Case {
    const char* name;
    std::vector<std::tuple<long long, int, int>> samples;   // from session 0, every 10
    bool passes;
  };
  // In the flat case the window means are 100333 and 103666 kB, about 3.3 % growth. The 5 % case
  // lands exactly on the limit and fails. The busy worker gives a warm maximum of 14 threads
  // against an end minimum of 12, while the kept descriptors give 38 against 39.
  const Case cases[] = {
      // Memory climbs while caches fill during warm-up, then stays.
      {"flat after warm-up", {{50000, 9, 30}, {90000, 12, 35}, {100000, 12, 35}, {100000, 12, 35}, {101000, 12, 35},
                              {102000, 12, 35}, {103000, 12, 35}, {104000, 12, 35}, {104000, 12, 35}}, true},
      {"memory grows by 5 %", {{50000, 9, 30}, {90000, 12, 35}, {100000, 12, 35}, {100000, 12, 35}, {100000, 12, 35},
                               {102000, 12, 35}, {103000, 12, 35}, {105000, 12, 35}, {105000, 12, 35}, {105000, 12, 35}}, false},
      {"a worker busy at one sample", {{50000, 9, 30}, {100000, 12, 35}, {100000, 12, 35}, {100000, 12, 35}, {100000, 14, 36},
                                       {100000, 12, 35}, {100000, 13, 35}, {100000, 12, 35}, {100000, 12, 35}}, true},
      {"one thread more at every end sample", {{50000, 9, 30}, {100000, 12, 35}, {100000, 12, 35}, {100000, 12, 35},
                                               {100000, 12, 35}, {100000, 13, 35}, {100000, 13, 35}, {100000, 13, 35}}, false},
      {"a descriptor kept per session", {{50000, 9, 30}, {100000, 12, 35}, {100000, 12, 36}, {100000, 12, 37},
                                         {100000, 12, 38}, {100000, 12, 39}, {100000, 12, 40}, {100000, 12, 41}}, false},
      {"too few samples to tell", {{50000, 9, 30}, {100000, 12, 35}, {100000, 12, 35}}, false},
  };
  for (const auto& c : cases) {
    const SoakVerdict v = judge(series(c.samples), 20);
    EXPECT_EQ(v.passed, c.passes) << c.name << ": " << (v.reasons.empty() ? "" : v.reasons.front());
  }
}

}  // namespace
}  // namespace tavelune::e2e
