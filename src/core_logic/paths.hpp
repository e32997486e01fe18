#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>

namespace tavelune {

// True in the packaged build (configured with TAVELUNE_PACKAGED=ON).
bool dibekukan();

// The application folder: beside the executable in the packaged build, the
// source tree in a development run. TAVELUNE_APP_DIR, when set and not empty,
// overrides both (several kiosks on one machine, tests).
std::filesystem::path app_dir();

// The application folder joined with the given parts.
std::filesystem::path app_path(std::initializer_list<std::string> parts);

std::filesystem::path config_path();   // CONFIG_PATH

// Creates output/ and cache/ (no error when present). Returns false when either
// could not be made; the kiosk still runs.
bool buat_folder_kerja();

}  // namespace tavelune
