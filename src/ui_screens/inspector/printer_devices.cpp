/*
 * Binds the printer section's device functions to the printer module. They are plain forwards
 * except for the list, which lets the spooler's silence through as an exception.
 */
#include "ui_screens/inspector/printer_devices.hpp"

#include "core_logic/printer/timed_backend.hpp"

namespace tavelune::inspector {

namespace {

// As printer::list_printers, except that a spooler that keeps silent is told
// apart from one without printers.
std::vector<std::string> list_or_no_answer() {
  // Without a usable backend the list is empty, which reads as no printer installed.
  auto b = printer::backend();
  if (!b || !b->is_available()) return {};
  try {
    return b->list_printers();
  } catch (const printer::NoAnswer&) {
    // This handler stands before the general one, so that silence reaches the caller while other
    // failures become an empty list.
    throw;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

PrinterDevices PrinterDevices::system() {
  return {
      [] { return list_or_no_answer(); },
      [] { return printer::default_printer(); },
      [](const std::string& name) { return printer::paper_options(name); },
      [](const std::string& name) { return printer::media_types(name); },
      [](const std::optional<printer::PaperOption>& option, const std::string& name) {
        return printer::cek_kertas(option, name);
      },
      [](const std::string& name, std::optional<long long> paper_id, std::optional<std::pair<double, double>> mm) {
        return printer::margin_info(name, paper_id, mm);
      },
      [](const printer::PrintRequest& request) { return printer::test_page(request); },
  };
}

}  // namespace tavelune::inspector
