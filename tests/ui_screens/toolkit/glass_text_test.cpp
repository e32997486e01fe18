/*
 * Pins the colour mixing, letter spacing, size fitting and line wrapping of the glass text
 * helpers, mostly through a fake measure that turns the expected sizes into plain arithmetic.
 */
#include <gtest/gtest.h>

#include "ui_screens/toolkit/glass_text.hpp"

namespace tavelune::glass {
namespace {

// 10 px per character at size 20, scaling with the size.
double fake_measure(const std::string& text, const theme::FontDesc& f) { return text.size() * f.size / 2.0; }

TEST(GlassText, MixAndSpaced) {
  // Halfway between 0 and 255 is 127.5, rounded up to 128, which is hex 80.
  EXPECT_EQ(mix("#000000", "#ffffff", 0.5), "#808080");
  EXPECT_EQ(mix("#000000", "#ffffff", 2), "#ffffff");
  EXPECT_EQ(mix("#000000", "#FFFFFF", -1), "#000000");
  EXPECT_EQ(mix("#102030", "#102030", 0.3), "#102030");
  EXPECT_EQ(spaced("AB CD"), "A B   C D");
  // A word gap is three letter gaps wide: 3 spaces at 1, 6 spaces at 2.
  EXPECT_EQ(spaced("AB CD", 2), "A  B      C  D");
  EXPECT_EQ(spaced(""), "");
  EXPECT_EQ(spaced("Tap to start"), "T A P   T O   S T A R T");
}

TEST(GlassText, FittingAndWrapping) {
  const theme::FontDesc f{"Fam", 20, "bold"};
  EXPECT_EQ(muat("abc", f, 100, 9, fake_measure), f);                        // fits as it is
  EXPECT_EQ(muat("abcdefghij", f, 60, 9, fake_measure).size, 12);            // 10 chars × 12/2 = 60
  // 26 characters would fit 10 px only below size 1, so the minimum of 9 wins over the width.
  EXPECT_EQ(muat("abcdefghijklmnopqrstuvwxyz", f, 10, 9, fake_measure).size, 9);
  EXPECT_EQ(muat("abcdefghij", f, 60, 9, fake_measure).weight, "bold");
  EXPECT_EQ(muat("x", theme::FontDesc{"Fam", 6, ""}, 1, 9, fake_measure).size, 9);
  EXPECT_EQ(bungkus("", f, 50, fake_measure), std::vector<std::string>{""});
  EXPECT_EQ(bungkus("aa bb cc dd", f, 50, fake_measure), (std::vector<std::string>{"aa bb", "cc dd"}));
  // 16 characters measure 160 px, over the 50 allowed, yet the word stays whole.
  EXPECT_EQ(bungkus("  verylongwordhere  ok ", f, 50, fake_measure), (std::vector<std::string>{"verylongwordhere", "ok"}));
  EXPECT_GT(ukur("Halo", theme::F(14)), 0);
  EXPECT_GT(tinggi(theme::F(14)), 0);
}

}  // namespace
}  // namespace tavelune::glass
