#include <gtest/gtest.h>

#include "core_logic/display_scale.hpp"

namespace tavelune {
namespace {

TEST(DisplayScale, AutoKeepsTheDesignCanvasOnScreen) {
  struct Case {
    int w, h;
    double scale;
  };
  const Case cases[] = {
      {1280, 800, 1},   {1280, 720, 1},  {1366, 768, 1},  {1024, 600, 1},   {800, 600, 1},
      {1600, 900, 1.25}, {1920, 1080, 1.5}, {1920, 1200, 1.5}, {2240, 1260, 1.75}, {2560, 1440, 2},
      {2560, 1600, 2},  {3200, 1800, 2.5}, {3840, 2160, 3},  {7680, 4320, 3},
      // A portrait screen keeps the same room turned: 720 wide, 1280 tall.
      {1080, 1920, 1.5}, {800, 1280, 1},  {2160, 3840, 3},
      // One side short is enough to stay smaller: 1920 × 1000 is not 1.5 × 720 tall.
      {1920, 1000, 1.25}, {2560, 1000, 1.25},
  };
  for (const auto& c : cases) EXPECT_EQ(auto_display_scale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(DisplayScale, ConfiguredScaleWinsWhenSensible) {
  struct Case {
    Record config;
    double scale;
  };
  const Case cases[] = {
      {Record::object(), 3},
      {{{"display_scale", "auto"}}, 3},
      {{{"display_scale", 2}}, 2},
      {{{"display_scale", 1.25}}, 1.25},
      {{{"display_scale", "1.75"}}, 1.75},
      {{{"display_scale", 0.5}}, 0.5},
      {{{"display_scale", 4}}, 4},
      // Out of range, unreadable or of another type: the kiosk chooses itself.
      {{{"display_scale", 0}}, 3},
      {{{"display_scale", -2}}, 3},
      {{{"display_scale", 9}}, 3},
      {{{"display_scale", "1,5"}}, 3},
      {{{"display_scale", "besar"}}, 3},
      {{{"display_scale", nullptr}}, 3},
      {{{"display_scale", true}}, 3},
      {{{"display_scale", Record::array()}}, 3},
  };
  // On a screen large enough for every scale of the range (7680 × 4320, where
  // auto gives 3), so that none is too large for it.
  for (const auto& c : cases) {
    const DisplayScaleChoice choice = choose_display_scale(c.config, 7680, 4320);
    EXPECT_EQ(choice.scale, c.scale) << c.config.dump();
    EXPECT_FALSE(choice.refused) << c.config.dump();
  }
}

// A configured scale that leaves the logical screen smaller than the smallest
// display the screens are laid out for (800 × 600) gives way to the largest
// step that does not, and says which scale it refused.
TEST(DisplayScale, ConfiguredScaleTooLargeForTheScreenIsClamped) {
  struct Case {
    double asked;
    int w, h;
    double scale;
    bool refused;
  };
  const Case cases[] = {
      {3, 1920, 1080, 1.75, true},    // 640 × 360; 1.75 leaves 1097 × 617
      {2, 1920, 1080, 1.75, true},    // 960 × 540: one side short is enough
      {1.8, 1920, 1080, 1.8, false},  // 1066 × 600 just holds
      {1.9, 1920, 1080, 1.75, true},
      {3, 2560, 1440, 2, true},       // 2.5 leaves 1024 × 576
      {4, 3840, 2160, 3, true},       // 960 × 540
      {2.5, 3840, 2160, 2.5, false},
      {3, 1080, 1920, 1.75, true},    // standing: 617 × 1097
      {2, 1280, 800, 1.25, true},     // 1024 × 640
      {1.25, 1024, 600, 1, true},     // the display itself is the floor
      {1.5, 640, 480, 1, true},       // smaller than the floor: never below 1
      {1, 640, 480, 1, false},
      {0.5, 1024, 600, 0.5, false},   // smaller scales only make room
  };
  for (const auto& c : cases) {
    const DisplayScaleChoice choice = choose_display_scale(Record{{"display_scale", c.asked}}, c.w, c.h);
    EXPECT_EQ(choice.scale, c.scale) << c.asked << " on " << c.w << "x" << c.h;
    EXPECT_EQ(choice.refused.has_value(), c.refused) << c.asked << " on " << c.w << "x" << c.h;
    if (choice.refused) EXPECT_EQ(*choice.refused, c.asked);
  }
}

TEST(DisplayScale, TextForTheOperator) {
  EXPECT_EQ(display_scale_text(1), "1×");
  EXPECT_EQ(display_scale_text(1.5), "1.5×");
  EXPECT_EQ(display_scale_text(1.25), "1.25×");
  EXPECT_EQ(display_scale_text(1.0 / 3 * 4), "1.33×");
}

}  // namespace
}  // namespace tavelune
