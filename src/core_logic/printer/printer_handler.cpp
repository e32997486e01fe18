/*
 * Answers questions about printers and prints image files through whichever backend set_backend
 * installed. print_image validates the request, measures the sheet, places the image once and
 * passes the copies one by one to run_sheet, ending at the first that does not come out. test_page
 * draws and saves its own image, then goes through print_image as well. Queries turn backend
 * errors into empty values, while printing and margin reading turn them into results with a
 * reason.
 */
#include "core_logic/format_number.hpp"
#include "core_logic/printer/printer_handler.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <typeinfo>

#include "core_logic/image_processor/caption_font.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "os/private_folder.hpp"

namespace tavelune::printer {
namespace {

std::mutex g_backend_mutex;
// Guarded by g_backend_mutex. Callers copy the pointer under the lock and use the backend outside
// it, so a long print does not hold up set_backend, and a replaced backend lives until its last
// user is done.
std::shared_ptr<PrinterBackend> g_backend;

// Error names for the operator's messages, found by dynamic type. A
// std::filesystem::filesystem_error derives from std::system_error and so reads as OSError;
// whatever matches none of the tests, such as a plain std::runtime_error, becomes RuntimeError.
std::string kind_of(const std::exception& e) {
  if (dynamic_cast<const cv::Exception*>(&e)) return "ImageError";
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "MemoryError";
  if (dynamic_cast<const std::system_error*>(&e)) return "OSError";
  if (dynamic_cast<const std::invalid_argument*>(&e)) return "ValueError";
  return "RuntimeError";
}

std::optional<std::string> resolve(PrinterBackend& b, const std::string& name) {
  if (!name.empty()) return name;
  return b.default_printer();
}

}  // namespace

void set_backend(std::shared_ptr<PrinterBackend> b) {
  std::lock_guard lock(g_backend_mutex);
  g_backend = std::move(b);
}

std::shared_ptr<PrinterBackend> backend() {
  std::lock_guard lock(g_backend_mutex);
  return g_backend;
}

bool is_available() {
  auto b = backend();
  return b && b->is_available();
}

std::optional<std::string> default_printer() {
  auto b = backend();
  if (!b || !b->is_available()) return std::nullopt;
  try {
    return b->default_printer();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::string> list_printers() {
  auto b = backend();
  if (!b || !b->is_available()) return {};
  try {
    return b->list_printers();
  } catch (const std::exception&) {
    return {};
  }
}

// Capability queries never fail outward: any error gives the empty answer.
template <typename T, typename Fn>
T query(const std::string& printer_name, Fn&& fn) {
  auto b = backend();
  if (!b || !b->is_available()) return T{};
  try {
    auto p = resolve(*b, printer_name);
    if (!p) return T{};
    return fn(*b, *p);
  } catch (const std::exception&) {
    return T{};
  }
}

std::vector<DriverPaper> paper_sizes(const std::string& printer_name) {
  return query<std::vector<DriverPaper>>(printer_name, [](PrinterBackend& b, const std::string& p) { return b.paper_sizes(p); });
}

std::vector<MediaType> media_types(const std::string& printer_name) {
  return query<std::vector<MediaType>>(printer_name, [](PrinterBackend& b, const std::string& p) { return b.media_types(p); });
}

PaperLimits paper_limits(const std::string& printer_name) {
  return query<PaperLimits>(printer_name, [](PrinterBackend& b, const std::string& p) { return b.paper_limits(p); });
}

std::vector<PaperOption> paper_options(const std::string& printer_name) {
  return printer::paper_options(paper_sizes(printer_name), paper_limits(printer_name));
}

std::optional<PaperOption> find_paper(const std::string& kunci, const std::string& printer_name) {
  if (kunci.empty()) return std::nullopt;
  return find_option(paper_options(printer_name), kunci);
}

MarginRecord margin_info(const std::string& printer_name, std::optional<long long> paper_id,
                         std::optional<std::pair<double, double>> kertas_mm) {
  auto b = backend();
  if (!b || !b->is_available()) return margin_failure((b ? b->module_name() : "CUPS") + " belum terpasang.");
  try {
    auto p = resolve(*b, printer_name);
    if (!p) return margin_failure("Tidak ada printer default.");
    DeviceSetup setup;
    // A paper code of 0 counts as no code, and a real code wins over a custom size: code 0 with
    // 100x150 mm measures the custom sheet, code 9 with the same size measures paper 9 alone.
    setup.paper_id = paper_id && *paper_id ? paper_id : std::nullopt;
    setup.kertas_mm = setup.paper_id ? std::nullopt : kertas_mm;
    setup.landscape = false;
    return margin_from(b->measure(*p, setup));
  } catch (const std::exception& e) {
    return margin_failure("Tidak bisa membaca area cetak: " + kind_of(e) + ": " + e.what());
  }
}

Record PaperCheck::to_record() const {
  return {{"diterima", diterima},
          {"diminta", {diminta.first, diminta.second}},
          {"didapat", {didapat.first, didapat.second}},
          {"margin_mm", margin_mm},
          {"borderless", borderless},
          {"pesan", pesan}};
}

// Has the driver set up the chosen paper and compares the sheet it reports back with the size
// requested.
PaperCheck cek_kertas(const std::optional<PaperOption>& opsi, const std::string& printer_name) {
  PaperCheck r;
  if (!opsi) {
    r.diterima = true;
    r.pesan = "Memakai ukuran bawaan driver.";
    return r;
  }
  r.diminta = {opsi->lebar_mm, opsi->tinggi_mm};
  if (!opsi->bisa) {
    r.pesan = "Printer ini tidak bisa memuat " + opsi->label + ": " + opsi->alasan + ".";
    return r;
  }
  MarginRecord m = opsi->kode ? margin_info(printer_name, opsi->kode)
                              : margin_info(printer_name, std::nullopt, std::pair{opsi->lebar_mm, opsi->tinggi_mm});
  if (!m.ok) {
    r.pesan = m.pesan;
    return r;
  }
  r.didapat = m.fisik_mm;
  r.margin_mm = m.margin_mm;
  r.borderless = m.borderless;
  // Sizes may differ by up to 3 mm and may be turned. Asked for 102x152 and given 152.4x101.6, the
  // upright test fails by 50.4 mm, but the swapped one differs by 0.4 on both sides and accepts.
  auto near = [](double a, double b) { return std::fabs(a - b) <= 3.0; };
  const auto [w, h] = r.didapat;
  r.diterima = (near(w, r.diminta.first) && near(h, r.diminta.second)) || (near(w, r.diminta.second) && near(h, r.diminta.first));
  r.pesan = r.diterima ? "Kertas " + fixed(w, 0) + "x" + fixed(h, 0) + " mm diterima driver. " + m.pesan
                       : "Driver TIDAK menerima ukuran ini - yang dipakai justru " + fixed(w, 0) + "x" + fixed(h, 0) +
                             " mm. Tambahkan ukuran kustom lewat 'Printer Properties > Custom Paper Size' di Windows, atau pilih ukuran bawaan driver.";
  return r;
}

namespace {

// A followed print stops at the first sheet that does not come out: what
// follows it would only pile up behind it.
struct SheetRun {
  bool stopped = false;
  PrintResult failure{false, ""};
};

// Submits one copy and, when followed, waits for its outcome. A default SheetRun means carry on; a
// stopped one carries the failure, whose sheets_done print_image fills in.
SheetRun run_sheet(PrinterBackend& b, const PrintRequest& q, const std::string& printer, const DeviceSetup& setup,
                   const RgbView& rgb, const Placement& p, std::size_t index) {
  const bool follow = q.follow_limit.count() > 0;
  // Asked before print_page so that the job's name is on record even if the call gives no answer.
  // Without hooks the file name serves, and copies then share it.
  const std::string name = q.hooks ? q.hooks->before_submit(index) : q.path.filename().string();
  int job = 0;
  try {
    job = b.print_page(printer, setup, rgb, PixelRect{p.x, p.y, p.w, p.h}, name, q.output_file);
  } catch (const NoAnswer&) {
    // It may have reached the spooler: left open, to be looked up by name.
    return {true, {false, std::string(NO_ANSWER) + " saat lembar " + std::to_string(index + 1) + " dikirim", NO_ANSWER, 0, true}};
  } catch (const std::exception& e) {
    // Hooks hear of the refusal in both modes. An unfollowed print then rethrows to print_image,
    // whose handler writes the result; a followed one returns it here.
    JobOutcome refused{JobOutcome::End::failed, "Gagal mencetak: " + kind_of(e) + ": " + e.what(), "Printer menolak cetakan"};
    if (q.hooks) q.hooks->ended(index, refused);
    if (!follow) throw;
    return {true, {false, refused.operator_reason, refused.customer_reason}};
  }
  if (q.hooks) q.hooks->submitted(index, job);
  if (!follow) return {};
  // An unsettled or waiting outcome returns before ended is called, and both set unsettled, so the
  // caller can tell them from a definite failure.
  const JobOutcome out = follow_job(b, job, q.follow_limit);
  if (out.end == JobOutcome::End::unsettled)
    return {true, {false, out.operator_reason, out.customer_reason, 0, true}};
  // Left in its queue for the printer: open, like a job the spooler kept quiet about.
  if (out.end == JobOutcome::End::waiting)
    return {true, {false, out.operator_reason, out.customer_reason, 0, true, "", true}};
  if (q.hooks) q.hooks->ended(index, out);
  if (!out.completed()) return {true, {false, out.operator_reason, out.customer_reason}};
  return {};
}

}  // namespace

PrintResult print_image(const PrintRequest& q) {
  auto b = backend();
  if (!b || !b->is_available()) {
    const std::string module = b ? b->module_name() : "CUPS";
    const std::string install = b ? b->install_command() : "sudo apt-get install cups";
    return {false, "Modul printer (" + module + ") belum terpasang di kiosk. Jalankan: " + install, "Printer belum terpasang"};
  }
  // The error_code overload turns an unreadable path into "not found" rather than an exception, as
  // this check stands outside any try block.
  std::error_code ec;
  if (q.path.empty() || !std::filesystem::is_regular_file(q.path, ec))
    return {false, "File cetak tidak ditemukan di kiosk.", "File cetak tidak ditemukan"};
  std::optional<std::string> printer;
  try {
    // An exception other than NoAnswer leaves printer empty and ends in the "no default printer"
    // result below.
    printer = resolve(*b, q.printer_name);
  } catch (const NoAnswer&) {
    return {false, NO_ANSWER + std::string(" (printer default tidak terbaca)."), NO_ANSWER};
  } catch (const std::exception&) {
  }
  if (!printer) return {false, "Tidak ada printer default di Windows.", "Printer belum dipilih"};
  const bool follow = q.follow_limit.count() > 0;
  if (follow) {
    // A printer that cannot print now gets no job: it would only wait there
    // and come out later, after the customer was told it failed.
    try {
      const PrinterStatus st = b->printer_status(*printer);
      if (const std::string trouble = not_ready_trouble(st); !trouble.empty())
        return {false, "Printer '" + *printer + "' belum siap: " + operator_words(trouble, st.reasons, st.message), trouble};
    } catch (const NoAnswer&) {
      return {false, "Printer '" + *printer + "' tidak menjawab.", NO_ANSWER};
    } catch (const std::exception& e) {
      return {false, "Printer '" + *printer + "' tidak terbaca: " + e.what(), "Printer tidak tersambung"};
    }
  }
  // Declared outside the try so that the handlers can report how many sheets went out before the
  // error.
  int sent = 0;
  try {
    // Both sides must be above 0 and at most 5000 mm. Written as a negated range, the test rejects
    // NaN as well, because NaN > 0 is false.
    if (q.kertas_mm && !(q.kertas_mm->first > 0 && q.kertas_mm->second > 0 && q.kertas_mm->first <= 5000 &&
                         q.kertas_mm->second <= 5000))
      throw std::invalid_argument("ukuran kertas tidak masuk akal: " + one_decimal(q.kertas_mm->first) + "x" +
                                  one_decimal(q.kertas_mm->second) + " mm");
    auto loaded = imaging::load_image(q.path);
    if (!loaded) throw std::runtime_error("cannot identify image file '" + q.path.filename().string() + "'");
    // rgb first shares loaded's pixels; the conversion puts three channels into a new buffer.
    // Alpha is dropped, not blended, so a transparent pixel prints in its stored colour.
    cv::Mat rgb = loaded->pixels;
    if (loaded->has_alpha) cv::cvtColor(loaded->pixels, rgb, cv::COLOR_RGBA2RGB);
    // Without a wish from the caller the image decides: 1800x1200 goes landscape, 1200x1800 and a
    // square upright.
    const bool landscape = q.landscape.value_or(rgb.cols > rgb.rows);
    // Paper is chosen as in margin_info. The same setup goes to measure and print_page, so the
    // pixel rectangle holds for the sheet that was measured.
    DeviceSetup setup{q.paper_id && *q.paper_id ? q.paper_id : std::nullopt, landscape,
                      q.paper_id && *q.paper_id ? std::nullopt : q.kertas_mm, q.kualitas, q.media};
    const DeviceMetrics m = b->measure(*printer, setup);
    if (m.printable_w <= 0 || m.printable_h <= 0)
      return {false, "Printer '" + *printer + "' tidak melaporkan area cetak.", "Printer bermasalah"};
    const Placement p = place_image(rgb.cols, rgb.rows, m, q.muat, q.borderless);
    // Zero or negative copies still print one sheet.
    const int copies = std::max(1, q.copies);
    // Built on rgb's own buffer, with step[0] as the bytes per row, so rgb must outlive the loop.
    const RgbView view{rgb.cols, rgb.rows, rgb.step[0], rgb.data};
    for (int i = 0; i < copies; ++i) {
      SheetRun r = run_sheet(*b, q, *printer, setup, view, p, static_cast<std::size_t>(i));
      if (r.stopped) {
        r.failure.sheets_done = sent;
        // The plain reason is saved before the count is added to the message. If the second of
        // three copies fails, sent is 1 and the message gains "1 dari 3 lembar selesai".
        r.failure.reason = r.failure.message;
        r.failure.message += "; " + std::to_string(sent) + " dari " + std::to_string(copies) + " lembar selesai di '" + *printer + "'.";
        return r.failure;
      }
      ++sent;
    }
    std::string details = std::to_string(sent) + " lembar, area " + std::to_string(p.area_w) + "x" + std::to_string(p.area_h) +
                          " titik, mode " + p.muat + ", " + (landscape ? "mendatar" : "tegak");
    if (q.borderless) details += ", borderless";
    if (q.kualitas) details += ", kualitas " + *q.kualitas;
    return {true, "Dikirim ke '" + *printer + "' (" + details + ")" + p.note + ".", "", sent};
  } catch (const NoAnswer&) {
    return {false, "Printer '" + *printer + "' tidak menjawab.", NO_ANSWER, sent};
  } catch (const std::exception& e) {
    return {false, "Gagal mencetak: " + kind_of(e) + ": " + e.what(), "Printer gagal mencetak", sent};
  }
}

std::filesystem::path test_page_folder() {
  // Under a fixed name, only in a folder nobody else can write to: in the
  // shared temporary folder anyone could put a link there first.
  if (auto own = os::private_temp_folder()) return *own;
  auto cache = app_path({"cache"});
  std::error_code ec;
  std::filesystem::create_directories(cache, ec);
  return cache;
}

// Draws in RGB order on a canvas 1200 wide and 1800 high; cv::Mat takes rows first.
cv::Mat draw_test_page(const std::string& printer_name, const std::string& paper_line) {
  cv::Mat page(1800, 1200, CV_8UC3, cv::Scalar(255, 255, 255));
  auto outline = [&](cv::Rect r, int width, cv::Scalar c) {
    // Nested one-pixel rectangles grow the frame inward. A single thick stroke would be centred on
    // the edge and lose its outer half outside the page.
    for (int i = 0; i < width; ++i)
      cv::rectangle(page, cv::Point(r.x + i, r.y + i), cv::Point(r.x + r.width - i, r.y + r.height - i), c, 1);
  };
  outline({0, 0, 1199, 1799}, 6, cv::Scalar(20, 20, 20));
  // The inner frame ends at 40 + 1119 = 1159, as far from the last column 1199 as it starts from
  // the first.
  outline({40, 40, 1119, 1719}, 4, cv::Scalar(200, 60, 60));
  const cv::Scalar bars[] = {{230, 60, 60}, {240, 160, 60}, {240, 220, 70}, {90, 190, 110},
                             {70, 150, 220}, {140, 100, 210}, {30, 30, 30},  {150, 150, 150}};
  // Eight bars of 130 pixels span 80 to 1120, leaving about 80 pixels free on both sides.
  for (int i = 0; i < 8; ++i)
    cv::rectangle(page, cv::Point(80 + 130 * i, 220), cv::Point(80 + 130 * (i + 1), 440), bars[i], cv::FILLED);
  const imaging::Rgb ink{25, 25, 25};
  auto title = imaging::_font(58, true);
  auto body = imaging::_font(34, false);
  // Lines are placed by their top: the caption font draws centred, so shift by half a line.
  auto line = [&](const imaging::CaptionFont& f, const std::string& text, int top) {
    // Half the width is added to undo the centring: text 400 pixels wide is centred at 280 and
    // starts at 80.
    const int wdt = f.width(text);
    f.draw_centred(page, text, 80 + wdt / 2.0, top + f.pixel_size() / 2.0, ink);
  };
  int y = 580;
  line(*title, "HALAMAN UJI CETAK", y);
  y += 100;
  for (const std::string& text : {printer_name, paper_line, std::string(), std::string("Garis merah harus terlihat utuh di keempat sisi."),
                                  std::string("Kalau terpotong: matikan borderless di driver,"), std::string("atau pakai mode muat 'pas'.")}) {
    // An empty text draws nothing but still advances y, giving the gap between the paper line at
    // 742 and the first instruction at 866.
    if (!text.empty()) line(*body, text, y);
    y += 62;
  }
  return page;
}

PrintResult test_page(PrintRequest q) {
  auto b = backend();
  if (!b || !b->is_available()) return {false, "Modul printer (" + (b ? b->module_name() : std::string("CUPS")) + ") belum terpasang di kiosk."};
  std::optional<std::string> printer;
  try {
    printer = resolve(*b, q.printer_name);
  } catch (const std::exception&) {
  }
  if (!printer) return {false, "Tidak ada printer default di Windows."};
  std::string paper_line = "Kertas: bawaan driver";
  if (q.paper_id && *q.paper_id)
    for (const auto& p : paper_sizes(*printer))
      if (p.code == *q.paper_id) {
        paper_line = "Kertas: " + p.name + " (" + fixed(p.w_mm, 0) + "x" + fixed(p.h_mm, 0) + " mm)";
        break;
      }
  const cv::Mat page = draw_test_page(*printer, paper_line);
  const auto path = test_page_folder() / "tavelune_uji_cetak.png";
  cv::Mat bgr;
  // cv::imwrite expects BGR; without the swap the red frame the text speaks of would come out
  // blue.
  cv::cvtColor(page, bgr, cv::COLOR_RGB2BGR);
  if (!cv::imwrite(path.string(), bgr)) return {false, "Gagal mencetak: OSError: cannot write " + path.string()};
  q.path = path;
  q.copies = 1;
  q.landscape = false;
  // The resolved name is pinned, so the page goes to the printer it names even if the system
  // default changes meanwhile.
  q.printer_name = *printer;
  return print_image(q);
}

}  // namespace tavelune::printer
