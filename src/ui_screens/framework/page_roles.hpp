#pragma once
#include <string>

#include "core_logic/record.hpp"

namespace tavelune {

// The few things the controller asks of particular screens, each a role a
// screen (or a test's stand-in) takes on; the page base knows none of them.

// The screen holding the customer's open payment.
class PaymentHolder {
 public:
  virtual ~PaymentHolder() = default;
  virtual Record current_payment() const = 0;   // null when none
  virtual void drop_payment() = 0;
};

// The pairing screen's status line.
class PairingStatus {
 public:
  virtual ~PairingStatus() = default;
  virtual void set_status(const std::string& text, const std::string& colour) = 0;
};

// A screen whose choices are built from the server's content.
class ContentChoices {
 public:
  virtual ~ContentChoices() = default;
  virtual void build_options(bool redraw) = 0;
};

}  // namespace tavelune
