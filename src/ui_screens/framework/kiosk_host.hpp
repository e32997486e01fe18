#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core_logic/api/api_client.hpp"
#include "core_logic/camera_handler.hpp"
#include "core_logic/record.hpp"
#include "kiosk_base/kiosk_timing.hpp"
#include "kiosk_base/layout_menu_item.hpp"

namespace tavelune {

// What the selling screens say while the printer cannot print.
inline constexpr const char* PRINTER_NOT_READY_TEXT = "Printer belum siap \u2014 mohon hubungi petugas.";
// What they say instead while sessions are sold for download only.
inline std::string download_only_text(const std::string& trouble) {
  return "Printer belum siap: " + trouble + ". Sesi ini hanya untuk unduh foto lewat QR.";
}

// What a screen may ask of the kiosk around it. The controller implements it;
// screens never see the controller itself, so a screen test can stand in a
// small host of its own.
class KioskHost {
 public:
  virtual ~KioskHost() = default;

  // --- navigation and the shown screen ---
  virtual void show_frame(const std::string& page_name) = 0;
  virtual const std::optional<std::string>& current_frame_name() const = 0;
  virtual bool is_edit_mode() const = 0;
  virtual void request_inspector() = 0;
  virtual const KioskTiming& timing() const = 0;

  // --- configuration and page records ---
  virtual const Record& config_data() const = 0;
  virtual Record& screen_configs() = 0;   // edit mode changes the page records in place
  virtual void persist_screen_configs() = 0;
  virtual const std::optional<std::string>& custom_bg_path() const = 0;

  // --- the device and its server ---
  virtual std::optional<long long> current_device_id() const = 0;
  virtual const Record& device_info() const = 0;
  virtual bool server_online() const = 0;
  virtual std::shared_ptr<ApiClient> api() const = 0;
  virtual CameraHandler* camera() const = 0;
  virtual void on_paired(const Record& reply) = 0;

  // --- the customer session (null record: none) ---
  virtual Record& session() = 0;
  virtual std::vector<cv::Mat>& session_photos() = 0;
  virtual const cv::Mat& session_composed() const = 0;   // the finished strip, empty before
  virtual int session_time_left() const = 0;
  virtual void start_session() = 0;
  virtual void set_session_layout(const std::string& title, int price, const std::string& key) = 0;
  virtual void set_session_bundle(const Record& bundle) = 0;
  virtual Record session_choice() const = 0;
  virtual long long session_price() const = 0;
  virtual int session_shots() const = 0;
  virtual int shots_for_layout(const std::string& key) const = 0;
  virtual void restart_page_timer() = 0;
  virtual void end_session(const std::string& result = "cancel") = 0;

  // --- finishing: the strip composed and saved, then printed ---
  virtual void finalize_photos(std::function<void(const std::string&)> on_progress,
                               std::function<void(bool, const std::string&)> on_done) = 0;
  virtual void request_print(int copies, std::function<void(bool, const std::string&)> on_result) = 0;

  // --- the printer ---
  // Why no session may be sold now (the printer cannot print and prints are
  // required); nullopt: one may.
  virtual std::optional<std::string> printer_blocks_sale() const { return std::nullopt; }
  // Why the printer cannot print now; nullopt: it can, or nobody knows yet.
  virtual std::optional<std::string> printer_trouble() const { return std::nullopt; }
  // Why the session's sheets wait ("Printer belum siap: Kertas habis. Lembar
  // menunggu printer"): the printer cannot print, or a sheet waits in its
  // queue and prints by itself; nullopt: a press may print.
  virtual std::optional<std::string> sheets_held() const {
    const auto trouble = printer_trouble();
    if (!trouble) return std::nullopt;
    return "Printer belum siap: " + *trouble + ". Lembar menunggu printer";
  }

  // --- server content ---
  virtual std::vector<LayoutMenuItem> active_layouts() const = 0;
  virtual Record active_filters() const = 0;
  virtual Record active_bundles() const = 0;
  virtual Record active_event() const = 0;
  virtual Record frames_for(const std::string& layout_key) const = 0;
  virtual Record frames_for_session() const = 0;
  virtual const Record& layout_templates() const = 0;
  virtual const Record& payment_info() const = 0;

  // --- frame templates on disk ---
  virtual std::optional<std::filesystem::path> template_cache_path(const std::string& url) const = 0;
  virtual void ensure_template(const std::string& url,
                               std::function<void(std::optional<std::filesystem::path>)> on_done) = 0;
  virtual bool template_download_running(const std::string& url) const = 0;
};

}  // namespace tavelune
