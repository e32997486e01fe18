/*
 * Pins the numbers the layout functions return: the windows for a key and photo count, the shot
 * count after an override, and slots filled up to five fields. The window cases run through one
 * tolerant comparison, while shot counts and tilts are compared exactly. Unknown and empty keys
 * are checked to behave as "kolase".
 */
#include <gtest/gtest.h>

#include "core_logic/image_processor/layouts.hpp"

namespace tavelune::imaging {
namespace {

void expect_slots(const std::vector<Slot>& got, const std::vector<Slot>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 5e-6) << what << " slot " << i << " field " << k;
}

TEST(Layouts, WindowsForEachLayoutAndCount) {
  struct Case {
    const char* key;
    int n;
    std::vector<Slot> want;
  };
  // Three columns share the 0.88 width with two gaps of 0.03: (0.88 - 0.06) / 3 = 0.273333. Two
  // rows share the height from 0.52 to 0.915 with one gap: (0.395 - 0.03) / 2 = 0.1825.
  const double s5 = 0.273333, s5h = 0.1825;
  const Case cases[] = {
      {"kolase", 3, {{0.06, 0.04, 0.88, 0.27}, {0.06, 0.345, 0.88, 0.27}, {0.06, 0.65, 0.88, 0.27}}},
      {"kolase", 4,
       {{0.06, 0.04, 0.88, 0.20125}, {0.06, 0.26625, 0.88, 0.20125}, {0.06, 0.4925, 0.88, 0.20125},
        {0.06, 0.71875, 0.88, 0.20125}}},
      {"receipt", 1, {{0.07, 0.03, 0.86, 0.905}}},
      {"flipbook", 2, {{0.05, 0.04, 0.43, 0.88}, {0.52, 0.04, 0.43, 0.88}}},
      {"flipbook", 3, {{0.05, 0.04, 0.43, 0.425}, {0.52, 0.04, 0.43, 0.425}, {0.285, 0.495, 0.43, 0.425}}},
      {"newspaper", 2, {{0.06, 0.1, 0.88, 0.5}, {0.06, 0.62, 0.88, 0.295}}},
      {"newspaper", 5,
       {{0.06, 0.1, 0.88, 0.4}, {0.06, 0.52, s5, s5h}, {0.363333, 0.52, s5, s5h}, {0.666667, 0.52, s5, s5h},
        {0.363333, 0.7325, s5, s5h}}},
      {"nope", 2, {{0.06, 0.04, 0.88, 0.4275}, {0.06, 0.4925, 0.88, 0.4275}}},
      {"", 2, {{0.06, 0.04, 0.88, 0.4275}, {0.06, 0.4925, 0.88, 0.4275}}},
      {"flipbook", 1, {{0.05, 0.04, 0.9, 0.88}}},
      {"newspaper", 1, {{0.06, 0.06, 0.88, 0.86}}},
  };
  for (const auto& tc : cases) expect_slots(slots_for(tc.key, tc.n), tc.want, std::string(tc.key) + "/" + std::to_string(tc.n));

  // Seven small windows need three rows, each (0.395 - 0.06) / 3 = 0.111667 high. The last one is
  // alone in its row, so it sits centred at x = 0.363333.
  auto eight = slots_for("newspaper", 8);
  ASSERT_EQ(eight.size(), 8u);
  expect_slots({eight[0]}, {{0.06, 0.1, 0.88, 0.4}}, "newspaper/8 large");
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(eight[i][3], 0.111667, 5e-6);
  EXPECT_NEAR(eight[7][0], 0.363333, 5e-6);
  EXPECT_NEAR(eight[7][1], 0.803333, 5e-6);

  EXPECT_EQ(slots_for("kolase", 0).size(), 1u);
  EXPECT_EQ(slots_for("kolase", 12).size(), 8u);
  // The table rows come back as a copy the caller may change.
  auto copy = slots_for("kolase", 3);
  copy[0][0] = 0.5;
  EXPECT_EQ(layout_for("kolase").slots[0][0], 0.06);
}

TEST(Layouts, ShotsWithTheAdministratorsOverride) {
  struct Case {
    const char* key;
    Record override_count;
    int want;
  };
  // Zero, false, empty text and "5.5" fall back to the layout's own count; 2.9 is cut to 2, and
  // other numbers are clamped to 1..8. The last case, 2^64 - 1, does not fit a signed 64-bit
  // integer and must still clamp to 8.
  const Case cases[] = {
      {"receipt", Record(), 4}, {"receipt", 0, 4},     {"receipt", 6, 6},     {"kolase", 12, 8},
      {"kolase", -3, 1},        {"kolase", 2.9, 2},    {"mystery", Record(), 3}, {"kolase", "5", 5},
      {"kolase", "5.5", 3},     {"kolase", "", 3},     {"kolase", false, 3},  {"flipbook", 0.0, 4},
      {"kolase", Record::parse("18446744073709551615"), 8},
  };
  for (const auto& tc : cases) EXPECT_EQ(shots_for(tc.key, tc.override_count), tc.want) << tc.key << " " << tc.override_count.dump();
}

TEST(Layouts, LimaAddsTheTilt) {
  auto five = _lima(std::vector<SlotN>{{0.1, 0.1, 0.3, 0.3}, {0.2, 0.2, 0.4, 0.4, 10.0}, {0.1, 0.2, 0.3, 0.4, 5.0, 9.0}});
  EXPECT_EQ(five[0], (SlotN{0.1, 0.1, 0.3, 0.3, 0.0}));
  EXPECT_EQ(five[1], (SlotN{0.2, 0.2, 0.4, 0.4, 10.0}));
  EXPECT_EQ(five[2].size(), 6u);
  EXPECT_EQ(layout_for("receipt").size, (std::pair<int, int>{675, 2400}));
  EXPECT_EQ(layout_for("zzz").key, "kolase");
}

}  // namespace
}  // namespace tavelune::imaging
