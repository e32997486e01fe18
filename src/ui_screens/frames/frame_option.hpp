#pragma once
#include <array>
#include <optional>
#include <string>

#include "core_logic/record.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::frames {

inline constexpr int COLUMNS = 3;
inline constexpr int ROWS = 2;
inline constexpr int PER_PAGE = COLUMNS * ROWS;
inline constexpr int THUMB_MAX = 360;   // width and height of a decoded card thumbnail at most

struct FallbackColor {
  const char* label;
  const char* color;
};
// Plain frame colours offered when the session has no design at all.
inline constexpr std::array<FallbackColor, 6> FALLBACK_COLORS{{
    {"Merah Tavelune", theme::ACCENT},
    {"Arang", "#2d3748"},
    {"Putih Bersih", "#ffffff"},
    {"Krem", "#f6e7c1"},
    {"Hijau Sage", "#9ab89a"},
    {"Biru Kabut", "#9fb7d9"},
}};

// The name shown for where a design comes from; empty for an unknown source.
inline std::string SOURCE_LABEL(const std::string& source) {
  if (source == "event") return "Event";
  if (source == "paket") return "Paket";
  if (source == "perangkat") return "Template Studio";
  if (source == "katalog") return "Katalog";
  return "";
}

// One design card. Owns no widget; GUI thread only.
struct FrameOption {
  std::string label;
  std::optional<std::string> color;       // colour cards only
  std::optional<std::string> image_url;
  std::optional<std::string> source;      // absent on colour cards
  Record frame_id;                        // null: absent
  Record slots;                           // null: absent
  std::optional<long long> shots;
  bool is_selected = false;
  bool failed = false;                    // no thumbnail can be shown
};

}  // namespace tavelune::frames
