// The panel's pure rules: colour texts, the status line's form of a stored
// value, the wrapping width, the shape preview's tint and size.
#include <gtest/gtest.h>

#include "ui_screens/inspector/hex_colour.hpp"
#include "ui_screens/inspector/inspector_pages.hpp"
#include "ui_screens/inspector/panel_style.hpp"
#include "ui_screens/inspector/saved_message.hpp"
#include "ui_screens/inspector/shape_thumb.hpp"

namespace tavelune::inspector {
namespace {

// Blanks around the text are trimmed and the result is lower case, so "  #1a2b3c \t" comes back as
// "#1a2b3c". Three-digit or eight-digit forms are not part of the rule; a blank inside the digits
// or a second hash refuses the text.
TEST(NormalizeHex, AcceptsSixHexDigitsWithOrWithoutHashAndRefusesTheRest) {
  struct Case {
    const char* text;
    const char* want;   // nullptr: refused
  };
  const Case cases[] = {
      {"ABCDEF", "#abcdef"},   {"#C62828", "#c62828"},   {"  #1a2b3c \t", "#1a2b3c"},
      {"12345", nullptr},      {"#12345", nullptr},      {"#1234567", nullptr},
      {"#abcdeg", nullptr},    {"ggg000", nullptr},      {"", nullptr},
      {"#", nullptr},          {"##abcde", nullptr},     {"#ab cde", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = normalize_hex(c.text);
    if (c.want) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.want);
    } else {
      // On failure the message prints the value that should not have been there.
      EXPECT_FALSE(got.has_value()) << *got;
    }
  }
}

// A double with no fraction loses its point, so 2.0 reads "2", and an empty text leaves the arrow
// with nothing after it.
TEST(SavedMessage, SwitchesReadTrueOrFalseAndNumbersTheirShortestForm) {
  struct Case {
    Record value;
    const char* want;
  };
  const Case cases[] = {
      {true, "✓ Disimpan: k → True"},         {false, "✓ Disimpan: k → False"},
      {1.15, "✓ Disimpan: k → 1.15"},         {2.0, "✓ Disimpan: k → 2"},
      {45, "✓ Disimpan: k → 45"},             {-3, "✓ Disimpan: k → -3"},
      {"Canon EOS", "✓ Disimpan: k → Canon EOS"}, {"", "✓ Disimpan: k → "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(saved_message("k", c.value), c.want);
  }
}

// Above the floor the result is the panel width less 76: 380 gives 304. 276 is the edge, landing
// exactly on 200, and 250 would give 174 but is raised.
TEST(PanelStyle, WrapWidthKeepsTwoHundredAtLeast) {
  EXPECT_EQ(wrap_width(250), 200);
  EXPECT_EQ(wrap_width(276), 200);
  EXPECT_EQ(wrap_width(380), 304);
}

TEST(PanelPages, UnknownKeyIsShownAsItself) {
  EXPECT_EQ(PAGE_NAME("PrintPage"), "Cetak");
  EXPECT_EQ(PAGE_NAME("SecretPage"), "SecretPage");
}

// The tint goes about 62% of the way to white per channel: 0 becomes 158, and the 198 of #c62828
// becomes 198 + 0.62 * 57, about 233.
TEST(ShapeThumb, TintMovesTowardWhiteAndAnUnreadableAccentCountsAsGreyBlue) {
  EXPECT_EQ(thumb_tint("#000000"), (std::array<int, 3>{158, 158, 158}));
  EXPECT_EQ(thumb_tint("#c62828"), (std::array<int, 3>{233, 173, 173}));
  EXPECT_EQ(thumb_tint("red"), (std::array<int, 3>{234, 237, 243}));
}

// A wish of 3 pixels is raised to 8, and the shorter side of the star is held to 8 as well.
TEST(ShapeThumb, LargerSideIsThePreviewSizeAndNoSideBelowEight) {
  for (int px : {44, 30, 3}) {
    SCOPED_TRACE(px);
    const QPixmap thumb = shape_thumb("star", "#3182ce", px);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(std::max(thumb.width(), thumb.height()), std::max(8, px));
    EXPECT_GE(std::min(thumb.width(), thumb.height()), 8);
  }
  // A new pixmap each time from the one cached lens.
  EXPECT_EQ(shape_thumb("heart", "not a colour", 40).width(), 40);
}

}  // namespace
}  // namespace tavelune::inspector
