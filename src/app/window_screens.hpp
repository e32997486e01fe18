#pragma once
#include "services/ports/screen_port.hpp"
#include "services/ports/styled_screens.hpp"

namespace tavelune {

class PhotoBoothApp;

// The window's screens as the services see them: navigation, redrawing, the
// countdown hooks and the screens' styles, each hook guarded like every
// screen hook.
class WindowScreens final : public ScreenPort, public StyledScreens {
 public:
  explicit WindowScreens(PhotoBoothApp& app) : app_(app) {}

  void show(const std::string& page) override;
  void redraw_shown() override;
  void printer_changed() override;
  std::optional<std::string> shown() const override;
  bool edit_mode() const override;
  bool has_page(const std::string& page) const override;
  std::optional<int> timer_seconds(const std::string& page) override;
  void timer_tick(const std::string& page, int seconds_left) override;
  void timer_expired(const std::string& page) override;
  bool payment_pending(const std::string& page) override;
  void tell_pairing_status(const std::string& status) override;

  void restyle(const std::string& page) override;
  void reset_positions(const std::string& page) override;
  void background_changed() override;
  Record default_style(const std::string& page) const override;
  std::string font_family() const override;
  std::string accent_color() const override;
  std::optional<Record> preset_style(const std::string& key) const override;

 private:
  PhotoBoothApp& app_;
};

}  // namespace tavelune
