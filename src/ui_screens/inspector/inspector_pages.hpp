#pragma once
#include <array>
#include <string>
#include <string_view>

#include "kiosk_base/page_names.hpp"

// The screens the inspector edits, in the order of its navigation grid.
namespace tavelune::inspector {

struct PanelPage {
  const char* key;
  const char* icon;
  const char* label;
};

inline constexpr std::array<PanelPage, 8> PAGES{{
    {pages::CONNECT, "🔗", "Connect"},
    {pages::TAP_TO_START, "👆", "Tap to Start"},
    {pages::SELECT_LAYOUT, "🧩", "Pilih Layout"},
    {pages::PAYMENT, "💳", "Pembayaran"},
    {pages::FRAMES, "🖼", "Pilih Frame"},
    {pages::CAPTURE, "📷", "Kamera"},
    {pages::EDITOR, "🎨", "Filter"},
    {pages::PRINT, "🖨", "Cetak"},
}};

// The label of a page key; an unknown key is shown as itself.
inline std::string PAGE_NAME(std::string_view page) {
  for (const auto& p : PAGES)
    if (page == p.key) return p.label;
  return std::string(page);
}

}  // namespace tavelune::inspector
