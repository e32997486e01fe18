/*
 * Passes each call from a screen to the part of the controller that answers it: settings, device
 * link, session keeper, print desk or content store. Nothing is cached or decided here, so an
 * answer is as fresh as its source. Calls that involve more than one part, such as showing a frame
 * or starting and ending a session, go to the controller itself. Callbacks are moved along and are
 * not called in this layer.
 */
#include "app/controller_host.hpp"

#include "app/photo_booth_app.hpp"

namespace tavelune {

// Navigation goes through the controller and not straight to a page, so that its current frame
// name and the visible page are handled in one place.
void ControllerHost::show_frame(const std::string& page_name) { app_.show_frame(page_name); }
const std::optional<std::string>& ControllerHost::current_frame_name() const { return app_.current_frame_name(); }
bool ControllerHost::is_edit_mode() const { return app_.edit_mode(); }
void ControllerHost::request_inspector() { app_.inspector().request_inspector(); }
const KioskTiming& ControllerHost::timing() const { return app_.timing(); }

const Record& ControllerHost::config_data() const { return app_.settings().config(); }
// Hands out a reference that can be written to. Changing the record through it does not call
// persist(); a screen that wants its edits kept calls persist_screen_configs() afterwards.
Record& ControllerHost::screen_configs() { return app_.settings().screen_configs_for_editing(); }
void ControllerHost::persist_screen_configs() { app_.page_styles().persist(); }
const std::optional<std::string>& ControllerHost::custom_bg_path() const { return app_.settings().custom_bg_path(); }

std::optional<long long> ControllerHost::current_device_id() const { return app_.device_link().device_id(); }
const Record& ControllerHost::device_info() const { return app_.device_link().device_info(); }
bool ControllerHost::server_online() const { return app_.device_link().server_online(); }
// The shared pointer is returned by value, so a caller that copies it into background work keeps
// the client alive for as long as that work runs.
std::shared_ptr<ApiClient> ControllerHost::api() const { return app_.device_link().api(); }
CameraHandler* ControllerHost::camera() const { return app_.camera(); }
void ControllerHost::on_paired(const Record& reply) { app_.device_link().on_paired(reply); }

// The record and the photos below come as writable references, so what a screen stores in them
// lands in the object the session keeper handed out and not in a copy.
Record& ControllerHost::session() { return app_.session_keeper().record_for_screens(); }
std::vector<cv::Mat>& ControllerHost::session_photos() { return app_.session_keeper().photos_for_screens(); }
const cv::Mat& ControllerHost::session_composed() const { return app_.session_keeper().composed(); }
int ControllerHost::session_time_left() const { return app_.session_keeper().time_left(); }
// Starting and ending go to the controller, while the choices made in between go to the session
// keeper alone.
void ControllerHost::start_session() { app_.start_session(); }
void ControllerHost::set_session_layout(const std::string& title, int price, const std::string& key) {
  app_.session_keeper().choose_layout(title, price, key);
}
void ControllerHost::set_session_bundle(const Record& bundle) { app_.session_keeper().choose_bundle(bundle); }
Record ControllerHost::session_choice() const { return app_.session_keeper().choice(); }
long long ControllerHost::session_price() const { return app_.session_keeper().price(); }
int ControllerHost::session_shots() const { return app_.session_keeper().shots(); }
// Asks about the layout named by `key`, whereas session_shots() takes no key and asks about the
// session.
int ControllerHost::shots_for_layout(const std::string& key) const {
  return app_.session_keeper().shots_for_layout(key);
}
void ControllerHost::restart_page_timer() { app_.session_keeper().restart_countdown(); }
void ControllerHost::end_session(const std::string& result) { app_.end_session(result); }

// Both callbacks arrive by value and are moved on, which spares a second copy of whatever they
// captured.
void ControllerHost::finalize_photos(std::function<void(const std::string&)> on_progress,
                                     std::function<void(bool, const std::string&)> on_done) {
  app_.print_desk().finalize_photos(std::move(on_progress), std::move(on_done));
}
void ControllerHost::request_print(int copies, std::function<void(bool, const std::string&)> on_result) {
  app_.print_desk().request_print(copies, std::move(on_result));
}

// The printer gate answers two different questions: sale_blocked() here and print_trouble() below.
// They are kept apart, so a caller has to choose the one that fits its moment.
std::optional<std::string> ControllerHost::printer_blocks_sale() const {
  return app_.print_desk().printer_gate().sale_blocked();
}
std::optional<std::string> ControllerHost::printer_trouble() const {
  return app_.print_desk().printer_gate().print_trouble();
}
std::optional<std::string> ControllerHost::sheets_held() const { return app_.print_desk().sheets_held(); }

std::vector<LayoutMenuItem> ControllerHost::active_layouts() const { return app_.content_store().active_layouts(); }
Record ControllerHost::active_filters() const { return app_.content_store().active_filters(); }
Record ControllerHost::active_bundles() const { return app_.content_store().active_bundles(); }
Record ControllerHost::active_event() const { return app_.content_store().active_event(); }
Record ControllerHost::frames_for(const std::string& layout_key) const {
  return app_.content_store().frames_for(layout_key);
}
// Goes through the controller because the content store needs the session record to answer, and
// the controller is what brings the two together. frames_for() gets its layout key from the caller
// and can ask the store directly.
Record ControllerHost::frames_for_session() const { return app_.frames_for_session(); }
const Record& ControllerHost::layout_templates() const { return app_.content_store().layout_templates(); }
const Record& ControllerHost::payment_info() const { return app_.content_store().payment_info(); }

std::optional<std::filesystem::path> ControllerHost::template_cache_path(const std::string& url) const {
  return app_.print_desk().templates().cache_path(url);
}
// The result comes through `on_done` as an optional path, so the caller has to handle an empty one
// as well.
void ControllerHost::ensure_template(const std::string& url,
                                     std::function<void(std::optional<std::filesystem::path>)> on_done) {
  app_.print_desk().templates().ensure(url, std::move(on_done));
}
bool ControllerHost::template_download_running(const std::string& url) const {
  return app_.print_desk().templates().running(url);
}

}  // namespace tavelune
