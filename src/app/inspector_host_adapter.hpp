/*
 * Declares the bridge that lets the inspector panel work against an abstract host instead of the
 * whole application. The panel calls the virtual methods, and the one field here, a reference to
 * the application, is where they lead. Calls that return a Record reference give direct access to
 * settings data, with separate calls to store the edits.
 */
#pragma once
#include "ui_screens/inspector/inspector_host.hpp"

namespace tavelune {

class PhotoBoothApp;

// The controller as the inspector panel sees it: forwards each request to the
// controller, which keeps its own state and names.
class InspectorHostAdapter final : public InspectorHost {
 public:
  // Keeps only a reference, so the application must outlive this adapter.
  explicit InspectorHostAdapter(PhotoBoothApp& app) : app_(app) {}

  std::optional<std::string> current_frame_name() const override;
  void show_frame(const std::string& page) override;
  KioskPage* frame(const std::string& page) const override;
  void refresh_current_frame() override;
  void set_session_time_left(int seconds) override;

  void sembunyikan_panel(bool sembunyi) override;
  void close_inspector() override;

  Record& screen_configs() override;
  void persist_screen_configs() override;
  void set_local_background(const std::optional<std::string>& path) override;
  void reset_page_style(const std::string& page) override;
  void follow_admin_theme() override;
  void apply_theme_preset(const std::string& key, const std::vector<std::string>& pages) override;

  // Edits made through this reference stay in memory until save_config, whose result tells whether
  // the save worked.
  Record& config_data() override;
  bool save_config() override;
  void lupakan_hardware_cache() override;

  bool layout_flag(const std::string& flag) const override;
  void set_layout_flag(const std::string& flag, bool on) override;
  std::shared_ptr<ApiClient> api() const override;

  CameraHandler* camera() const override;
  void apply_camera_settings() override;

  std::string printer_state_text() const override;
  bool printer_ready() const override;
  void resume_printer() override;

  bool operator_pin_set() const override;
  // On false, error is meant for the operator, and the PIN in force has not been replaced.
  bool set_operator_pin(const std::string& current, const std::string& pin, std::string& error) override;

 private:
  PhotoBoothApp& app_;
};

}  // namespace tavelune
