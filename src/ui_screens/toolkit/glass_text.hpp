#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui_screens/toolkit/theme.hpp"

// Colour and text helpers of the glass toolkit that need no canvas.
namespace tavelune::glass {

inline constexpr const char* INK = "#1a1d24";
inline constexpr const char* INK_SOFT = "#3b4150";
inline constexpr const char* MUTED = "#6b7280";
inline constexpr const char* LINE = "#d9dde5";
inline constexpr const char* WHITE = "#ffffff";

// a + (b − a)·t per channel, t clamped to [0, 1], halves to even; "#rrggbb".
std::string mix(const std::string& a, const std::string& b, double t);

// Letter spacing by spaces: upper case, `gap` spaces between letters and
// 3 × `gap` between words ("Tap to start" → "T A P   T O   S T A R T").
std::string spaced(const std::string& text, int gap = 1);

// Width of a text in a font, in pixels (measured once and cached).
using Measure = std::function<double(const std::string& text, const theme::FontDesc& font)>;
double ukur(const std::string& text, const theme::FontDesc& font);
int tinggi(const theme::FontDesc& font);

// The largest size up to the font's own at which the text fits `maks_lebar`,
// never below `min_size`.
theme::FontDesc muat(const std::string& text, const theme::FontDesc& font, double maks_lebar, int min_size = 9,
                     const Measure& measure = ukur);
// Greedy word wrap; a word wider than the width stands alone; "" → one empty line.
std::vector<std::string> bungkus(const std::string& text, const theme::FontDesc& font, double maks_lebar,
                                 const Measure& measure = ukur);

}  // namespace tavelune::glass
