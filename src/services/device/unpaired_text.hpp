#pragma once

namespace tavelune {

// What the pairing screen says when the server no longer knows this kiosk.
inline constexpr const char* UNPAIRED_TEXT = "Perangkat diputus dari admin. Masukkan kode pairing baru.";

}  // namespace tavelune
