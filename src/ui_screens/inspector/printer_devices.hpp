#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/printer/printer_handler.hpp"

// The printer queries and the test page of the printer section, replaceable
// in tests. An empty printer name means the default printer. Each is called
// on a worker; list_printers throws printer::NoAnswer when the spooler keeps
// silent, the others answer with what they know.
namespace tavelune::inspector {

struct PrinterDevices {
  std::function<std::vector<std::string>()> list_printers;
  std::function<std::optional<std::string>()> default_printer;
  std::function<std::vector<printer::PaperOption>(const std::string& printer)> paper_options;
  std::function<std::vector<printer::MediaType>(const std::string& printer)> media_types;
  std::function<printer::PaperCheck(const std::optional<printer::PaperOption>& option, const std::string& printer)>
      cek_kertas;
  std::function<printer::MarginRecord(const std::string& printer, std::optional<long long> paper_id,
                                      std::optional<std::pair<double, double>> kertas_mm)>
      margin_info;
  std::function<printer::PrintResult(const printer::PrintRequest& request)> test_page;

  // The kiosk's own printing stack.
  static PrinterDevices system();
};

}  // namespace tavelune::inspector
