#include "ui_screens/inspector/printer_devices.hpp"

namespace tavelune::inspector {

PrinterDevices PrinterDevices::system() {
  return {
      [] { return printer::list_printers(); },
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
