/*
 * Carries requests from the inspector panel to the part of the application that handles them: the
 * window's screens, the inspector control, settings, page styles, the device link, content or the
 * printer gate. Nothing is cached here, so each read reflects the application at that moment. Most
 * calls pass straight through. The exceptions add a default for a missing value, raise the panel
 * again after a restyle, or check the current PIN before a new one is stored.
 */
#include "app/inspector_host_adapter.hpp"

#include <QWidget>

#include "app/photo_booth_app.hpp"
#include "core_logic/config.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/operator_pin.hpp"

namespace tavelune {

std::optional<std::string> InspectorHostAdapter::current_frame_name() const { return app_.current_frame_name(); }
void InspectorHostAdapter::show_frame(const std::string& page) { app_.show_frame(page); }
KioskPage* InspectorHostAdapter::frame(const std::string& page) const { return app_.frame(page); }
void InspectorHostAdapter::refresh_current_frame() { app_.refresh_current_frame(); }
void InspectorHostAdapter::set_session_time_left(int seconds) { app_.session_keeper().set_time_left(seconds); }

void InspectorHostAdapter::sembunyikan_panel(bool sembunyi) { app_.inspector().sembunyikan_panel(sembunyi); }
void InspectorHostAdapter::close_inspector() { app_.inspector().close_inspector(); }

// Returns a reference, so the panel edits the settings' own record in place. Storing is a separate
// step through persist_screen_configs.
Record& InspectorHostAdapter::screen_configs() { return app_.settings().screen_configs_for_editing(); }
void InspectorHostAdapter::persist_screen_configs() { app_.page_styles().persist(); }
void InspectorHostAdapter::set_local_background(const std::optional<std::string>& path) {
  app_.page_styles().set_local_background(path);
}
void InspectorHostAdapter::reset_page_style(const std::string& page) { app_.page_styles().reset_page_style(page); }
void InspectorHostAdapter::follow_admin_theme() {
  app_.page_styles().follow_admin_theme();
  // Restyling can change the stacking of sibling widgets, so the panel's holder goes back on top.
  // It is null until the panel is first built, hence the check.
  if (app_.inspector().panel_holder()) app_.inspector().panel_holder()->raise();
}
void InspectorHostAdapter::apply_theme_preset(const std::string& key, const std::vector<std::string>& pages) {
  app_.page_styles().apply_theme_preset(key, pages);
}

Record& InspectorHostAdapter::config_data() { return app_.settings().config_for_inspector(); }
bool InspectorHostAdapter::save_config() { return app_.settings().save(); }
void InspectorHostAdapter::lupakan_hardware_cache() { app_.device_link().lupakan_hardware_cache(); }

// A flag the content store has no value for reads as off, so callers cannot tell unset from false.
bool InspectorHostAdapter::layout_flag(const std::string& flag) const {
  return app_.content_store().layout_flag(flag).value_or(false);
}

void InspectorHostAdapter::set_layout_flag(const std::string& flag, bool on) { app_.set_layout_flag(flag, on); }

std::shared_ptr<ApiClient> InspectorHostAdapter::api() const { return app_.device_link().api(); }
CameraHandler* InspectorHostAdapter::camera() const { return app_.camera(); }
void InspectorHostAdapter::apply_camera_settings() { app_.apply_camera_settings(); }

bool InspectorHostAdapter::operator_pin_set() const { return operator_pin::is_set(app_.settings().config()); }

// The current PIN is checked first, and a mismatch returns before the settings are touched. Both
// steps share the same error string, so the caller shows whichever one refused. An empty new PIN
// is logged as a removal, any other as a change, and only after the settings accepted it.
bool InspectorHostAdapter::set_operator_pin(const std::string& current, const std::string& pin, std::string& error) {
  if (!app_.inspector().operator_pin_matches(current, error)) return false;
  if (!app_.settings().set_operator_pin(pin, error)) return false;
  diag("inspector", pin.empty() ? "PIN operator dihapus" : "PIN operator diganti");
  return true;
}

// Gives the printer's name and its operator text joined by a colon, such as "Name: text", or an
// empty string while the state is not yet known.
std::string InspectorHostAdapter::printer_state_text() const {
  const auto& r = app_.print_desk().printer_gate().readiness();
  return r.known ? r.look.name + ": " + r.operator_text : "";
}
bool InspectorHostAdapter::printer_ready() const { return app_.print_desk().printer_gate().readiness().ready; }
void InspectorHostAdapter::resume_printer() { app_.print_desk().printer_gate().resume_now(); }

}  // namespace tavelune
