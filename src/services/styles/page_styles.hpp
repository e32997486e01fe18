#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"

namespace tavelune {

class KioskSettings;
class StyledScreens;

// The look of every screen: the page styles the inspector changes, the theme
// presets, the operator's background, and the admin theme laid over the pages
// that follow it (with its background picture, fetched through the template
// cache). Stored in config.json through the settings. GUI thread only.
class PageStyles {
 public:
  using PictureArrived = std::function<void(std::optional<std::filesystem::path>)>;
  struct Links {
    KioskSettings& settings;
    // The admin theme the server sent, or null.
    std::function<const Record*()> admin_theme;
    // The cached file of a picture's address, fetched first when missing.
    std::function<void(const std::string& url, PictureArrived)> fetch_picture;
    StyledScreens& screens;
  };
  explicit PageStyles(Links links) : links_(std::move(links)) {}

  // Changes `page`'s style; the admin theme no longer overrides the page.
  void apply_page_style(const std::string& page, const Record& changes);
  void apply_style_all(const Record& changes);
  // `pages` empty: every page.
  void apply_theme_preset(const std::string& key, const std::vector<std::string>& pages = {});
  // The page's own style and positions are dropped; it follows the admin theme.
  void reset_page_style(const std::string& page);
  // Every page and the background follow the admin theme again.
  void follow_admin_theme();
  void set_local_background(const std::optional<std::string>& path);
  void persist();

  // Lays the admin theme over the pages that follow it (`force`: over all),
  // except in edit mode, and fetches its background picture.
  void apply_admin_theme(bool force = false);

 private:
  // The theme's colour, font and (on the start screen) shape over `cfg`.
  void lay_theme_over(Record& cfg, const std::string& page, const Record& theme) const;
  // Lays the admin theme over one page; false when there is no theme.
  bool admin_theme_onto(const std::string& page);
  void theme_background_arrived(const std::optional<std::filesystem::path>& path);

  Links links_;
  std::optional<std::string> requested_theme_bg_;
};

}  // namespace tavelune
