#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/api/api_client.hpp"
#include "core_logic/camera_handler.hpp"
#include "core_logic/record.hpp"

namespace tavelune {

class KioskPage;

// What the inspector panel may ask of the controller. The controller
// implements it; panel tests stand in a small host of their own.
class InspectorHost {
 public:
  virtual ~InspectorHost() = default;

  // --- the shown screen ---
  virtual std::optional<std::string> current_frame_name() const = 0;
  virtual void show_frame(const std::string& page) = 0;
  virtual KioskPage* frame(const std::string& page) const = 0;
  virtual void refresh_current_frame() = 0;
  virtual void set_session_time_left(int seconds) = 0;

  // --- the panel itself ---
  virtual void sembunyikan_panel(bool sembunyi = true) = 0;
  virtual void close_inspector() = 0;

  // --- page styles ---
  virtual Record& screen_configs() = 0;
  virtual void persist_screen_configs() = 0;
  virtual void set_local_background(const std::optional<std::string>& path) = 0;
  virtual void reset_page_style(const std::string& page) = 0;
  virtual void follow_admin_theme() = 0;
  // `pages` empty: every page.
  virtual void apply_theme_preset(const std::string& key, const std::vector<std::string>& pages) = 0;

  // --- configuration ---
  virtual Record& config_data() = 0;
  // Writes config_data atomically; false when the file could not be written.
  virtual bool save_config() = 0;
  virtual void lupakan_hardware_cache() = 0;

  // --- layouts on offer (flag names active_flipbook ...) ---
  virtual bool layout_flag(const std::string& flag) const = 0;
  virtual void set_layout_flag(const std::string& flag, bool on) = 0;
  virtual std::shared_ptr<ApiClient> api() const = 0;

  // --- devices ---
  virtual CameraHandler* camera() const = 0;
  virtual void apply_camera_settings() = 0;

  // --- the printer's live state (the kiosk looks at it every few seconds) ---
  // The operator's words for how it is now; empty while it is not watched.
  virtual std::string printer_state_text() const { return ""; }
  virtual bool printer_ready() const { return true; }
  // Resumes the printer's queue at once.
  virtual void resume_printer() {}

  // --- operator PIN (a salted slow hash in config_data; the PIN never stored) ---
  virtual bool operator_pin_set() const = 0;
  // Empty text clears the PIN. A PIN already set is changed or cleared only
  // with it (`current`); wrong ones count with the keypad's. False (with the
  // reason in `error`) when refused.
  virtual bool set_operator_pin(const std::string& current, const std::string& pin, std::string& error) = 0;
};

}  // namespace tavelune
