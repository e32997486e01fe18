#pragma once
#include <algorithm>
#include <array>
#include <string_view>

// Every screen's name, and every list of screens, in one place.
namespace tavelune::pages {

inline constexpr const char* CONNECT = "ConnectPage";
inline constexpr const char* TAP_TO_START = "TapToStartPage";
inline constexpr const char* SELECT_LAYOUT = "SelectLayoutPage";
inline constexpr const char* FRAMES = "FramesPage";
inline constexpr const char* PAYMENT = "PaymentPage";
inline constexpr const char* CAPTURE = "CapturePage";
inline constexpr const char* EDITOR = "EditorPage";
inline constexpr const char* PRINT = "PrintPage";

// Order used when configurations are built and styles applied to all screens.
inline constexpr std::array<const char*, 8> ALL_PAGES{CONNECT, TAP_TO_START, SELECT_LAYOUT, FRAMES,
                                                      PAYMENT, CAPTURE,      EDITOR,        PRINT};
// Order the screens are created in: the customer's way through them.
inline constexpr std::array<const char*, 8> CREATION_ORDER{CONNECT, TAP_TO_START, SELECT_LAYOUT, PAYMENT,
                                                           FRAMES,  CAPTURE,      EDITOR,        PRINT};
// Idle warm-up: the screens a customer reaches first are drawn first.
inline constexpr std::array<const char*, 8> WARMUP_ORDER{SELECT_LAYOUT, PAYMENT, FRAMES,  CAPTURE,
                                                         EDITOR,        PRINT,   CONNECT, TAP_TO_START};
// Screens shown only during a session, and of those the ones after payment.
inline constexpr std::array<const char*, 6> NEED_SESSION{PRINT, EDITOR, FRAMES, CAPTURE, PAYMENT, SELECT_LAYOUT};
inline constexpr std::array<const char*, 4> NEED_PAID{PRINT, EDITOR, FRAMES, CAPTURE};
// Screens that run the inspector's corner hold themselves.
inline constexpr std::array<const char*, 3> OWN_HOLD{TAP_TO_START, SELECT_LAYOUT, PAYMENT};

// Screens redrawn when they are shown and the device settings (prices, layouts
// on offer, photo counts, name) change, or when the server's content does.
inline constexpr std::array<const char*, 4> SHOW_DEVICE_SETTINGS{TAP_TO_START, SELECT_LAYOUT, PAYMENT, FRAMES};
inline constexpr std::array<const char*, 5> SHOW_SERVER_CONTENT{TAP_TO_START, SELECT_LAYOUT, PAYMENT, FRAMES, EDITOR};
// Screens that say how the printer is, or ask a price only while it can
// print: told when that changes.
inline constexpr std::array<const char*, 3> SHOW_PRINTER_STATE{TAP_TO_START, PAYMENT, PRINT};

template <std::size_t N>
constexpr bool listed(const std::array<const char*, N>& list, std::string_view page) {
  return std::any_of(list.begin(), list.end(), [&](const char* p) { return page == p; });
}

}  // namespace tavelune::pages
