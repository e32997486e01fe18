#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/printer/page_image.hpp"
#include "core_logic/printer/paper.hpp"
#include "core_logic/printer/print_geometry.hpp"
#include "core_logic/printer/print_job.hpp"
#include "core_logic/printer/printer_readiness.hpp"

namespace tavelune::printer {

// What a job asks of the driver: the device set-up of one print.
struct DeviceSetup {
  std::optional<long long> paper_id;                    // a driver paper code
  std::optional<bool> landscape;
  std::optional<std::pair<double, double>> kertas_mm;   // custom size when no code
  std::optional<std::string> kualitas;
  long long media = 0;
};

// The system's printing stack, as the printer functions need it. Implemented
// by the platform layer; every method reports failure by its result or by
// throwing std::exception with the real reason.
class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;
  virtual std::string module_name() const = 0;      // named in messages
  virtual std::string install_command() const = 0;
  virtual bool is_available() const = 0;
  virtual std::optional<std::string> default_printer() = 0;
  virtual std::vector<std::string> list_printers() = 0;
  virtual std::vector<DriverPaper> paper_sizes(const std::string& printer) = 0;
  virtual std::vector<MediaType> media_types(const std::string& printer) = 0;
  virtual PaperLimits paper_limits(const std::string& printer) = 0;
  // The sheet the driver sets up for `setup`, in device pixels.
  virtual DeviceMetrics measure(const std::string& printer, const DeviceSetup& setup) = 0;
  // One document with one page: `rgb` stretched into `rect`, in device pixels
  // from the top-left of the printable area (it may reach past the sheet).
  // Returns the spooler's job id; 0 when the page went to `output_file` and
  // there is no job to follow.
  virtual int print_page(const std::string& printer, const DeviceSetup& setup, const RgbView& rgb, const PixelRect& rect,
                         const std::string& document_name, const std::optional<std::string>& output_file) = 0;

  // Following jobs: the state of a job by id, giving a job up, and the id of
  // the newest job of `printer` named `document_name` (0: none), so that a
  // job whose id was never learnt can still be found.
  virtual JobStatus job_status(int job_id) = 0;
  virtual bool cancel_job(int job_id) = 0;
  virtual int find_job(const std::string& printer, const std::string& document_name) = 0;
  virtual PrinterStatus printer_status(const std::string& printer) = 0;
  // Whether a submission of `document_name` may still reach the spooler: its
  // call was given up (print_page failed) but has not come back yet. Until it
  // has, a lookup by name proves nothing.
  virtual bool still_submitting(const std::string& document_name) {
    (void)document_name;
    return false;
  }

  // Watching the printer: everything the spooler says about it (by default
  // what printer_status knows, without supplies and waiting jobs), and letting
  // a stopped queue go on (false: the spooler refused, or cannot).
  virtual PrinterLook printer_look(const std::string& printer);
  virtual bool resume_printer(const std::string& printer);
};

void set_backend(std::shared_ptr<PrinterBackend> backend);
std::shared_ptr<PrinterBackend> backend();

}  // namespace tavelune::printer
