/*
 * Adapts the controller to the KioskHost interface, so that screens depend on that interface and
 * not on the controller's type. The object holds one reference and no state of its own. Screens
 * call the overrides, and the source file forwards them to the controller or one of its parts.
 */
#pragma once
#include "ui_screens/framework/kiosk_host.hpp"

namespace tavelune {

// A forward declaration is enough because only a reference is kept here; files that include this
// header do not pull in the controller's own header.
class PhotoBoothApp;

// The controller as its screens see it: forwards each question to the
// controller, which keeps its own state and its long-standing names.
class ControllerHost final : public KioskHost {
 public:
  // The controller must outlive this object, since the reference is used by the forwarding calls
  // and is not checked.
  explicit ControllerHost(PhotoBoothApp& app) : app_(app) {}

  void show_frame(const std::string& page_name) override;
  // Returned by reference to spare a copy. A caller that needs the name as it is now, across a
  // change of screen, should copy it.
  const std::optional<std::string>& current_frame_name() const override;
  bool is_edit_mode() const override;
  void request_inspector() override;
  const KioskTiming& timing() const override;

  const Record& config_data() const override;
  Record& screen_configs() override;
  void persist_screen_configs() override;
  const std::optional<std::string>& custom_bg_path() const override;

  std::optional<long long> current_device_id() const override;
  const Record& device_info() const override;
  bool server_online() const override;
  std::shared_ptr<ApiClient> api() const override;
  // A plain pointer that passes no ownership. The controller tests its camera for null before
  // using it, and a screen has to do the same.
  CameraHandler* camera() const override;
  void on_paired(const Record& reply) override;

  Record& session() override;
  std::vector<cv::Mat>& session_photos() override;
  const cv::Mat& session_composed() const override;
  int session_time_left() const override;
  void start_session() override;
  void set_session_layout(const std::string& title, int price, const std::string& key) override;
  void set_session_bundle(const Record& bundle) override;
  Record session_choice() const override;
  long long session_price() const override;
  int session_shots() const override;
  int shots_for_layout(const std::string& key) const override;
  void restart_page_timer() override;
  void end_session(const std::string& result) override;

  void finalize_photos(std::function<void(const std::string&)> on_progress,
                       std::function<void(bool, const std::string&)> on_done) override;
  void request_print(int copies, std::function<void(bool, const std::string&)> on_result) override;

  std::optional<std::string> printer_blocks_sale() const override;
  std::optional<std::string> printer_trouble() const override;
  std::optional<std::string> sheets_held() const override;

  std::vector<LayoutMenuItem> active_layouts() const override;
  Record active_filters() const override;
  Record active_bundles() const override;
  Record active_event() const override;
  Record frames_for(const std::string& layout_key) const override;
  Record frames_for_session() const override;
  const Record& layout_templates() const override;
  const Record& payment_info() const override;

  std::optional<std::filesystem::path> template_cache_path(const std::string& url) const override;
  // `on_done` takes an optional path; empty means that there is no template file to use.
  void ensure_template(const std::string& url,
                       std::function<void(std::optional<std::filesystem::path>)> on_done) override;
  bool template_download_running(const std::string& url) const override;

 private:
  // A reference member cannot be pointed elsewhere, so one host serves the same controller for its
  // whole life.
  PhotoBoothApp& app_;
};

}  // namespace tavelune
