// Printing through the Windows spooler and GDI: capabilities from the driver
// (DeviceCapabilities), pages drawn on a printer device context, jobs followed
// in the spooler by their ids.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "os/system_printer.hpp"
#include "windows/gdi_picture.hpp"
#include "windows/printer_dc.hpp"
#include "windows/spool_job.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

using namespace printer;

// Paper and media names come in fixed cells of 64 characters.
constexpr int NAME_CELL = 64;
// Text of a fixed cell: up to its first NUL, blanks trimmed.
std::string cell_text(const wchar_t* cell) {
  std::wstring_view v(cell, NAME_CELL);
  v = v.substr(0, std::min(v.find(L'\0'), v.size()));
  std::string s = narrow(v);
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// One DeviceCapabilities list: nothing when the driver has none or fails.
template <typename T>
std::vector<T> capability(const std::wstring& printer, WORD what, std::size_t per_entry = 1) {
  const int n = DeviceCapabilitiesW(printer.c_str(), L"", what, nullptr, nullptr);
  if (n <= 0) return {};
  std::vector<T> out(static_cast<std::size_t>(n) * per_entry);
  if (DeviceCapabilitiesW(printer.c_str(), L"", what, reinterpret_cast<LPWSTR>(out.data()), nullptr) <= 0) return {};
  return out;
}

class WinspoolBackend final : public PrinterBackend {
 public:
  std::string module_name() const override { return "Windows Print Spooler"; }
  std::string install_command() const override { return "sc start Spooler"; }
  bool is_available() const override { return true; }

  std::optional<std::string> default_printer() override {
    DWORD n = 0;
    GetDefaultPrinterW(nullptr, &n);
    if (n == 0) return std::nullopt;
    std::wstring name(n, L'\0');
    if (!GetDefaultPrinterW(name.data(), &n)) return std::nullopt;
    name.resize(n > 0 ? n - 1 : 0);
    if (name.empty()) return std::nullopt;
    return narrow(name);
  }

  std::vector<std::string> list_printers() override {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD need = 0, count = 0;
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &need, &count);
    if (need == 0) return {};
    std::vector<BYTE> buf(need);
    if (!EnumPrintersW(flags, nullptr, 4, buf.data(), need, &need, &count)) return {};
    std::vector<std::string> out;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
    for (DWORD i = 0; i < count; ++i) out.push_back(narrow(info[i].pPrinterName));
    return out;
  }

  std::vector<DriverPaper> paper_sizes(const std::string& printer) override {
    const std::wstring p = widen(printer);
    const auto names = capability<wchar_t>(p, DC_PAPERNAMES, NAME_CELL);
    const auto codes = capability<WORD>(p, DC_PAPERS);
    const auto sizes = capability<POINT>(p, DC_PAPERSIZE);
    if (names.empty() || codes.empty() || sizes.empty()) return {};
    std::vector<DriverPaper> out;
    for (std::size_t i = 0; i < names.size() / NAME_CELL; ++i) {
      const long long code = i < codes.size() ? codes[i] : 0;
      const double w = i < sizes.size() ? sizes[i].x / 10.0 : 0, h = i < sizes.size() ? sizes[i].y / 10.0 : 0;
      out.push_back({code, cell_text(&names[i * NAME_CELL]), w, h});
    }
    return out;
  }

  std::vector<MediaType> media_types(const std::string& printer) override {
    const std::wstring p = widen(printer);
    const auto names = capability<wchar_t>(p, DC_MEDIATYPENAMES, NAME_CELL);
    const auto codes = capability<DWORD>(p, DC_MEDIATYPES);
    std::vector<MediaType> out;
    for (std::size_t i = 0; i < names.size() / NAME_CELL; ++i)
      out.push_back({i < codes.size() ? static_cast<long long>(codes[i]) : 0, cell_text(&names[i * NAME_CELL]), ""});
    return out;
  }

  PaperLimits paper_limits(const std::string& printer) override {
    const std::wstring p = widen(printer);
    // Each extent comes back as one value: width in the low word, length in
    // the high word, tenths of a millimetre.
    const int lo = DeviceCapabilitiesW(p.c_str(), L"", DC_MINEXTENT, nullptr, nullptr);
    const int hi = DeviceCapabilitiesW(p.c_str(), L"", DC_MAXEXTENT, nullptr, nullptr);
    if (lo == -1 || hi == -1) return {};
    auto low = [](int v) { return LOWORD(static_cast<DWORD>(v)) / 10.0; };
    auto high = [](int v) { return HIWORD(static_cast<DWORD>(v)) / 10.0; };
    return {low(lo), high(lo), low(hi), high(hi)};
  }

  DeviceMetrics measure(const std::string& printer, const DeviceSetup& setup) override {
    return metrics_of(printer_dc(printer, setup).get());
  }

  int print_page(const std::string& printer, const DeviceSetup& setup, const RgbView& rgb, const PixelRect& rect,
                 const std::string& document_name, const std::optional<std::string>& output_file) override {
    PrinterDc dc = printer_dc(printer, setup);
    const std::wstring doc = widen(document_name);
    const std::wstring out = output_file ? widen(*output_file) : std::wstring();
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = doc.c_str();
    info.lpszOutput = output_file ? out.c_str() : nullptr;
    const int job = StartDocW(dc.get(), &info);
    if (job <= 0) throw std::runtime_error(last_error("StartDoc"));
    try {
      if (StartPage(dc.get()) <= 0) throw std::runtime_error(last_error("StartPage"));
      draw_picture(dc.get(), rgb, rect);
      if (EndPage(dc.get()) <= 0) throw std::runtime_error(last_error("EndPage"));
    } catch (...) {
      AbortDoc(dc.get());
      throw;
    }
    if (EndDoc(dc.get()) <= 0) throw std::runtime_error(last_error("EndDoc"));
    dc.reset();
    // A file written for the job is its end; a printer's job is followed by
    // its id, which the spooler numbers across all printers.
    if (output_file) return 0;
    std::lock_guard lock(mutex_);
    job_printer_[job] = printer;
    return job;
  }

  JobStatus job_status(int job_id) override {
    const std::optional<std::string> printer = printer_of(job_id);
    // A job of an earlier run: no queue holding it means the spooler is done
    // with it, and the spooler drops jobs once they are printed.
    if (!printer) return {JobState::completed, "", "", false};
    const SpoolJobState s = spool_job_state(*printer, job_id);
    JobStatus out;
    out.reasons = s.reason;
    if (s.completed) out.state = JobState::completed;
    else if (s.finished) out.state = JobState::canceled;
    else if (!s.reason.empty()) out.state = JobState::stopped;
    else out.state = JobState::processing;
    if (!s.finished) {
      // A job held up says little itself ("paper out"): the printer's reasons
      // tell whether its trouble stopped it.
      const SpoolPrinterState p = spool_printer_state(*printer);
      out.queue_stopped = p.stopped;
      if (p.stopped && !p.reasons.empty()) out.reasons += (out.reasons.empty() ? "" : " ") + p.reasons;
    }
    return out;
  }

  bool cancel_job(int job_id) override {
    const std::optional<std::string> printer = printer_of(job_id);
    return printer && cancel_spool_job(*printer, job_id);
  }

  int find_job(const std::string& printer, const std::string& document_name) override {
    const int job = find_spool_job(printer, document_name);
    if (job > 0) {
      std::lock_guard lock(mutex_);
      job_printer_[job] = printer;
    }
    return job;
  }

  PrinterStatus printer_status(const std::string& printer) override {
    const SpoolPrinterState s = spool_printer_state(printer);
    return {s.found, s.stopped, true, s.reasons, ""};
  }

  PrinterLook printer_look(const std::string& printer) override {
    const SpoolPrinterState s = spool_printer_state(printer);
    PrinterLook look;
    look.name = printer;
    look.found = s.found;
    if (!s.found) look.error = "printer " + printer + " tidak ada";
    look.state = s.stopped ? "stopped" : s.printing ? "processing" : "idle";
    std::size_t pos = 0;
    while (pos < s.reasons.size()) {
      const std::size_t end = std::min(s.reasons.find(' ', pos), s.reasons.size());
      if (end > pos) look.reasons.push_back(s.reasons.substr(pos, end - pos));
      pos = end + 1;
    }
    look.jobs_waiting = s.jobs;
    look.paused_by_hand = s.paused;
    return look;
  }

  bool resume_printer(const std::string& printer) override { return resume_spool_printer(printer); }

 private:
  std::optional<std::string> printer_of(int job_id) {
    {
      std::lock_guard lock(mutex_);
      const auto it = job_printer_.find(job_id);
      if (it != job_printer_.end()) return it->second;
    }
    std::optional<std::string> found = printer_holding_job(job_id);
    if (found) {
      std::lock_guard lock(mutex_);
      job_printer_[job_id] = *found;
    }
    return found;
  }
  std::mutex mutex_;
  // The printer of each job submitted or found in this run: the spooler's
  // job calls go through a handle of the job's printer.
  std::map<int, std::string> job_printer_;
};

}  // namespace

std::shared_ptr<PrinterBackend> make_system_printer_backend() { return std::make_shared<WinspoolBackend>(); }

}  // namespace tavelune::os
