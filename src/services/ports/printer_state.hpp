#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core_logic/printer/printer_readiness.hpp"

namespace tavelune {

// The kiosk's printer as the session, the heartbeat and the inspector see it:
// the last look at it, and whether sessions need it at all.
class PrinterState {
 public:
  virtual ~PrinterState() = default;
  // The last look; not known before the first one came back.
  virtual const printer::PrinterReadiness& readiness() const = 0;
  // The configuration's printer_required (default true): false sells
  // sessions for download only while the printer cannot print.
  virtual bool printer_required() const = 0;
  // Resumes the printer's queue at once (the operator's button).
  virtual void resume_now() = 0;
  // `listener` runs on the GUI thread after every change of the readiness.
  virtual void on_change(std::function<void()> listener) = 0;

  // Why the printer cannot print now; nullopt when it can, or before the
  // first look (nothing is refused on no knowledge).
  std::optional<std::string> print_trouble() const {
    const auto& r = readiness();
    if (!r.known || r.ready) return std::nullopt;
    return r.customer;
  }
  // Why no session may be sold now; nullopt when one may.
  std::optional<std::string> sale_blocked() const {
    if (!printer_required()) return std::nullopt;
    return print_trouble();
  }
};

}  // namespace tavelune
