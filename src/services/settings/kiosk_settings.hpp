#pragma once
#include <optional>
#include <string>

#include "core_logic/record.hpp"
#include "services/ports/config_store.hpp"

namespace tavelune {

// The kiosk's own configuration (config.json) with the page records of every
// screen and the background pictures: the operator's own, and the admin
// theme's, which shows while the operator has chosen none.
class KioskSettings final : public ConfigStore {
 public:
  // `config`: config.json as loaded.
  explicit KioskSettings(Record config);

  // --- config.json ---
  const Record& config() const override { return config_; }
  void set_pairing(const Record& pairing) override;
  void clear_pairing() override;
  // Takes in what the operator tool changed meanwhile (the PIN, its attempts).
  void adopt_outside_changes();
  // Sets `key` (none: drops it), with what the operator tool changed, and
  // stores the record when the key changed.
  void store_key(const std::string& key, const std::optional<Record>& value);
  // Sets the operator PIN (empty: none) and stores the record; the kiosk
  // keeps its old PIN when the file cannot be written.
  bool set_operator_pin(const std::string& pin, std::string& error);
  // Takes in what the operator tool changed meanwhile and stores the whole record.
  bool save();
  // The record the inspector's camera and printer sections change in place
  // and store with save().
  Record& config_for_inspector() { return config_; }

  // --- page records ---
  const Record& screen_configs() const { return screen_configs_; }
  // The record of one page (null when there is none).
  Record page_config(const std::string& page) const;
  void set_page_config(const std::string& page, Record config) { screen_configs_[page] = std::move(config); }
  void set_screen_configs(Record configs) { screen_configs_ = std::move(configs); }
  // What the screens' edit mode holds and changes in place, page by page.
  Record& screen_configs_for_editing() { return screen_configs_; }
  // The page records and the operator's background go back to config.json.
  void persist_screen_configs();

  // The background the screens show (none: their own).
  const std::optional<std::string>& custom_bg_path() const { return custom_bg_path_; }
  // The operator's background, as configured even when the file is gone.
  const std::optional<std::string>& local_background() const { return local_background_; }
  const std::optional<std::string>& theme_background() const { return theme_bg_file_; }
  // The operator chooses a background, or none; the theme's shows then.
  void set_local_background(const std::optional<std::string>& path);
  // The admin theme's picture arrived, or the theme has none any more; true
  // when the screens show another background now.
  bool take_theme_background(const std::optional<std::string>& file);
  // The theme's picture as known, without changing what shows.
  void set_theme_background(std::optional<std::string> file) { theme_bg_file_ = std::move(file); }
  // What shows, set outright (renders, stand-ins).
  void show_background(std::optional<std::string> path) { custom_bg_path_ = std::move(path); }

 private:
  Record config_;
  Record screen_configs_ = Record::object();
  std::optional<std::string> custom_bg_path_;
  std::optional<std::string> local_background_;
  std::optional<std::string> theme_bg_file_;
};

}  // namespace tavelune
