#pragma once
#include <optional>
#include <string>

namespace tavelune {

// The screens as a service sees them: which one shows, how to show another,
// and the countdown hooks of a screen. The window implements it.
class ScreenPort {
 public:
  virtual ~ScreenPort() = default;

  virtual void show(const std::string& page) = 0;
  virtual void redraw_shown() = 0;
  // The printer's state changed: the shown screen follows it (by default it
  // is drawn again).
  virtual void printer_changed() { redraw_shown(); }
  virtual std::optional<std::string> shown() const = 0;
  virtual bool edit_mode() const = 0;
  virtual bool has_page(const std::string& page) const = 0;

  // The seconds `page` gives the customer; nullopt when there is no such page.
  virtual std::optional<int> timer_seconds(const std::string& page) = 0;
  virtual void timer_tick(const std::string& page, int seconds_left) = 0;
  virtual void timer_expired(const std::string& page) = 0;
  // The customer is paying by QRIS on `page`: the countdown stands still.
  virtual bool payment_pending(const std::string& page) = 0;
  // The pairing screen's status line.
  virtual void tell_pairing_status(const std::string& status) = 0;
};

}  // namespace tavelune
