#pragma once
#include <array>
#include <string>
#include <string_view>

namespace tavelune::sound {

struct SoundChoice {
  const char* key;
  const char* label;
};

// The countdown sound sets the operator can pick, in menu order.
inline constexpr std::array<SoundChoice, 4> CHOICES{{
    {"off", "Tanpa suara"},
    {"beep", "Bip elektronik"},
    {"chime", "Lonceng lembut"},
    {"tick", "Tik kamera"},
}};
inline constexpr const char* DEFAULT = "beep";

// The label of a choice, or the key itself when it is not a known choice.
inline std::string label_for(std::string_view kind) {
  for (const auto& c : CHOICES)
    if (kind == c.key) return c.label;
  return std::string(kind);
}

}  // namespace tavelune::sound
