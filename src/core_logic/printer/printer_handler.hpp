#pragma once
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/printer/paper.hpp"
#include "core_logic/printer/print_geometry.hpp"
#include "core_logic/printer/printer_backend.hpp"

// Printer capabilities, paper options, the print job and the test page, on
// whatever printing stack the platform layer supplies (set_backend).
namespace tavelune::printer {

bool is_available();
std::optional<std::string> default_printer();
std::vector<std::string> list_printers();
std::vector<DriverPaper> paper_sizes(const std::string& printer_name = "");
std::vector<MediaType> media_types(const std::string& printer_name = "");
PaperLimits paper_limits(const std::string& printer_name = "");
std::vector<PaperOption> paper_options(const std::string& printer_name = "");
std::optional<PaperOption> find_paper(const std::string& kunci, const std::string& printer_name = "");
MarginRecord margin_info(const std::string& printer_name = "", std::optional<long long> paper_id = std::nullopt,
                         std::optional<std::pair<double, double>> kertas_mm = std::nullopt);

struct PaperCheck {
  bool diterima = false;
  std::pair<double, double> diminta{0, 0}, didapat{0, 0};
  double margin_mm = 0;
  bool borderless = false;
  std::string pesan;
  Record to_record() const;
};
PaperCheck cek_kertas(const std::optional<PaperOption>& opsi, const std::string& printer_name = "");

struct PrintRequest {
  std::filesystem::path path;
  int copies = 1;
  std::string printer_name;
  std::optional<long long> paper_id;
  std::optional<bool> landscape;
  std::string muat = "pas";
  std::optional<std::string> output_file;
  std::optional<std::pair<double, double>> kertas_mm;
  std::optional<std::string> kualitas;
  long long media = 0;
  bool borderless = false;
};
struct PrintResult {
  bool ok;
  std::string message;
};
PrintResult print_image(const PrintRequest& request);

// The operator's test page: drawn, saved as "tavelune_uji_cetak.png" in
// TEMP (else the system's temporary folder, else the current folder) and
// printed portrait. `request.path` and `landscape` are ignored.
PrintResult test_page(PrintRequest request);
cv::Mat draw_test_page(const std::string& printer_name, const std::string& paper_line);
std::filesystem::path test_page_folder();

}  // namespace tavelune::printer
