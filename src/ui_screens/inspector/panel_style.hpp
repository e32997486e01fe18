#pragma once
#include <algorithm>

// Colours and metrics of the inspector panel; the theme's own colours come
// from the kiosk theme.
namespace tavelune::inspector {

inline constexpr const char* PANEL_BG = "#f4f4f7";
inline constexpr const char* CARD_BG = "#ffffff";
inline constexpr const char* CARD_LINE = "#e6e6ec";
inline constexpr const char* CHIP = "#f0f0f4";
inline constexpr const char* CHIP_TEXT = "#3a3a3c";
inline constexpr const char* BTN_SOFT = "#f3f3f7";
inline constexpr const char* BTN_SOFT_HOVER = "#e7e7ee";
inline constexpr const char* LABEL_BAGIAN = "#8a8a8f";
inline constexpr int PAD_X = 16;
inline constexpr int JEDA = 18;

// Menu entries that stand for no explicit choice.
inline constexpr const char* PRINTER_BAWAAN = "(printer default Windows)";
inline constexpr const char* KERTAS_BAWAAN = "(bawaan driver)";
inline constexpr const char* MEDIA_BAWAAN = "(bawaan driver)";
// The one entry of a menu whose entries are still being asked for.
inline constexpr const char* MEMUAT = "Memuat…";

// Wrapping width of explanatory texts for a panel `panel_width` wide.
constexpr int wrap_width(int panel_width) { return std::max(200, panel_width - 76); }

}  // namespace tavelune::inspector
