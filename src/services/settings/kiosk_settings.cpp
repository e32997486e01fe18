/*
 * Holds the kiosk's configuration in memory and writes it to file when it changes. Changes made
 * outside are taken in before a key is compared or a save is made, so that the write starts from
 * the current state. The background has two sources, a local path and a theme file, and the local
 * one wins whenever it is set.
 */
#include "services/settings/kiosk_settings.hpp"

#include <filesystem>

#include "core_logic/config.hpp"
#include "core_logic/operator_pin.hpp"

namespace tavelune {

// The configured path is remembered even if its file is missing, so a later save does not lose it,
// but it becomes the background in use only when the file exists.
KioskSettings::KioskSettings(Record config) : config_(std::move(config)) {
  if (auto bg = as_text(config_.value("custom_bg_path", Record()))) {
    local_background_ = *bg;
    std::error_code ec;
    if (!bg->empty() && std::filesystem::exists(*bg, ec)) custom_bg_path_ = *bg;
  }
}

void KioskSettings::set_pairing(const Record& pairing) {
  for (const auto& [key, value] : pairing.items()) config_[key] = value;
  tavelune::adopt_outside_changes(config_);
  save_config(config_);
}

void KioskSettings::clear_pairing() { tavelune::clear_pairing(config_); }

// The prefix is needed: inside the class the bare name means this method, not the free function.
void KioskSettings::adopt_outside_changes() { tavelune::adopt_outside_changes(config_); }

// No value means the key is removed. Nothing is written if the key is already absent or already
// holds the same value.
void KioskSettings::store_key(const std::string& key, const std::optional<Record>& value) {
  adopt_outside_changes();
  const Record* kept = find_key(config_, key.c_str());
  if (!value) {
    if (!kept) return;
    config_.erase(key);
  } else {
    if (kept && *kept == *value) return;
    config_[key] = *value;
  }
  save_config(config_);
}

bool KioskSettings::set_operator_pin(const std::string& pin, std::string& error) {
  // Changed on a copy: the kiosk keeps its old PIN when the file cannot be written.
  Record updated = config_;
  // A new PIN starts without the attempts counted against the old one.
  updated.erase(operator_pin::ATTEMPTS_KEY);
  if (!operator_pin::set_pin(updated, pin, error)) return false;
  if (!save_config(updated)) {
    error = "PIN tidak tersimpan: config.json tidak dapat ditulis.";
    return false;
  }
  // Taken over only once the file is written, so memory and disk hold the same PIN.
  config_ = std::move(updated);
  return true;
}

// A page without settings gives a null record.
Record KioskSettings::page_config(const std::string& page) const {
  const Record* cfg = find_key(screen_configs_, page.c_str());
  return cfg ? *cfg : Record();
}

bool KioskSettings::save() {
  adopt_outside_changes();
  return save_config(config_);
}

void KioskSettings::persist_screen_configs() {
  config_["screen_configs"] = screen_configs_;
  // local_background_ is written, not custom_bg_path_, which may hold the theme's file; otherwise
  // that file would come back as a local choice at the next start.
  config_["custom_bg_path"] = local_background_ ? Record(*local_background_) : Record(nullptr);
  save();
}

void KioskSettings::set_local_background(const std::optional<std::string>& path) {
  // An empty path counts as none, and the theme's file, if there is one, takes over again.
  if (path && !path->empty()) local_background_ = *path;
  else local_background_.reset();
  custom_bg_path_ = local_background_ ? local_background_ : theme_bg_file_;
}

bool KioskSettings::take_theme_background(const std::optional<std::string>& file) {
  // Kept even when a local background hides it, so it is ready once that is removed. True tells
  // the caller that the background in use was set from the theme.
  theme_bg_file_ = file;
  if (local_background_) return false;
  custom_bg_path_ = theme_bg_file_;
  return true;
}

}  // namespace tavelune
