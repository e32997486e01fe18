// Checks of the Windows platform layer, run under Wine by the Linux suite
// (tests/platform/windows_under_wine_test.cpp) or on Windows by hand:
//   windows_platform_checks.exe SECTION [PRINTER]
// Prints "FAIL <what>" lines and "geometry ..." lines; exits 1 on any failure.
#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winspool.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core_logic/printer/job_follow.hpp"
#include "core_logic/printer/print_geometry.hpp"
#include "core_logic/telemetry.hpp"
#include "os/camera_names.hpp"
#include "os/durable_file.hpp"
#include "os/private_folder.hpp"
#include "os/process_info.hpp"
#include "os/secret_input.hpp"
#include "os/std_streams.hpp"
#include "os/stop_signals.hpp"
#include "os/system_printer.hpp"
#include "os/system_stats.hpp"
#include "windows/child_output.hpp"
#include "windows/gdi_picture.hpp"
#include "windows/spool_job.hpp"
#include "windows/wide_text.hpp"

using namespace tavelune;

namespace {

// Shared by the sections of one run; main turns a non-zero count into exit code 1.
int failures = 0;

// Records a failure and carries on, so code after a check still has to guard values that may be
// empty.
void check(bool ok, const std::string& what) {
  if (!ok) {
    ++failures;
    std::printf("FAIL %s\n", what.c_str());
  }
}

// Binary mode keeps CR LF pairs as they are, so comparisons see the stored bytes. A file that
// cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Clears what an earlier run may have left. A failed removal is ignored, while a failed creation
// throws. The name is widened from UTF-8 because a narrow path would be read in the local code
// page.
std::filesystem::path fresh_folder(const std::string& utf8_name) {
  auto dir = std::filesystem::temp_directory_path() / os::widen(utf8_name);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

void statistics() {
  // Two readings around 60 ms of busy work give the totals time to move. The volatile counter
  // keeps the loop doing real work.
  auto a = os::read_cpu_times();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
  volatile unsigned spin = 0;
  while (std::chrono::steady_clock::now() < until) spin = spin + 1;
  auto b = os::read_cpu_times();
  check(a && b, "GetSystemTimes answers");
  if (a && b) {
    check(b->total > a->total, "processor time moves on");
    // Both values are running totals, so their differences are compared: the idle share of an
    // interval cannot be larger than the interval.
    check(b->idle >= a->idle && b->idle - a->idle <= b->total - a->total, "idle time is part of the total");
  }
  // The telemetry's own path: nothing on the first call, a load afterwards.
  Telemetry t;
  // A load is the difference between two readings, so one call has nothing to compare with. The
  // pause below gives the second call an interval to measure.
  check(!t.cpu_percent().has_value(), "first load sample reports nothing");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  auto load = t.cpu_percent();
  check(load && *load >= 0 && *load <= 100, "second load sample is a percentage");
  auto ram = t.ram_percent();
  check(ram && *ram > 0 && *ram <= 100, "memory load from GlobalMemoryStatusEx");
  auto disk = t.disk_free_gb(os::executable_path().parent_path());
  check(disk && *disk > 0, "free space of the program's volume");
  check(os::system_name_and_release().rfind("Windows ", 0) == 0, "system name: " + os::system_name_and_release());
  check(!os::host_name().empty(), "host name");
  const auto exe = os::executable_path();
  check(exe.filename() == L"windows_platform_checks.exe" && std::filesystem::exists(exe), "executable path: " + exe.string());
  check(os::stdout_attached(), "standard output into a pipe counts as attached");
}

void durable_writes() {
  const auto dir = fresh_folder("tavelune-ü-写真");
  const auto target = dir / L"config.json";
  check(os::write_file_atomically(target, "one", false).empty(), "first write");
  check(read_file(target) == "one", "first content");
  // A save killed earlier left its temporary file; one of a live process stays.
  const std::string mine = ".config.json.tmp-" + std::to_string(GetCurrentProcessId()) + "-live";
  std::ofstream(dir / ".config.json.tmp-999989-dead") << "torn";
  std::ofstream(dir / mine) << "being written";
  // 20 MiB ending in a different byte, so both a short write and a wrong tail show in the
  // comparison.
  std::string big(20 << 20, 'x');
  big.back() = 'y';
  check(os::write_file_atomically(target, big, false).empty(), "replacing write");
  check(read_file(target) == big, "replaced content whole");
  check(!std::filesystem::exists(dir / ".config.json.tmp-999989-dead"), "temporary file of a dead save removed");
  check(std::filesystem::exists(dir / mine), "temporary file of a live process kept");
  // The test removes its own file first, or the count below would find it and report 1.
  std::filesystem::remove(dir / mine);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() != L"config.json";
  check(entries == 0, "no temporary file left behind");

  const auto secret = dir / L"token.json";
  check(os::write_file_atomically(secret, "s3cret", true).empty(), "owner-only write");
  check(read_file(secret) == "s3cret", "owner-only content");
  // dacl points into the block that sd owns, so sd is freed after the loop and dacl is not freed
  // at all.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(secret.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd) ==
      ERROR_SUCCESS) {
    // Nobody but the user (and the system itself) is let in. Wine shows its
    // own fixed list here, which passes as well.
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      wchar_t* sid = nullptr;
      // An entry whose SID cannot be turned into text is skipped. The string is allocated by the
      // system and goes back through LocalFree once it is copied.
      if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || !ConvertSidToStringSidW(&ace->SidStart, &sid)) continue;
      const std::wstring who = sid;
      LocalFree(sid);
      // These are the well-known groups Everyone, Users and Authenticated Users, in that order.
      check(who != L"S-1-1-0" && who != L"S-1-5-32-545" && who != L"S-1-5-11",
            "owner-only file lets in " + os::narrow(who));
    }
    LocalFree(sd);
  }

  // A folder where the file should be: an error, and the folder stays.
  std::filesystem::create_directories(dir / L"taken");
  check(!os::write_file_atomically(dir / L"taken", "x", false).empty(), "a folder in the way is an error");
  check(std::filesystem::is_directory(dir / L"taken"), "the folder in the way is untouched");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void private_folders() {
  const auto root = fresh_folder("tavelune-pribadi-ü");
  const auto dir = root / L"foto";
  check(os::ensure_private_folder(dir).empty(), "private folder made");
  check(os::is_private_folder(dir), "made folder is private");
  check(os::ensure_private_folder(dir).empty(), "private folder made again");
  std::ofstream(root / L"plain") << "x";
  check(!os::ensure_private_folder(root / L"plain").empty(), "a file is refused as a folder");
  check(!os::is_private_folder(root / L"plain"), "a file is not a private folder");

  std::string error;
  // Same prefix and suffix twice: the middle of the name has to differ, or the second file would
  // overwrite the first.
  const auto a = os::write_new_private_file(dir, "job-", ".pdf", "first", error);
  const auto b = os::write_new_private_file(dir, "job-", ".pdf", "second", error);
  check(a && b && *a != *b, "two new files, two names: " + error);
  if (a && b) {
    check(read_file(*a) == "first" && read_file(*b) == "second", "new files hold their bytes");
    check(a->parent_path() == dir && a->filename().wstring().rfind(L"job-", 0) == 0 &&
              a->extension() == L".pdf", "new file named by prefix and suffix");
  }
  // root was made by fresh_folder and not as a private folder, so the refusal comes from the
  // folder and not from the name.
  check(!os::write_new_private_file(root, "job-", ".pdf", "x", error), "no new file outside a private folder");

  const auto picture = dir / L"strip.jpg";
  check(os::write_private_file_atomically(picture, "old").empty(), "private picture written");
  check(os::write_private_file_atomically(picture, "new").empty(), "private picture replaced");
  check(read_file(picture) == "new", "replaced picture holds the new bytes");
  // A link at the target is replaced itself; the file it names stays as it was.
  const auto elsewhere = root / L"elsewhere.jpg";
  std::ofstream(elsewhere) << "keep";
  const auto link = dir / L"linked.jpg";
  // Making symbolic links needs a privilege on Windows that the account may lack, so failing to
  // make one is a note and not a failure.
  if (CreateSymbolicLinkW(link.c_str(), elsewhere.c_str(), 0)) {
    check(os::write_private_file_atomically(link, "pic").empty(), "picture written over a link");
    check(read_file(elsewhere) == "keep", "the file a link names is untouched");
    // Reading through the path would give "pic" even if the link had been followed, hence the
    // separate test that the link is gone.
    check(!std::filesystem::is_symlink(link) && read_file(link) == "pic", "the link was replaced by the picture");
  } else {
    std::printf("note: no symbolic link could be made here, the link case was not run\n");
  }

  const auto temp = os::private_temp_folder();
  check(temp && os::is_private_temp_folder(*temp), "private temporary folder");
  check(!os::is_private_temp_folder(dir), "a private folder elsewhere is no temporary folder of ours");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

// The program starts itself as the child. Its path is quoted because it may contain spaces.
std::wstring self_command(const std::string& args) { return L"\"" + os::executable_path().wstring() + L"\" " + os::widen(args); }

void child_output() {
  // Far more than a pipe holds: read while the child runs, or it never ends.
  auto big = os::run_with_time_limit(self_command("child-print 300000"), 20000, 1 << 20);
  check(big && big->size() == 300000, "whole output of a talkative child");
  const auto start = std::chrono::steady_clock::now();
  auto slow = os::run_with_time_limit(self_command("child-sleep 30000"), 500, 1 << 20);
  const auto took = std::chrono::steady_clock::now() - start;
  check(!slow, "a child past its time limit gives nothing");
  // The child would sleep 30 s and is allowed 0.5 s. Ten seconds leaves room for a slow machine
  // and still proves that nobody waited for the child to wake.
  check(took < std::chrono::seconds(10), "a child past its time limit is ended");
  // 5000 bytes against a bound of 1000: the result is empty, not the first 1000 bytes.
  check(!os::run_with_time_limit(self_command("child-print 5000"), 20000, 1000), "output beyond the bound gives nothing");
  check(!os::run_with_time_limit(L"no-such-program-tavelune.exe", 2000, 1000), "a program that is not there gives nothing");
  // No cameras here: whatever PowerShell says, no names, and in time.
  check(os::camera_names().by_index.empty(), "no camera names without cameras");
}

void stop_requests() {
  // Installed before the Ctrl+C is sent; without a handler the event would end this process.
  const int fd = os::install_stop_signal_fd();
  check(fd >= 0, "stop request socket");
  check(os::install_stop_signal_fd() == fd, "installed once");
  if (fd < 0) return;
  // A console of its own, to send Ctrl+C to (the suite runs it without one).
  FreeConsole();
  // GenerateConsoleCtrlEvent with group 0 reaches the processes that share the console, so a
  // console of its own keeps whatever started this program out of it.
  AllocConsole();
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    check(false, "Ctrl+C sent to the console");
    return;
  }
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<SOCKET>(fd), &set);
  // Windows runs the handler on a thread of its own, so the socket may become readable a moment
  // later; select waits up to 5 s for it. Winsock ignores the first argument of select.
  timeval tv{5, 0};
  check(select(0, &set, nullptr, nullptr, &tv) == 1, "Ctrl+C becomes readable");
  os::drain_stop_signal_fd(fd);
  char c;
  // With the data gone, a socket that does not block answers WSAEWOULDBLOCK. A leftover byte would
  // make recv return 1.
  check(recv(static_cast<SOCKET>(fd), &c, 1, 0) == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK, "drained");
}

// Secret lines from a pipe, then every output stream into `log`: the caller
// feeds standard input and reads the log afterwards.
void streams(const std::string& log) {
  // The input is expected to hold a line of eight characters, a longer one, "ok", and then the
  // end.
  check(!os::stdin_is_terminal(), "a pipe is no terminal");
  const auto first = os::read_secret_line("PIN: ", 8);
  check(first && *first == "12345678", "a line at the limit, its CR LF taken off");
  // The refused line has to be used up to its end, otherwise its rest would come back as the next
  // line instead of "ok".
  check(!os::read_secret_line("PIN: ", 8), "a longer line is refused");
  const auto third = os::read_secret_line("PIN: ", 8);
  check(third && *third == "ok", "the line after a refused one");
  check(!os::read_secret_line("PIN: ", 8), "end of input");
  const std::string err = os::redirect_std_streams(std::filesystem::path(os::widen(log)));
  check(err.empty(), "redirect: " + err);
  // Three routes to the same log: the C library's stdout, its stderr and the raw Windows handle. A
  // redirect that changes just one layer would lose a line.
  std::printf("[satu] lewat printf\n");
  std::fprintf(stderr, "[dua] lewat stderr\n");
  DWORD n = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "[tiga] lewat handle\n", 20, &n, nullptr);
}

void spool_states() {
  struct Case {
    unsigned long status;
    const char* text;
    bool finished, completed;
    const char* reason;
  };
  // Finished means that following the job can end, completed that it printed. A printed job that
  // is being deleted is done, whereas deleting without the printed bit is a cancellation. Paper
  // out and offline are reasons but no end, as the job may still go on. The status text becomes
  // the reason beside an error bit and is dropped while printing.
  const Case cases[] = {
      {0, "", false, false, ""},
      {JOB_STATUS_SPOOLING, "", false, false, ""},
      {JOB_STATUS_PRINTING, "", false, false, ""},
      {JOB_STATUS_PRINTING, "Printing page 1", false, false, ""},
      {JOB_STATUS_PRINTED, "", true, true, ""},
      {JOB_STATUS_COMPLETE, "", true, true, ""},
      {JOB_STATUS_PRINTED | JOB_STATUS_DELETING, "", true, true, ""},
      {JOB_STATUS_DELETING, "", true, false, "job cancelled"},
      {JOB_STATUS_PAPEROUT | JOB_STATUS_ERROR, "", false, false, "paper out"},
      {JOB_STATUS_ERROR, "Kertas macet", false, false, "Kertas macet"},
      {JOB_STATUS_OFFLINE, "", false, false, "printer offline"},
  };
  for (const auto& c : cases) {
    const auto s = os::job_state_from_status(c.status, c.text);
    check(s.finished == c.finished && s.completed == c.completed && s.reason == c.reason,
          "job status " + std::to_string(c.status) + " -> " + std::to_string(s.finished) + std::to_string(s.completed) + " " + s.reason);
  }
  // The printer's bits: a paper problem stops it like an empty tray; a pause
  // by hand is told apart from trouble; low toner only warns.
  struct PrinterCase {
    unsigned long status;
    bool stopped, paused;
    const char* reasons;
  };
  // Reasons are joined by a blank, the pause before the paper. A paused printer counts as stopped
  // as well, so a caller has to look at paused to tell a pause from trouble.
  const PrinterCase printers[] = {
      {0, false, false, ""},
      {PRINTER_STATUS_PAPER_PROBLEM, true, false, "media-needed-error"},
      {PRINTER_STATUS_PAPER_OUT, true, false, "media-empty-error"},
      {PRINTER_STATUS_PAUSED, true, true, "paused"},
      {PRINTER_STATUS_PAUSED | PRINTER_STATUS_PAPER_OUT, true, true, "paused media-empty-error"},
      {PRINTER_STATUS_TONER_LOW, false, false, "marker-supply-low-warning"},
      {PRINTER_STATUS_ERROR | PRINTER_STATUS_USER_INTERVENTION, true, false, "other-error"},
  };
  for (const auto& c : printers) {
    const auto s = os::printer_state_from_status(c.status);
    check(s.stopped == c.stopped && s.paused == c.paused && s.reasons == c.reasons,
          "printer status " + std::to_string(c.status) + " -> " + std::to_string(s.stopped) + std::to_string(s.paused) + " " + s.reasons);
  }
}

// A picture whose top-left quarter is red and the rest blue: a flipped,
// mirrored or sheared copy shows in where the red lands.
struct TestPicture {
  int w, h;
  std::size_t stride;
  std::vector<unsigned char> bytes;
  // Rows are 5 bytes longer than their pixels, so code that takes the stride for w * 3 shears the
  // picture. At width 601, 1803 bytes of pixels sit in rows of 1808.
  TestPicture(int w_, int h_) : w(w_), h(h_), stride(static_cast<std::size_t>(w_) * 3 + 5), bytes(stride * h_, 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = &bytes[y * stride + x * 3];
        // The halves round down: at width 601, columns 0 to 299 are red and the other 301 are
        // blue.
        const bool red = x < w / 2 && y < h / 2;
        p[0] = red ? 220 : 20;
        p[1] = 20;
        p[2] = red ? 20 : 220;
      }
  }
  // The view points into bytes, so it is good for as long as this picture lives.
  printer::RgbView view() const { return {w, h, stride, bytes.data()}; }
};

struct Box {
  // Starts inside out, so the first point sets all four edges. A box without points keeps x1 at
  // -1, which report_geometry uses to notice that no red was found.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  void add(int x, int y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  int w() const { return x1 - x0 + 1; }
  int h() const { return y1 - y0 + 1; }
};

// Draws the picture as the printer device context would, on a white sheet in
// memory whose origin is moved to the printable corner; returns the boxes of
// the whole picture and of its red quarter, in sheet pixels.
std::pair<Box, Box> draw_on_sheet(const printer::DeviceMetrics& m, const TestPicture& pic, const printer::Placement& p) {
  // At 32 bits a row needs no padding, and rows run from the top down, so the pixel index below is
  // plain y * width + x.
  const BITMAPINFO bmi = os::top_down_bitmap(m.sheet_w, m.sheet_h, 32);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  std::memset(bits, 0xff, static_cast<std::size_t>(m.sheet_w) * m.sheet_h * 4);
  // Moves the logical origin as a printer's printable corner does: drawing at 0,0 lands at
  // offset_x, offset_y of the sheet.
  SetViewportOrgEx(dc, m.offset_x, m.offset_y, nullptr);
  std::pair<Box, Box> boxes;
  try {
    os::draw_picture(dc, pic.view(), {p.x, p.y, p.w, p.h});
    // GDI may hold drawing calls back in a batch; without the flush the memory could be read
    // before they have run.
    GdiFlush();
    const auto* px = static_cast<const unsigned char*>(bits);   // blue, green, red, unused
    for (int y = 0; y < m.sheet_h; ++y)
      for (int x = 0; x < m.sheet_w; ++x) {
        const unsigned char* q = px + (static_cast<std::size_t>(y) * m.sheet_w + x) * 4;
        // The picture's green is 20 and the sheet's 255, so 150 separates the two.
        if (q[1] > 150) continue;   // white sheet
        boxes.first.add(x, y);
        if (q[2] > 150 && q[0] < 90) boxes.second.add(x, y);
      }
  } catch (const std::exception& e) {
    check(false, std::string("drawing: ") + e.what());
  }
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first. This also runs after a failed drawing, since the catch does not leave the function.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return boxes;
}

void report_geometry(const std::string& name, const printer::DeviceMetrics& m, int img_w, int img_h, const std::string& muat,
                     bool borderless) {
  const TestPicture pic(img_w, img_h);
  const auto p = printer::place_image(img_w, img_h, m, muat, borderless);
  const auto [all, red] = draw_on_sheet(m, pic, p);
  // Where the drawn rectangle should land on the sheet, cut at its edges.
  const int ex0 = std::max(0, p.x + m.offset_x), ey0 = std::max(0, p.y + m.offset_y);
  // With a printable corner at 40, a placement at -40 lands on sheet pixel 0; what reaches beyond
  // the sheet is cut off.
  const int ex1 = std::min(m.sheet_w, p.x + m.offset_x + p.w), ey1 = std::min(m.sheet_h, p.y + m.offset_y + p.h);
  auto close_to = [](int a, int b) { return std::abs(a - b) <= 1; };
  // The expected ends are exclusive while those of the box are inclusive, hence the + 1. One pixel
  // of rounding is allowed on each side.
  check(close_to(all.x0, ex0) && close_to(all.y0, ey0) && close_to(all.x1 + 1, ex1) && close_to(all.y1 + 1, ey1),
        name + ": drawn box " + std::to_string(all.x0) + "," + std::to_string(all.y0) + " " + std::to_string(all.w()) + "x" +
            std::to_string(all.h()) + " where GDI should put " + std::to_string(ex0) + "," + std::to_string(ey0) + " " +
            std::to_string(ex1 - ex0) + "x" + std::to_string(ey1 - ey0));
  // The middle comes from the full placement, not from the cut one, because the picture is halved
  // before its edges fall off the sheet. Scaling can blur the border between red and blue, so two
  // pixels are allowed there.
  const int rx1 = p.x + m.offset_x + p.w / 2, ry1 = p.y + m.offset_y + p.h / 2;
  check(red.x1 >= 0 && close_to(red.x0, ex0) && close_to(red.y0, ey0) && std::abs(red.x1 + 1 - rx1) <= 2 && std::abs(red.y1 + 1 - ry1) <= 2,
        name + ": the picture's top-left quarter is drawn top-left");
  std::printf("geometry %s %d %d %d %d %d %d %d %d %d\n", name.c_str(), m.dpi, m.sheet_w, m.sheet_h, m.offset_x, m.offset_y,
              all.x0, all.y0, all.w(), all.h());
}

void gdi_geometry() {
  // A sheet of 2480 x 3508 printing 2400 x 3400 from (40, 50), borderless: the
  // picture covers the whole sheet from its physical edge.
  report_geometry("a4-borderless", {300, 2480, 3508, 2400, 3400, 40, 50}, 1200, 1800, "pas", true);
  // Margins kept, the picture fitted: an odd width tests the padded rows.
  report_geometry("a4-fitted", {300, 2480, 3508, 2400, 3400, 40, 50}, 601, 1800, "pas", false);
}

// Compares the name exactly. A missing paper counts as a failure and gives 0, which lets the
// section go on with its other papers.
int find_code(printer::PrinterBackend& b, const std::string& printer_name, const std::string& paper) {
  for (const auto& p : b.paper_sizes(printer_name))
    if (p.name == paper) return static_cast<int>(p.code);
  check(false, "driver paper '" + paper + "' of " + printer_name);
  return 0;
}

void printer_queue(const std::string& printer_name) {
  auto b = os::make_system_printer_backend();
  const auto printers = b->list_printers();
  check(std::find(printers.begin(), printers.end(), printer_name) != printers.end(), "printer listed: " + printer_name);
  check(b->default_printer().has_value(), "a default printer");
  for (const auto& p : b->paper_sizes(printer_name)) std::printf("paper %lld %.1f %.1f %s\n", p.code, p.w_mm, p.h_mm, p.name.c_str());
  const auto limits = b->paper_limits(printer_name);
  std::printf("limits %.1f %.1f %.1f %.1f\n", limits.min_w, limits.min_h, limits.max_w, limits.max_h);
  struct Paper {
    const char* name;
    int img_w, img_h;
    const char* muat;
    bool borderless;
  };
  for (const Paper& paper : {Paper{"4x6in Borderless", 1200, 1800, "isi", true}, Paper{"2x6in", 600, 1800, "pas", false}}) {
    printer::DeviceSetup setup;
    setup.paper_id = find_code(*b, printer_name, paper.name);
    setup.landscape = false;
    try {
      const auto m = b->measure(printer_name, setup);
      report_geometry(paper.name, m, paper.img_w, paper.img_h, paper.muat, paper.borderless);
    } catch (const std::exception& e) {
      check(false, std::string(paper.name) + ": " + e.what());
    }
  }
  // One real job on the strip paper, followed to its end.
  printer::DeviceSetup strip;
  strip.paper_id = find_code(*b, printer_name, "2x6in");
  strip.landscape = false;
  try {
    // The placement depends on the measured sheet, so measure and print_page have to get the same
    // setup.
    const auto m = b->measure(printer_name, strip);
    const TestPicture pic(600, 1800);
    const auto p = printer::place_image(600, 1800, m, "pas", false);
    const int job = b->print_page(printer_name, strip, pic.view(), {p.x, p.y, p.w, p.h}, "strip.png", std::nullopt);
    const printer::JobOutcome out = printer::follow_job(*b, job, std::chrono::minutes(2));
    check(out.completed(), "print: job " + std::to_string(job) + " " + out.operator_reason);
    if (out.completed()) std::printf("printed\n");
  } catch (const std::exception& e) {
    check(false, std::string("print: ") + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string section = argc > 1 ? argv[1] : "";
  // The child modes come first and return before the closing line, because child_output counts the
  // exact bytes on standard output.
  if (section == "child-print") {
    const long n = std::atol(argv[2]);
    std::string chunk(1000, 'c');
    for (long done = 0; done < n; done += 1000) std::fwrite(chunk.data(), 1, std::min<long>(1000, n - done), stdout);
    return 0;
  }
  if (section == "child-sleep") {
    Sleep(static_cast<DWORD>(std::atol(argv[2])));
    return 0;
  }
  // streams and printer need a second argument; without it they fall through to the usage text and
  // exit code 2, which differs from the 1 of a failed check.
  if (section == "statistics") statistics();
  else if (section == "durable") durable_writes();
  else if (section == "private") private_folders();
  else if (section == "child") child_output();
  else if (section == "stop") stop_requests();
  else if (section == "spool") spool_states();
  else if (section == "streams" && argc > 2) streams(argv[2]);
  else if (section == "gdi") gdi_geometry();
  else if (section == "printer" && argc > 2) printer_queue(argv[2]);
  else {
    std::printf("usage: windows_platform_checks statistics|durable|private|child|stop|spool|gdi|streams LOG|printer PRINTER\n");
    return 2;
  }
  // In the streams section standard output already goes to the log, so this line ends up there.
  std::printf("%s %s\n", failures ? "failed" : "passed", section.c_str());
  return failures ? 1 : 0;
}
