#pragma once
#include <optional>
#include <string>

#include "core_logic/record.hpp"

namespace tavelune {

// The screens as the page styles see them: a screen takes up its changed
// style or drops its moved positions, every screen takes up the background,
// and what a screen's look starts from (its fresh record, the theme's font
// and accent, the presets the inspector offers). The window implements it.
class StyledScreens {
 public:
  virtual ~StyledScreens() = default;

  // `page` draws itself again in the style its record holds now.
  virtual void restyle(const std::string& page) = 0;
  // `page` puts what the operator moved back where it was laid out.
  virtual void reset_positions(const std::string& page) = 0;
  // Every screen takes up the background and global settings again.
  virtual void background_changed() = 0;
  // While the operator edits, the admin theme is not laid over the screens.
  virtual bool edit_mode() const = 0;

  // A fresh record for `page`.
  virtual Record default_style(const std::string& page) const = 0;
  virtual std::string font_family() const = 0;
  virtual std::string accent_color() const = 0;
  // The shape, colour and font a theme preset gives (none: no such preset).
  virtual std::optional<Record> preset_style(const std::string& key) const = 0;
};

}  // namespace tavelune
