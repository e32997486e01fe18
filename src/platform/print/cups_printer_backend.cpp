// Printing through CUPS: capabilities from the destination's media database,
// jobs as one-page PDFs drawn by us and submitted with libcups.
#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "core_logic/format_number.hpp"
#include "os/private_folder.hpp"
#include "os/system_printer.hpp"
#include "print/cups_jobs.hpp"
#include "print/pdf_page.hpp"
#include "print/ppd_media_names.hpp"

namespace tavelune::os {
namespace {

using namespace printer;

// Both measure and print_page convert with this value, so a rectangle laid out from the measured
// figures fits the page that is drawn.
constexpr int DPI = 300;

// Windows paper numbers for the sizes that have one, so a config.json means the
// same paper on either system. Other sizes get a code derived from their size.
struct KnownPaper {
  long long code;
  // Millimetres, in portrait.
  double w, h;
};
constexpr std::array<KnownPaper, 9> WINDOWS_PAPERS{{{1, 215.9, 279.4}, {5, 215.9, 355.6}, {7, 184.2, 266.7},
                                                    {8, 297, 420},     {9, 210, 297},     {11, 148, 210},
                                                    {13, 182, 257},    {43, 100, 148},    {70, 105, 148}}};

// Numbers a paper by its size and edges alone, so a saved code finds the same paper in a later
// run; changing the formula would break saved codes. A borderless sheet gets no Windows number,
// which keeps the two variants of one size apart: 210 x 297 with margins is 9, borderless it is
// 1210029701.
long long paper_code(double w, double h, bool borderless) {
  if (!borderless)
    for (const auto& k : WINDOWS_PAPERS)
      if (std::fabs(k.w - w) < 0.6 && std::fabs(k.h - h) < 0.6) return k.code;
  // Height and flag share the last five digits, which assumes sheets shorter than 1000 mm.
  return 1000000000LL + std::llround(w * 10) * 100000LL + std::llround(h * 10) * 10 + (borderless ? 1 : 0);
}

bool is_borderless(const cups_size_t& s) { return s.left == 0 && s.right == 0 && s.top == 0 && s.bottom == 0; }
// CUPS gives media lengths in hundredths of a millimetre: 21000 is 210 mm.
double mm(int hundredths) { return hundredths / 100.0; }

// A destination and its capabilities, released on scope exit.
struct Dest {
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  // Both handles are set once construction has succeeded, so the methods use them unchecked.
  explicit Dest(const std::string& name) {
    dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) throw std::runtime_error("printer '" + name + "' not found (" + cupsLastErrorString() + ")");
    info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) throw std::runtime_error("printer '" + name + "' does not answer (" + std::string(cupsLastErrorString()) + ")");
  }
  ~Dest() {
    if (info) cupsFreeDestInfo(info);
    if (dest) cupsFreeDests(1, dest);
  }
  Dest(const Dest&) = delete;
  Dest& operator=(const Dest&) = delete;

  std::vector<cups_size_t> media() const {
    std::vector<cups_size_t> out;
    const int n = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < n; ++i) {
      // An index that libcups cannot fill is skipped, so the list may be shorter than the count.
      cups_size_t s{};
      if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &s)) out.push_back(s);
    }
    return out;
  }
  // The scheduler's own translation, else the driver's name of a PPD size of
  // the same dimensions and edges, else the standard keyword.
  std::string display_name(const cups_size_t& s, const std::vector<os::PpdPageSize>& ppd_sizes) const {
    // The library call takes a mutable pointer, so it gets a copy.
    cups_size_t copy = s;
    const char* n = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &copy);
    std::string name = n && *n ? n : s.media;
    // A name equal to the keyword means that nothing was translated.
    if (name == s.media)
      for (const auto& z : ppd_sizes)
        if (std::abs(z.width_mm - mm(s.width)) < 0.5 && std::abs(z.length_mm - mm(s.length)) < 0.5 &&
            z.borderless == is_borderless(s)) {
          name = z.text;
          break;
        }
    // Leaving out the first letter matches "Borderless" and "borderless" alike, so a name that
    // already says it is not marked twice.
    if (is_borderless(s) && name.find("orderless") == std::string::npos) name += " (Borderless)";
    return name;
  }
  // Lists the option's values as text, with numbers in decimal, so keyword and integer options
  // read alike. An option the destination does not report gives an empty list.
  std::vector<std::string> supported(const char* option) const {
    std::vector<std::string> out;
    ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, option);
    for (int i = 0; a && i < ippGetCount(a); ++i) {
      if (const char* s = ippGetString(a, i, nullptr)) out.emplace_back(s);
      else out.push_back(std::to_string(ippGetInteger(a, i)));
    }
    return out;
  }
};

// Finds the first media-size entry whose two dimensions are both ranges; fixed sizes hold plain
// integers and are passed over. A width range of 7620 to 21590 becomes 76.2 to 215.9 mm. nullopt
// means the driver reports no custom sizes.
std::optional<PaperLimits> custom_range(const Dest& d) {
  ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, d.dest, d.info, "media-size");
  for (int i = 0; a && i < ippGetCount(a); ++i) {
    ipp_t* col = ippGetCollection(a, i);
    ipp_attribute_t* x = col ? ippFindAttribute(col, "x-dimension", IPP_TAG_RANGE) : nullptr;
    ipp_attribute_t* y = col ? ippFindAttribute(col, "y-dimension", IPP_TAG_RANGE) : nullptr;
    if (!x || !y) continue;
    int xmax = 0, ymax = 0;
    const int xmin = ippGetRange(x, 0, &xmax), ymin = ippGetRange(y, 0, &ymax);
    return PaperLimits{mm(xmin), mm(ymin), mm(xmax), mm(ymax)};
  }
  return std::nullopt;
}

// The paper the driver uses when nothing is asked: its "media-default".
cups_size_t default_media(const Dest& d) {
  auto all = d.media();
  if (all.empty()) throw std::runtime_error("printer reports no paper sizes");
  ipp_attribute_t* def = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.dest, d.info, CUPS_MEDIA);
  const char* name = def ? ippGetString(def, 0, nullptr) : nullptr;
  if (name)
    for (const auto& m : all)
      if (std::string(m.media) == name && !is_borderless(m)) return m;
  // With no default named, or only a borderless one of that name, the first paper listed is used,
  // whatever its margins.
  return all.front();
}

// Media names are IPP keywords: a decimal point under every locale.
std::string mm_text(double v) { return shortest(std::round(v * 100) / 100); }

// The media the driver sets up for a request: the coded paper; else the custom
// size when the driver takes custom sizes in that range; else (as drivers that
// ignore a size do) its default paper.
cups_size_t media_for(const Dest& d, const DeviceSetup& setup) {
  // A paper code takes precedence over a size in millimetres. A code that no current paper has
  // leads to the default paper, and the size is not tried.
  if (setup.paper_id) {
    for (const auto& m : d.media())
      if (paper_code(mm(m.width), mm(m.length), is_borderless(m)) == *setup.paper_id) return m;
  } else if (setup.kertas_mm) {
    const auto [w, h] = *setup.kertas_mm;
    // Half a millimetre of slack absorbs rounding: with a minimum of 76.2 mm, a request for 76
    // still passes.
    if (auto r = custom_range(d); r && w >= r->min_w - 0.5 && w <= r->max_w + 0.5 && h >= r->min_h - 0.5 && h <= r->max_h + 0.5) {
      cups_size_t s = default_media(d);   // keeps the driver's usual margins
      const std::string dims = mm_text(w) + "x" + mm_text(h) + "mm";
      // print_page sends only this name to the scheduler, so it has to carry the dimensions
      // itself.
      std::snprintf(s.media, sizeof s.media, "custom_%s_%s", dims.c_str(), dims.c_str());
      // Pixel sizes are computed from these fields, so they must agree with the name above.
      s.width = static_cast<int>(std::lround(w * 100));
      s.length = static_cast<int>(std::lround(h * 100));
      return s;
    }
  }
  return default_media(d);
}

// There are 2540 hundredths of a millimetre to the inch: 21000 gives 2480 pixels at 300 DPI.
int px(int hundredths_mm) { return static_cast<int>(std::lround(hundredths_mm / 2540.0 * DPI)); }

// Keeps no state: methods that need a destination open it anew, so their answers follow the queue
// as it is now. The codes handed out by paper_sizes and media_types come back in a DeviceSetup and
// are resolved by computing the lists again, so listing and lookup must use the same rules.
class CupsBackend final : public PrinterBackend {
 public:
  std::string module_name() const override { return "CUPS (libcups2)"; }
  std::string install_command() const override { return "sudo apt-get install cups libcups2"; }
  bool is_available() const override { return true; }

  std::optional<std::string> default_printer() override {
    // A null name asks for the user's or system's default destination.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return std::nullopt;
    std::string name = dest->name;
    cupsFreeDests(1, dest);
    return name;
  }

  std::vector<std::string> list_printers() override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> out;
    // An instance is a saved set of options for a queue, so listing it would show the same printer
    // twice.
    for (int i = 0; i < n; ++i)
      if (!dests[i].instance) out.emplace_back(dests[i].name);
    cupsFreeDests(n, dests);
    return out;
  }

  std::vector<DriverPaper> paper_sizes(const std::string& printer) override {
    Dest d(printer);
    const std::vector<os::PpdPageSize> ppd_sizes = os::ppd_page_sizes(printer);
    std::vector<DriverPaper> out;
    for (const auto& s : d.media()) {
      const double w = mm(s.width), h = mm(s.length);
      const long long code = paper_code(w, h, is_borderless(s));
      // media_for takes the first paper with a given code, so only that first one is offered; a
      // later one could never be selected.
      if (std::any_of(out.begin(), out.end(), [&](const DriverPaper& p) { return p.code == code; })) continue;
      out.push_back({code, d.display_name(s, ppd_sizes), w, h});
    }
    return out;
  }

  std::vector<MediaType> media_types(const std::string& printer) override {
    Dest d(printer);
    std::vector<MediaType> out;
    // Kinds without a fixed number get 256 plus their place in the driver's list. The counter
    // advances for the fixed ones too: "stationery", "cardstock", "envelope" give 1, 257, 258.
    long long next = 256;
    const auto driver_names = ppd_media_type_names(printer);
    for (const auto& keyword : d.supported(CUPS_MEDIA_TYPE)) {
      long long code = next++;
      if (keyword == "stationery" || keyword == "plain" || keyword == "Plain") code = 1;
      else if (keyword == "transparency") code = 2;
      else if (keyword.find("glossy") != std::string::npos || keyword == "Glossy") code = 3;
      // An operator picks among the driver's own names; the job sends the keyword.
      std::string shown = keyword;
      // The driver's name comes first, then the CUPS translation, then the bare keyword.
      if (auto it = driver_names.find(keyword); it != driver_names.end()) shown = it->second;
      else if (const char* l = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, d.dest, d.info, CUPS_MEDIA_TYPE, keyword.c_str()); l && *l)
        shown = l;
      out.push_back({code, shown, keyword});
    }
    return out;
  }

  PaperLimits paper_limits(const std::string& printer) override {
    Dest d(printer);
    PaperLimits l;
    // Custom-size ranges when the driver has them, else the extremes of its papers.
    if (auto r = custom_range(d)) return *r;
    // Width and height extremes are taken separately, so the limits may come from different
    // papers: 100 x 300 and 210 x 297 give widths of 100 to 210 and heights of 297 to 300.
    bool first = true;
    for (const auto& s : d.media()) {
      const double w = mm(s.width), h = mm(s.length);
      if (first) l = {w, h, w, h};
      l.min_w = std::min(l.min_w, w), l.min_h = std::min(l.min_h, h);
      l.max_w = std::max(l.max_w, w), l.max_h = std::max(l.max_h, h);
      first = false;
    }
    return l;
  }

  DeviceMetrics measure(const std::string& printer, const DeviceSetup& setup) override {
    Dest d(printer);
    const cups_size_t s = media_for(d, setup);
    DeviceMetrics m;
    m.dpi = DPI;
    m.sheet_w = px(s.width);
    m.sheet_h = px(s.length);
    // Margins are subtracted before rounding. A width of 10000 with margins of 300 gives 1110
    // pixels, while rounding each part first would give 1111.
    m.printable_w = px(s.width - s.left - s.right);
    m.printable_h = px(s.length - s.top - s.bottom);
    m.offset_x = px(s.left);
    m.offset_y = px(s.top);
    if (setup.landscape.value_or(false)) {
      // The top margin becomes the left offset. print_page makes the same swap for its own
      // offsets, so the two must change together.
      std::swap(m.sheet_w, m.sheet_h);
      std::swap(m.printable_w, m.printable_h);
      std::swap(m.offset_x, m.offset_y);
    }
    return m;
  }

  JobStatus job_status(int job_id) override { return cups_job_status(job_id); }
  bool cancel_job(int job_id) override { return cups_cancel_job(job_id); }
  // The name to look for is the document name given to print_page, which submits it as the job's
  // title.
  int find_job(const std::string& printer, const std::string& document_name) override {
    return cups_find_job(printer, document_name);
  }
  PrinterStatus printer_status(const std::string& printer) override { return cups_printer_status(printer); }
  PrinterLook printer_look(const std::string& printer) override { return cups_printer_look(printer); }
  bool resume_printer(const std::string& printer) override { return cups_resume_printer(printer); }

  // Draws the picture at r on a one-page PDF, then either writes it to output_file and returns 0,
  // or submits it and returns the scheduler's job id, which is not 0. Failures throw.
  int print_page(const std::string& printer, const DeviceSetup& setup, const RgbView& view, const PixelRect& r,
                 const std::string& document_name, const std::optional<std::string>& output_file) override {
    Dest d(printer);
    const cups_size_t s = media_for(d, setup);
    const bool landscape = setup.landscape.value_or(false);
    const int sheet_w = landscape ? px(s.length) : px(s.width), sheet_h = landscape ? px(s.width) : px(s.length);
    // Job coordinates start at the printable area, as on a printer device
    // context; the page starts at the sheet edge.
    const int off_x = landscape ? px(s.top) : px(s.left), off_y = landscape ? px(s.left) : px(s.top);
    // Wraps the caller's pixels without copying them, so view.bytes must stay valid until the page
    // is drawn. The cast is there because cv::Mat takes a mutable pointer.
    const cv::Mat rgb(view.height, view.width, CV_8UC3, const_cast<unsigned char*>(view.bytes), view.stride);
    // With a left margin of 300, which is 35 pixels, an r.x of 10 lands at 45 from the sheet edge.
    const std::string pdf = pdf_page(sheet_w, sheet_h, DPI, rgb, cv::Rect(r.x + off_x, r.y + off_y, r.w, r.h));
    if (output_file) {
      std::ofstream out(*output_file, std::ios::binary);
      out.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
      // A stream stays failed after its first error, so this one test also covers a failed open or
      // write.
      if (!out.flush()) throw std::runtime_error("cannot write " + *output_file);
      return 0;
    }
    // The job holds the customer's picture: it waits in the kiosk's private
    // folder, in a file created afresh, until the scheduler has taken it.
    const auto folder = private_temp_folder();
    if (!folder) throw std::runtime_error("no private temporary folder for the print job");
    std::string error;
    const auto written = write_new_private_file(*folder, "tavelune-job-", ".pdf", pdf, error);
    if (!written) throw std::runtime_error("cannot write the print job: " + error);
    const std::filesystem::path tmp = *written;
    cups_option_t* options = nullptr;
    int n = 0;
    n = cupsAddOption(CUPS_MEDIA, s.media, n, &options);
    // The page is already laid out for this exact sheet; scaling it would shift and shrink the
    // picture.
    n = cupsAddOption("print-scaling", "none", n, &options);
    n = cupsAddOption("fit-to-page", "false", n, &options);
    if (landscape) n = cupsAddOption(CUPS_ORIENTATION, CUPS_ORIENTATION_LANDSCAPE, n, &options);
    if (setup.kualitas) {
      const std::string q = *setup.kualitas;
      // An unknown quality word gives null and adds no option, leaving the choice to the queue.
      const char* ipp = q == "tinggi" ? CUPS_PRINT_QUALITY_HIGH : q == "standar" ? CUPS_PRINT_QUALITY_NORMAL
                      : (q == "draft" || q == "rendah") ? CUPS_PRINT_QUALITY_DRAFT : nullptr;
      if (ipp) n = cupsAddOption(CUPS_PRINT_QUALITY, ipp, n, &options);
    }
    if (setup.media) {
      // The code is turned back into a keyword by listing the types again; a code that matches
      // none adds no option.
      for (const auto& t : media_types(printer))
        if (t.code == setup.media)
          n = cupsAddOption(CUPS_MEDIA_TYPE, (t.keyword.empty() ? t.name : t.keyword).c_str(), n, &options);
    }
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), tmp.c_str(), document_name.c_str(), n, options);
    cupsFreeOptions(n, options);
    std::error_code ec;
    // The file goes before the result is checked, so a refused job does not leave the picture
    // behind. The error_code form keeps a failed removal from throwing, which would lose the id of
    // an accepted job.
    std::filesystem::remove(tmp, ec);
    if (job == 0) throw std::runtime_error(cupsLastErrorString());
    return job;
  }
};

}  // namespace

std::shared_ptr<PrinterBackend> make_system_printer_backend() { return std::make_shared<CupsBackend>(); }

}  // namespace tavelune::os
