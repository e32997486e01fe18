#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_logic/record.hpp"
#include "kiosk_base/page_names.hpp"

// The per-screen configuration record and the tables the inspector offers.
namespace tavelune::pages {

bool is_page(std::string_view page);

inline constexpr int LAYOUT_VERSION = 4;
inline constexpr int DOT = 13;

struct Shape {
  const char* key;
  const char* label;
};
inline constexpr std::array<Shape, 11> SHAPES{{
    {"circle", "Bulat"},   {"star", "Bintang"},  {"clover", "Semanggi"}, {"flower", "Bunga"},
    {"mushroom", "Jamur"}, {"pill", "Tombol"},   {"cloud", "Awan"},      {"heart", "Hati"},
    {"hexagon", "Heksagon"}, {"diamond", "Berlian"}, {"rect", "Kotak"},
}};
// The label of a shape key, or the key itself.
std::string SHAPE_LABEL(std::string_view key);

inline constexpr std::array<const char*, 15> FONT_CHOICES{
    "Segoe UI", "Arial",       "Calibri", "Cambria", "Candara",         "Century Gothic", "Comic Sans MS",
    "Consolas", "Courier New", "Georgia", "Impact",  "Tahoma",          "Times New Roman", "Trebuchet MS",
    "Verdana"};

struct ThemePreset {
  const char* key;
  const char* name;
  const char* shape;
  const char* accent;
  const char* font;   // nullptr: the theme family
};
inline constexpr std::array<ThemePreset, 6> THEME_PRESETS{{
    {"bulat", "Bulat", "circle", "#c62828", nullptr},
    {"bintang", "Bintang", "star", "#f2b705", "Candara"},
    {"semanggi", "Semanggi", "clover", "#3fae62", "Verdana"},
    {"bunga", "Bunga", "flower", "#e878ab", "Comic Sans MS"},
    {"jamur", "Jamur", "mushroom", "#e2574c", "Century Gothic"},
    {"tombol", "Tombol", "pill", "#2f9be0", "Trebuchet MS"},
}};

struct PageSetting {
  const char* page;
  const char* key;
  const char* label;
  int min;
  int max;
  int step;
  const char* unit;
};
inline constexpr std::array<PageSetting, 9> PAGE_SETTINGS{{
    {pages::SELECT_LAYOUT, "timer", "Waktu memilih layout", 15, 300, 5, "dtk"},
    {pages::PAYMENT, "timer", "Waktu menyelesaikan bayar", 30, 600, 10, "dtk"},
    {pages::FRAMES, "timer", "Waktu memilih frame", 15, 300, 5, "dtk"},
    {pages::CAPTURE, "timer", "Waktu per foto (otomatis memotret)", 10, 180, 5, "dtk"},
    {pages::CAPTURE, "countdown", "Hitung mundur sebelum jepret", 1, 10, 1, "dtk"},
    {pages::CAPTURE, "retake_limit", "Batas ulangi foto per sesi", 0, 10, 1, "x"},
    {pages::CAPTURE, "retake_seconds", "Waktu foto pengganti", 10, 120, 5, "dtk"},
    {pages::EDITOR, "timer", "Waktu memilih filter", 15, 300, 5, "dtk"},
    {pages::PRINT, "timer", "Waktu layar cetak/selesai", 15, 300, 5, "dtk"},
}};
std::vector<PageSetting> page_settings(std::string_view page);

struct PageChoiceMenu {
  std::string page;
  std::string key;
  std::string label;
  std::vector<std::pair<std::string, std::string>> choices;   // (value, shown text)
};
// Choice menus (`PAGE_OPTIONS`) and choice menus with a preview (`PAGE_CHOICES`).
const std::vector<PageChoiceMenu>& PAGE_OPTIONS();
const std::vector<PageChoiceMenu>& PAGE_CHOICES();

// Start-button radius per page; 100 for pages without one of their own.
int DEFAULT_SIZE(std::string_view page);
// Screen time limit in seconds when the record has no `timer`; 0 = none.
int DEFAULT_TIMER(std::string_view page);
// The page's extra default keys (an empty object for most pages).
Record PAGE_DEFAULTS(std::string_view page);

// Resize dot: width and height signs, whether it moves the left/top edge.
struct ResizeDir {
  const char* dot;
  int width_sign;
  int height_sign;
  bool moves_x;
  bool moves_y;
};
inline constexpr std::array<ResizeDir, 8> DIRS{{
    {"nw", -1, -1, true, true}, {"n", 0, -1, false, true}, {"ne", 1, -1, false, true},
    {"w", -1, 0, true, false},  {"e", 1, 0, false, false}, {"sw", -1, 1, true, false},
    {"s", 0, 1, false, false},  {"se", 1, 1, false, false},
}};
// The direction of a dot name; unknown names grow like "se".
ResizeDir resize_dir_for(std::string_view dot);

inline constexpr std::array<const char*, 8> ACCENT_KEYS{
    "fg_color",     "hover_color", "text_color",         "border_color",
    "progress_color", "button_color", "button_hover_color", "checkmark_color"};

// A fresh record for `page` with the given theme font family.
Record default_page_config(std::string_view page, const std::string& theme_family);

// The configurations at start: a default for every page, each stored object
// laid over a fresh default; an old single-position `pos` list becomes
// {"button": list}; entries of unknown pages are dropped.
Record merge_stored_page_configs(const Record* stored, const std::string& theme_family);

}  // namespace tavelune::pages
