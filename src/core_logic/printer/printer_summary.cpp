/*
 * Settles on a printer name first, then builds the paper text. The name comes from the
 * configuration or, when that is blank, from the spooler's default. The paper comes from the
 * configured key or, without one, from the driver paper id looked up under that name.
 */
#include "core_logic/printer/printer_summary.hpp"

#include "core_logic/format_number.hpp"
#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/printer_handler.hpp"
#include "core_logic/printer/timed_backend.hpp"

namespace tavelune::printer {

Record printer_summary(const Record& config) {
  Record h = Record::object();
  std::string printer_name = text_or(config, "printer_name", "");
  auto b = backend();
  if (!b || !b->is_available()) {
    h["printer"] = (b ? b->module_name() : std::string("CUPS")) + " belum terpasang";
    return h;
  }
  try {
    // The default is written back into printer_name because the paper lookup below needs it too.
    if (printer_name.empty()) printer_name = b->default_printer().value_or("");
    h["printer"] = printer_name.empty() ? "(tidak ada)" : printer_name;
  } catch (const NoAnswer&) {
    h["printer"] = NO_ANSWER;
  } catch (const std::exception&) {
    h["printer"] = "galat: RuntimeError";
  }
  std::string paper = "bawaan driver";
  const std::string key = text_or(config, "paper_key", "");
  const double w = number_or(config, "paper_w_mm", 0), hh = number_or(config, "paper_h_mm", 0);
  if (!key.empty()) {
    const auto colon = key.find(':');
    // A key "drv:4R" shows as "4R"; a key without a colon is shown whole.
    paper = colon == std::string::npos ? key : key.substr(colon + 1);
    // One missing side leaves the size out altogether: 100 and 0 add nothing.
    if (w != 0 && hh != 0) paper += " " + fixed(w, 0) + "x" + fixed(hh, 0) + "mm";
  } else if (const long long id = int_or(config, "paper_id", 0); id && !printer_name.empty()) {
    for (const auto& p : paper_sizes(printer_name))
      if (p.code == id) paper = p.name;
  }
  std::string kertas = paper + " - " + text_or(config, "print_fit", "pas");
  if (auto q = text_or(config, "print_quality", ""); !q.empty()) kertas += " - " + q;
  if (bool_or(config, "print_borderless", false)) kertas += " - borderless";
  h["kertas"] = kertas;
  return h;
}

}  // namespace tavelune::printer
