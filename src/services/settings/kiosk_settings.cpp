#include "services/settings/kiosk_settings.hpp"

#include <filesystem>

#include "core_logic/config.hpp"

namespace tavelune {

KioskSettings::KioskSettings(Record config) : config_(std::move(config)) {
  if (auto bg = as_text(config_.value("custom_bg_path", Record()))) {
    local_background_ = *bg;
    std::error_code ec;
    if (!bg->empty() && std::filesystem::exists(*bg, ec)) custom_bg_path_ = *bg;
  }
}

bool KioskSettings::save() {
  adopt_outside_changes(config_);
  return save_config(config_);
}

void KioskSettings::persist_screen_configs() {
  config_["screen_configs"] = screen_configs_;
  config_["custom_bg_path"] = local_background_ ? Record(*local_background_) : Record(nullptr);
  save();
}

void KioskSettings::set_local_background(const std::optional<std::string>& path) {
  if (path && !path->empty()) local_background_ = *path;
  else local_background_.reset();
  custom_bg_path_ = local_background_ ? local_background_ : theme_bg_file_;
}

bool KioskSettings::take_theme_background(const std::optional<std::string>& file) {
  theme_bg_file_ = file;
  if (local_background_) return false;
  custom_bg_path_ = theme_bg_file_;
  return true;
}

}  // namespace tavelune
