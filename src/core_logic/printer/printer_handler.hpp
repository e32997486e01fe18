#pragma once
#include <chrono>
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/printer/paper.hpp"
#include "core_logic/printer/print_geometry.hpp"
#include "core_logic/printer/job_follow.hpp"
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

// Told about each sheet of a followed print, so that it can be recorded
// before and after it reaches the spooler.
struct SheetHooks {
  virtual ~SheetHooks() = default;
  // Before sheet `index` is submitted: the job's name (recorded by then).
  virtual std::string before_submit(std::size_t index) = 0;
  virtual void submitted(std::size_t index, int job_id) = 0;
  // How the sheet ended; not called while it may still print (unsettled or
  // waiting for the printer).
  virtual void ended(std::size_t index, const JobOutcome& outcome) = 0;
};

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
  // Above zero: the printer must be ready before the first sheet, and each
  // sheet is followed to its end (at most this long) before the next is
  // submitted; only completed sheets count. Zero: sheets are only handed over.
  std::chrono::milliseconds follow_limit{0};
  SheetHooks* hooks = nullptr;
};
struct PrintResult {
  bool ok;
  std::string message;     // success: what was printed; failure: the reason in full
  std::string trouble{};   // failure of a followed print: the reason in customer words
  int sheets_done = 0;     // sheets completed (followed) or handed over
  bool unsettled = false;  // a sheet may still print: the spooler did not answer, or it waits
  std::string reason{};    // failure: the reason in full, without the count of sheets
  bool waiting = false;    // that sheet waits in a queue a printer error stopped
};
PrintResult print_image(const PrintRequest& request);

// The operator's test page: drawn, saved as "tavelune_uji_cetak.png" in
// test_page_folder() (the kiosk's private temporary folder, else the cache
// folder of the application) and printed portrait. `request.path` and `landscape` are ignored.
PrintResult test_page(PrintRequest request);
cv::Mat draw_test_page(const std::string& printer_name, const std::string& paper_line);
std::filesystem::path test_page_folder();

}  // namespace tavelune::printer
