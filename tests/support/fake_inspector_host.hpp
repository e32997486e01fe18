/*
 * Stands in for both sides an inspector section talks to. FakeInspectorHost holds configuration,
 * pages, flags and the operator PIN as fields and notes or counts the requests made of it.
 * FakeSectionContext wraps such a host by reference: saving a key goes through to the host's
 * config and save counter, while the status line and the list of saved keys stay in the context.
 */
#pragma once
#include <map>
#include <string>
#include <vector>

#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/section_context.hpp"

namespace tavelune::test {

// The controller as the inspector sees it, without the controller: plain
// fields the test sets, and a note of what the panel asked for.
class FakeInspectorHost : public InspectorHost {
 public:
  std::optional<std::string> current_frame_name() const override { return current; }
  // Moves current as well as noting the page, so current_frame_name() gives the new name
  // afterwards, even for a page that is not in pages.
  void show_frame(const std::string& page) override {
    shown.push_back(page);
    current = page;
  }
  // The pages are borrowed pointers: whoever fills the map keeps them alive for as long as the
  // host may be asked. An unlisted name gives null.
  KioskPage* frame(const std::string& page) const override {
    auto it = pages.find(page);
    return it == pages.end() ? nullptr : it->second;
  }
  void refresh_current_frame() override { ++refreshed; }
  void set_session_time_left(int seconds) override { time_left = seconds; }

  void sembunyikan_panel(bool sembunyi) override { hidden_calls.push_back(sembunyi); }
  void close_inspector() override { ++closed; }

  Record& screen_configs() override { return configs; }
  void persist_screen_configs() override { ++persisted; }
  void set_local_background(const std::optional<std::string>& path) override { backgrounds.push_back(path); }
  void reset_page_style(const std::string& page) override { resets.push_back(page); }
  void follow_admin_theme() override { ++followed_admin; }
  void apply_theme_preset(const std::string& key, const std::vector<std::string>& targets) override {
    presets.emplace_back(key, targets);
  }

  Record& config_data() override { return config; }
  // Counts the attempt before answering, so saved also rises when save_ok is false, and config
  // keeps its changes either way.
  bool save_config() override {
    ++saved;
    return save_ok;
  }
  void lupakan_hardware_cache() override { ++hardware_cache_dropped; }

  // A flag that was never set reads as on, so a test need list only the flags it wants off.
  bool layout_flag(const std::string& flag) const override {
    auto it = flags.find(flag);
    return it == flags.end() ? true : it->second;
  }
  void set_layout_flag(const std::string& flag, bool on) override { flags[flag] = on; }
  std::shared_ptr<ApiClient> api() const override { return api_client; }

  CameraHandler* camera() const override { return camera_handler; }
  void apply_camera_settings() override { ++camera_applied; }

  // Derived from pin, so storing an empty value makes the host report that no PIN is set.
  bool operator_pin_set() const override { return !pin.empty(); }
  // Accepts every value: the first argument is ignored and the error text is left untouched.
  bool set_operator_pin(const std::string&, const std::string& value, std::string&) override {
    pin = value;
    return true;
  }

  std::optional<std::string> current = std::string("TapToStartPage");
  std::map<std::string, KioskPage*> pages;
  Record configs = Record::object();
  Record config = Record::object();
  std::map<std::string, bool> flags;
  std::shared_ptr<ApiClient> api_client;
  CameraHandler* camera_handler = nullptr;
  std::string pin;
  bool save_ok = true;

  std::vector<std::string> shown;
  std::vector<bool> hidden_calls;
  std::vector<std::optional<std::string>> backgrounds;
  std::vector<std::string> resets;
  std::vector<std::pair<std::string, std::vector<std::string>>> presets;
  int refreshed = 0, closed = 0, persisted = 0, followed_admin = 0, saved = 0, hardware_cache_dropped = 0,
      camera_applied = 0, time_left = 0;
};

// A panel around one section: the status line and the saved keys as fields.
class FakeSectionContext : public SectionContext {
 public:
  // Keeps a reference, so the host must outlive this context.
  explicit FakeSectionContext(InspectorHost& host, int width = 380) : host_(host), width_(width) {}
  InspectorHost& host() override { return host_; }
  void simpan_cfg(const std::string& kunci, const Record& nilai, bool diam) override {
    // Written before save_config(), so the host already holds the new value when it is asked to
    // save. With diam true the key is still noted, as (kunci, true), but the status line stays as
    // it was.
    host_.config_data()[kunci] = nilai;
    host_.save_config();
    saved_keys.emplace_back(kunci, diam);
    if (!diam) set_status("✓ Disimpan: " + kunci, "#38a169");
  }
  void set_status(const std::string& text, const std::string& colour) override {
    status = text;
    status_colour = colour;
  }
  void flush_drawing() override { ++flushes; }
  int panel_width() const override { return width_; }

  std::string status, status_colour;
  std::vector<std::pair<std::string, bool>> saved_keys;   // (key, quiet)
  int flushes = 0;

 private:
  InspectorHost& host_;
  int width_;
};

}  // namespace tavelune::test
