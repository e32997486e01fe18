#include "core_logic/printer/printer_readiness.hpp"

#include <algorithm>

#include "core_logic/printer/print_trouble.hpp"

namespace tavelune::printer {
namespace {

bool ends_with(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string details(const PrinterLook& look) {
  std::string d = look.state;
  if (!look.reasons.empty()) d += "; " + joined(look.reasons);
  if (!look.message.empty()) d += "; " + look.message;
  if (!look.accepting) d += "; tidak menerima cetakan";
  if (look.jobs_waiting > 0) d += "; " + std::to_string(look.jobs_waiting) + " cetakan menunggu";
  for (const auto& m : look.markers)
    if (m.level >= 0) d += "; " + m.name + " " + std::to_string(m.level) + "%";
  return d;
}

}  // namespace

Severity severity_of(const std::string& reason) {
  if (ends_with(reason, "-report")) return Severity::report;
  if (ends_with(reason, "-warning")) return Severity::warning;
  return Severity::error;
}

PrinterLook bounded_look(PrinterLook look) {
  // What the scheduler says goes into the log, the heartbeat and the
  // inspector: a driver that reports without end is cut to a sane size.
  constexpr std::size_t MAX_REASONS = 32, MAX_MARKERS = 16, MAX_TEXT = 200;
  // Cut before a character, never inside one: a split UTF-8 sequence would
  // make every record that carries the text unwritable as JSON.
  const auto cut = [](std::string& s) {
    if (s.size() <= MAX_TEXT) return;
    std::size_t end = MAX_TEXT;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
  };
  if (look.reasons.size() > MAX_REASONS) look.reasons.resize(MAX_REASONS);
  for (auto& reason : look.reasons) cut(reason);
  if (look.markers.size() > MAX_MARKERS) look.markers.resize(MAX_MARKERS);
  for (auto& m : look.markers) {
    cut(m.name);
    cut(m.type);
    m.level = std::clamp(m.level, -3, 100);   // below 0: the printer's "unknown" and "unavailable"
  }
  cut(look.name);
  cut(look.message);
  cut(look.error);
  look.jobs_waiting = std::clamp(look.jobs_waiting, 0, 100000);
  return look;
}

PrinterReadiness readiness_of(const PrinterLook& raw) {
  const PrinterLook look = bounded_look(raw);
  PrinterReadiness r;
  r.known = true;
  r.look = look;
  if (!look.found) {
    r.customer = look.error == NO_ANSWER ? NO_ANSWER : "Printer tidak tersambung";
    r.operator_text = r.customer + " (" + (look.error.empty() ? "antrean " + look.name + " tidak ada" : look.error) + ")";
    return r;
  }
  for (const auto& reason : look.reasons)
    if (severity_of(reason) == Severity::warning) r.warnings.push_back(reason);
  // A printer error blocks even while the queue still takes jobs: they would
  // only wait; one without words of its own blocks too. A queue that stands
  // still or refuses jobs blocks whatever it says.
  const std::string trouble = error_trouble(joined(look.reasons));
  const bool halted = look.state == "stopped" || !look.accepting;
  // A queue paused by hand waits for the hand, whatever the printer says.
  r.stopped_by_error = look.state == "stopped" && !trouble.empty() && !look.paused_by_hand;
  r.customer = !trouble.empty() ? trouble : halted ? "Printer dijeda" : READY_TEXT;
  r.ready = trouble.empty() && !halted;
  r.operator_text = r.customer + " (" + details(look) + ")";
  return r;
}

}  // namespace tavelune::printer
