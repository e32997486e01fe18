/*
 * Answers a screen's questions from public fields and notes its requests in others, so a test can
 * set a state, drive the screen and then read what it asked for. Finalizing photos, printing and
 * fetching a template report failure through their callbacks before the call returns. Starting a
 * session fills session_record and ending one makes it null; menus, prices and shot counts are
 * fixed answers that no field changes.
 */
#pragma once
#include <string>
#include <vector>

#include "ui_screens/framework/kiosk_host.hpp"

namespace tavelune::test {

// A kiosk around a screen without the controller: plain fields the test sets,
// and a note of what the screen asked for.
class FakeHost : public KioskHost {
 public:
  // Only notes the request. current stays as it was, so a test that needs current_frame_name() to
  // follow must set it itself.
  void show_frame(const std::string& page_name) override { shown.push_back(page_name); }
  const std::optional<std::string>& current_frame_name() const override { return current; }
  bool is_edit_mode() const override { return edit_mode; }
  void request_inspector() override { ++inspector_requests; }
  const KioskTiming& timing() const override { return timing_; }

  const Record& config_data() const override { return config; }
  // Hands out the field itself, so a screen's edits show in configs at once;
  // persist_screen_configs() merely counts how often saving was asked for.
  Record& screen_configs() override { return configs; }
  void persist_screen_configs() override { ++persisted; }
  const std::optional<std::string>& custom_bg_path() const override { return background; }

  std::optional<long long> current_device_id() const override { return device_id; }
  const Record& device_info() const override { return device; }
  bool server_online() const override { return online; }
  std::shared_ptr<ApiClient> api() const override { return nullptr; }
  CameraHandler* camera() const override { return nullptr; }
  void on_paired(const Record&) override {}

  Record& session() override { return session_record; }
  std::vector<cv::Mat>& session_photos() override { return photos; }
  const cv::Mat& session_composed() const override { return composed; }
  int session_time_left() const override { return time_left; }
  // Replaces whatever the record held with one that carries just the code. Photos, composed image
  // and time left are not reset.
  void start_session() override { session_record = Record{{"code", "S-FAKE"}}; }
  void set_session_layout(const std::string&, int, const std::string&) override {}
  void set_session_bundle(const Record&) override {}
  Record session_choice() const override { return Record::object(); }
  long long session_price() const override { return 0; }
  int session_shots() const override { return 3; }
  int shots_for_layout(const std::string&) const override { return 3; }
  void restart_page_timer() override {}
  void end_session(const std::string& result) override {
    // The result is kept in order of arrival, so ended also shows a session that was closed twice.
    ended.push_back(result);
    session_record = nullptr;
  }

  void finalize_photos(std::function<void(const std::string&)>, std::function<void(bool, const std::string&)> done) override {
    // Runs inside the call, so the screen gets its answer before finalize_photos() has returned.
    // The first callback is never called.
    done(false, "no kiosk");
  }
  void request_print(int, std::function<void(bool, const std::string&)> done) override { done(false, "no printer"); }

  std::vector<LayoutMenuItem> active_layouts() const override { return {}; }
  Record active_filters() const override { return Record::array(); }
  Record active_bundles() const override { return Record::array(); }
  Record active_event() const override { return nullptr; }
  Record frames_for(const std::string&) const override { return Record::array(); }
  Record frames_for_session() const override { return Record::array(); }
  const Record& layout_templates() const override { return templates; }
  const Record& payment_info() const override { return payment; }

  std::optional<std::filesystem::path> template_cache_path(const std::string&) const override { return {}; }
  void ensure_template(const std::string&, std::function<void(std::optional<std::filesystem::path>)> done) override {
    // The empty optional stands for a template that could not be had, again delivered before the
    // call returns.
    done(std::nullopt);
  }
  bool template_download_running(const std::string&) const override { return false; }

  std::optional<std::string> current;
  bool edit_mode = false;
  Record config = Record::object(), configs = Record::object(), device = Record::object();
  Record templates = Record::object(), payment = Record::object();
  std::optional<std::string> background;
  // The host has a device id unless the test resets this to an empty optional.
  std::optional<long long> device_id = 7;
  bool online = true;
  Record session_record;
  std::vector<cv::Mat> photos;
  cv::Mat composed;
  int time_left = 0;
  std::vector<std::string> shown, ended;
  int inspector_requests = 0, persisted = 0;

 private:
  KioskTiming timing_{};
};

}  // namespace tavelune::test
