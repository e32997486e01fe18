#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tavelune {

// `tavelune-kiosk --screenshot PAGE --out FILE.png [--size WxH] [--session JSON]
// [--edit] [--background PICTURE] [--state NAME] [--inspector SECTION]`: renders one screen without a display and exits. For reviews and
// visual checks; uses the application folder's config.json as the kiosk would.
struct ScreenshotRequest {
  std::string page;
  std::string out;
  int width = 1280, height = 800;
  std::optional<std::string> session_json;
  bool edit_mode = false;
  std::optional<std::string> background;   // the shared background picture
  std::string state;                       // see screenshot_states.hpp
  // The inspector open beside the screen on that tab: tampilan, kamera, printer.
  std::optional<std::string> inspector;
};

// Nothing when the arguments do not ask for a screenshot; throws
// std::invalid_argument for a malformed request.
std::optional<ScreenshotRequest> parse_screenshot_args(const std::vector<std::string>& args);

// Renders the request (a QApplication must exist); returns the exit code.
int take_screenshot(const ScreenshotRequest& request);

}  // namespace tavelune
