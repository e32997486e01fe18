#pragma once
#include <QFont>
#include <string>
#include <string_view>
#include <vector>

#include "core_logic/record.hpp"

// The kiosk's single source of colours, font families and the money and
// countdown formats.
namespace tavelune::theme {

inline constexpr const char* BG = "#e4e7ec";
inline constexpr const char* SURFACE = "#e4e7ec";
inline constexpr const char* SURFACE_LIGHT = "#f1f5f9";
inline constexpr const char* INSET = "#d8dce3";
inline constexpr const char* WHITE = "#ffffff";
inline constexpr const char* SHADOW_DARK = "#a3b1c6";
inline constexpr const char* SHADOW = "#000000";
inline constexpr const char* TEXT = "#2d3748";
inline constexpr const char* TEXT_STRONG = "#1a202c";
inline constexpr const char* TEXT_SECOND = "#718096";
inline constexpr const char* MUTED = "#94a3b8";
inline constexpr const char* LINE = "#cbd5e1";
inline constexpr const char* ACCENT = "#c62828";
inline constexpr const char* ACCENT_DARK = "#990000";
inline constexpr const char* ACCENT_SOFT = "#f3d6d6";
inline constexpr const char* SUCCESS = "#38a169";
inline constexpr const char* WARNING = "#d69e2e";
inline constexpr const char* INFO = "#3182ce";
inline constexpr const char* BORDER = WHITE;
inline constexpr int RADIUS_CARD = 24;
inline constexpr int RADIUS_PILL = 22;

inline const std::vector<std::string> BODY_CANDIDATES{"Plus Jakarta Sans", "Segoe UI", "Arial", "Helvetica"};
inline const std::vector<std::string> MONO_CANDIDATES{"Cascadia Mono", "Consolas", "Courier New", "Courier"};

// The first candidate that is installed; the last candidate when none is (or
// when the installed list is empty because it could not be read).
std::string pilih_family(const std::vector<std::string>& candidates, const std::vector<std::string>& installed);

// Body and monospace families, looked up in the installed fonts once per process.
// Needs a running QGuiApplication.
const std::string& family();
const std::string& mono_family();

// A font descriptor (family, size[, weight]). Normal weight is the two-element
// form: `weight` stays empty, so equal fonts make equal cache keys.
struct FontDesc {
  std::string family;
  int size = 0;
  std::string weight;   // "" (normal) or "bold"
  std::size_t elements() const { return weight.empty() ? 2 : 3; }
  bool bold() const { return weight == "bold"; }
  bool operator==(const FontDesc&) const = default;
};

FontDesc F(int size, std::string_view weight = "normal");
FontDesc MONO(int size, std::string_view weight = "normal");
FontDesc font_desc(std::string family, int size, std::string_view weight);
QFont to_qfont(const FontDesc& font);

// Reads "#rrggbb" into 0-255 channels; false for anything else.
bool parse_rrggbb(const std::string& text, int rgb[3]);

// "Rp 25.000". Whole numbers only; fractions are cut toward zero; a text must
// hold a decimal whole number. Anything else is "Rp 0".
std::string rupiah(long long n);
std::string rupiah(double n);
std::string rupiah(std::string_view text);
std::string rupiah(const Record& value);

// "⏱ 01:15": whole seconds, negatives count as 0.
std::string fmt_timer(double seconds);

}  // namespace tavelune::theme
