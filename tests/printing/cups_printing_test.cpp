#include <gtest/gtest.h>

#include <cups/cups.h>

#include <array>
#include <regex>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core_logic/printer/printer_handler.hpp"
#include "os/private_folder.hpp"
#include "os/system_printer.hpp"
#include "support/shell_output.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune::printer {
namespace {

// Runs against the private CUPS server the test fixture started (CUPS_SERVER).
class CupsPrinting : public ::testing::Test {
 protected:
  void SetUp() override { set_backend(os::make_system_printer_backend()); }
  void TearDown() override { set_backend(nullptr); }

  static std::string run(const std::string& cmd) { return test::shell_output(cmd); }
  // The scheduler's folder (CUPS_SERVER is its socket there).
  static std::filesystem::path cups_dir() { return std::filesystem::path(std::getenv("CUPS_SERVER")).parent_path(); }

  // Waits until every job of `queue` has left it. Empty when they have; else
  // the scheduler's reason for the first job that failed (a job whose filter
  // fails stays in the queue, stopped, to be retried minutes later), at once.
  static std::string wait_for_queue(const std::string& queue) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      bool pending = false;
      if (std::string failure = failed_job(queue, pending); !failure.empty()) return failure;
      if (!pending) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "jobs of " + queue + " still queued after 30 s";
  }
  // Asks the scheduler for the jobs of `queue` not yet done.
  static std::string failed_job(const std::string& queue, bool& pending) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    const std::string uri = "ipp://localhost/printers/" + queue;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    static const char* const wanted[] = {"job-id", "job-state", "job-state-reasons", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    ipp_t* reply = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!reply) return std::string("no answer from the scheduler: ") + cupsLastErrorString();
    struct Job {
      int id = 0, state = 0;
      std::string reasons, message;
    };
    std::vector<Job> jobs;
    for (ipp_attribute_t* a = ippFirstAttribute(reply); a; a = ippNextAttribute(reply)) {
      if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) continue;
      const std::string name = ippGetName(a);
      if (name == "job-id") jobs.emplace_back().id = ippGetInteger(a, 0);
      if (jobs.empty()) continue;
      if (name == "job-state") jobs.back().state = ippGetInteger(a, 0);
      if (name == "job-printer-state-message") jobs.back().message = ippGetString(a, 0, nullptr);
      if (name == "job-state-reasons")
        for (int i = 0; i < ippGetCount(a); ++i) jobs.back().reasons += std::string(ippGetString(a, i, nullptr)) + " ";
    }
    ippDelete(reply);
    pending = !jobs.empty();
    for (const Job& j : jobs)
      if (j.state >= IPP_JSTATE_STOPPED || j.reasons.find("error") != std::string::npos)
        return "job " + std::to_string(j.id) + " failed: " + j.message + " (" + j.reasons + ")" + job_log(j.id);
    return "";
  }
  // What the scheduler's log says about one job.
  static std::string job_log(int id) {
    std::ifstream log(cups_dir() / "log" / "error_log");
    std::string line, out;
    const std::string tag = "[Job " + std::to_string(id) + "] ";
    while (std::getline(log, line))
      if (line.find(tag) != std::string::npos && (line.rfind("E ", 0) == 0 || line.find("stopped with status") != std::string::npos))
        out += "\n  " + line;
    return out;
  }

  // First page of a PDF as an image at 100 dpi (RGB).
  static cv::Mat rasterise(const std::filesystem::path& pdf, const std::filesystem::path& dir) {
    run("pdftoppm -r 100 -png -singlefile " + pdf.string() + " " + (dir / "page").string());
    cv::Mat bgr = cv::imread((dir / "page.png").string());
    cv::Mat rgb;
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
  }
  // Bounding box of pixels close to a colour.
  static cv::Rect box_of(const cv::Mat& rgb, cv::Vec3b colour, int tolerance = 60) {
    cv::Mat mask(rgb.size(), CV_8U, cv::Scalar(0));
    for (int y = 0; y < rgb.rows; ++y)
      for (int x = 0; x < rgb.cols; ++x)
        if (cv::norm(rgb.at<cv::Vec3b>(y, x), colour, cv::NORM_L1) < tolerance) mask.at<uchar>(y, x) = 255;
    return cv::boundingRect(mask);
  }
};

TEST_F(CupsPrinting, CapabilitiesOfTheTestQueues) {
  EXPECT_TRUE(is_available());
  EXPECT_EQ(default_printer(), "Tav_photo");
  auto printers = list_printers();
  EXPECT_NE(std::find(printers.begin(), printers.end(), "Tav_3r"), printers.end());

  auto four_r = find_paper("foto:4R", "Tav_photo");
  ASSERT_TRUE(four_r);
  EXPECT_EQ(four_r->asal, "driver");
  EXPECT_NE(four_r->kode, 0);
  auto five_r = find_paper("foto:5R", "Tav_photo");
  EXPECT_EQ(five_r->kode, 0);
  EXPECT_EQ(five_r->asal, "kustom");
  EXPECT_EQ(find_paper("driver:9", "Tav_photo")->kode, 9);   // A4 keeps its Windows number

  auto strip_3r = find_paper("foto:Strip 2x6 in", "Tav_3r");
  ASSERT_TRUE(strip_3r);
  EXPECT_FALSE(strip_3r->bisa);
  EXPECT_EQ(strip_3r->alasan, "lebih kecil dari batas printer (89x127 mm)");
  auto media = media_types("Tav_photo");
  ASSERT_EQ(media.size(), 3u);
  // The driver's own names for people, the IPP keyword for the job.
  std::vector<std::pair<std::string, std::string>> named;
  for (const auto& m : media) named.emplace_back(m.name, m.keyword);
  EXPECT_NE(std::find(named.begin(), named.end(), std::pair<std::string, std::string>{"Photo Glossy", "photographic-glossy"}),
            named.end());
  EXPECT_NE(std::find(named.begin(), named.end(), std::pair<std::string, std::string>{"Plain Paper", "stationery"}),
            named.end());
  EXPECT_TRUE(paper_sizes("No_Such_Printer").empty());
}

TEST_F(CupsPrinting, MarginsAndPaperChecks) {
  auto four_r = find_paper("foto:4R", "Tav_photo");
  MarginRecord m = margin_info("Tav_photo", four_r->kode);
  ASSERT_TRUE(m.ok);
  EXPECT_DOUBLE_EQ(m.margin_mm, 3.0);
  EXPECT_FALSE(m.borderless);
  EXPECT_EQ(m.fisik, (std::pair{1200, 1800}));
  // Sizes are named as the driver names them, not by their standard keyword.
  long long borderless_code = 0;
  std::vector<std::string> names;
  for (const auto& p : paper_sizes("Tav_photo")) {
    names.push_back(p.name);
    if (p.name == "4x6in Borderless") borderless_code = p.code;
  }
  ASSERT_NE(borderless_code, 0) << testing::PrintToString(names);
  for (const char* driver_name : {"4x6in", "2x6in", "A4"})
    EXPECT_NE(std::find(names.begin(), names.end(), driver_name), names.end()) << driver_name;
  // The strip paper has wider top and bottom edges than side edges; the
  // margin is the side edge.
  auto strip = find_paper("foto:Strip 2x6 in", "Tav_photo");
  ASSERT_TRUE(strip);
  MarginRecord s = margin_info("Tav_photo", strip->kode);
  ASSERT_TRUE(s.ok) << s.pesan;
  EXPECT_GT(s.fisik.second - s.cetak.second, s.fisik.first - s.cetak.first + 50);
  EXPECT_DOUBLE_EQ(s.margin_mm, 3.0);
  MarginRecord b = margin_info("Tav_photo", borderless_code);
  EXPECT_TRUE(b.borderless);
  EXPECT_DOUBLE_EQ(b.margin_mm, 0.0);
  EXPECT_FALSE(margin_info("No_Such_Printer").ok);
  EXPECT_EQ(margin_info("No_Such_Printer").pesan.rfind("Tidak bisa membaca area cetak: ", 0), 0u);

  EXPECT_TRUE(cek_kertas(find_paper("foto:5R", "Tav_photo"), "Tav_photo").diterima);   // custom size taken
  PaperOption odd{"foto:odd", "Odd", "", 0, 212, 290, true, "", "kustom"};
  PaperCheck kept = cek_kertas(odd, "Tav_a4");   // a driver without custom sizes keeps A4
  EXPECT_FALSE(kept.diterima);
  EXPECT_EQ(kept.pesan.rfind("Driver TIDAK menerima ukuran ini - yang dipakai justru 210x297 mm.", 0), 0u) << kept.pesan;
  EXPECT_EQ(cek_kertas(std::nullopt, "Tav_a4").pesan, "Memakai ukuran bawaan driver.");
}

TEST_F(CupsPrinting, StripAndTestPageGeometry) {
  test::TempAppDir dir;
  cv::Mat strip(1800, 1200, CV_8UC3, cv::Scalar(30, 60, 200));   // blue in RGB... stored as BGR below
  cv::imwrite(dir.file("strip.png").string(), strip);
  const long long code = find_paper("foto:4R", "Tav_photo")->kode;
  PrintRequest q;
  q.path = dir.file("strip.png");
  q.printer_name = "Tav_photo";
  q.paper_id = code;
  // Through the queue: the scheduler's own output file is what we check.
  const std::filesystem::path queue_out = cups_dir() / "out" / "Tav_photo.pdf";
  std::error_code ec;
  std::filesystem::remove(queue_out, ec);
  PrintResult pas = print_image(q);
  ASSERT_TRUE(pas.ok) << pas.message;
  EXPECT_EQ(pas.message, "Dikirim ke 'Tav_photo' (1 lembar, area 1129x1729 titik, mode pas, tegak).");
  ASSERT_EQ(wait_for_queue("Tav_photo"), "");
  ASSERT_GT(std::filesystem::file_size(queue_out), 0u);
  cv::Mat page = rasterise(queue_out, dir.path());
  ASSERT_EQ(page.size(), cv::Size(400, 600));   // 4 x 6 in portrait at 100 dpi
  const cv::Vec3b picture(200, 60, 30);
  cv::Rect r = box_of(page, picture);
  EXPECT_NEAR(r.width, 1129 / 3.0, 3);
  EXPECT_NEAR(r.x + r.width / 2.0, 200, 2);   // centred
  EXPECT_NEAR(r.y + r.height / 2.0, 300, 2);
  EXPECT_GE(r.x, 10);                          // inside the 3 mm margin

  q.muat = "isi";
  q.output_file = dir.file("isi.pdf").string();
  ASSERT_TRUE(print_image(q).ok);
  r = box_of(rasterise(dir.file("isi.pdf"), dir.path()), picture);
  EXPECT_LE(r.x, 12);
  EXPECT_GE(r.x + r.width, 388);

  PrintRequest t;
  t.printer_name = "Tav_photo";
  t.paper_id = code;
  t.output_file = dir.file("test.pdf").string();
  PrintResult tp = test_page(t);
  ASSERT_TRUE(tp.ok) << tp.message;
  // Its fixed name is safe only in a folder of the kiosk's own.
  EXPECT_TRUE(os::is_private_folder(test_page_folder()));
  EXPECT_TRUE(std::filesystem::exists(test_page_folder() / "tavelune_uji_cetak.png"));
  cv::Mat test = rasterise(dir.file("test.pdf"), dir.path());
  cv::Rect red = box_of(test, cv::Vec3b(200, 60, 60), 80);
  // The whole red outline lies inside the sheet with room to spare on every side.
  EXPECT_GT(red.x, 5);
  EXPECT_GT(red.y, 5);
  EXPECT_LT(red.x + red.width, test.cols - 5);
  EXPECT_LT(red.y + red.height, test.rows - 5);
  EXPECT_GT(red.width, test.cols * 0.8);
}

TEST_F(CupsPrinting, JobsAndFailures) {
  test::TempAppDir dir;
  cv::imwrite(dir.file("strip.png").string(), cv::Mat(1800, 600, CV_8UC3, cv::Scalar(90, 90, 90)));
  const std::string before = run("lpstat -W all -o Tav_a4 | wc -l");
  PrintRequest q;
  q.path = dir.file("strip.png");
  q.printer_name = "Tav_a4";
  q.copies = 3;
  PrintResult three = print_image(q);
  ASSERT_TRUE(three.ok) << three.message;
  EXPECT_NE(three.message.find("3 lembar"), std::string::npos);
  const int jobs = std::stoi(run("lpstat -W all -o Tav_a4 | wc -l")) - std::stoi(before);
  EXPECT_EQ(jobs, 3);

  q.copies = 0;
  q.output_file = dir.file("one.pdf").string();
  EXPECT_NE(print_image(q).message.find("(1 lembar"), std::string::npos);

  q.path = dir.file("missing.png");
  EXPECT_EQ(print_image(q).message, "File cetak tidak ditemukan di kiosk.");
  dir.write("junk.png", "not an image");
  q.path = dir.file("junk.png");
  EXPECT_EQ(print_image(q).message.rfind("Gagal mencetak: ", 0), 0u);
  q.path = dir.file("strip.png");
  q.kertas_mm = std::pair{0.0, 0.0};
  EXPECT_EQ(print_image(q).message, "Gagal mencetak: ValueError: ukuran kertas tidak masuk akal: 0.0x0.0 mm");
  q.kertas_mm = std::pair{10000.0, 150.0};
  EXPECT_FALSE(print_image(q).ok);
  q.kertas_mm.reset();
  q.printer_name = "No_Such_Printer";
  q.output_file.reset();
  PrintResult missing = print_image(q);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message.rfind("Gagal mencetak: RuntimeError: printer 'No_Such_Printer' not found", 0), 0u) << missing.message;
}

// A print job holds the customer's picture: it waits for the scheduler only
// in a private folder of the kiosk, even when another user took the name the
// kiosk would give it in the shared temporary folder.
TEST_F(CupsPrinting, JobFilesWaitOnlyInAPrivateFolder) {
  test::TempAppDir dir;
  const auto shared = dir.file("shared-tmp");
  std::filesystem::create_directories(shared);
  std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  const auto planted = shared / ("tavelune-" + std::to_string(::geteuid()));
  std::filesystem::create_directories(planted);
  std::filesystem::permissions(planted, std::filesystem::perms::all);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
  }
  const char* old = std::getenv("TMPDIR");
  const std::string kept = old ? old : "";
  ::setenv("TMPDIR", shared.c_str(), 1);
  cv::imwrite(dir.file("strip.png").string(), cv::Mat(1800, 600, CV_8UC3, cv::Scalar(90, 90, 90)));
  PrintRequest q;
  q.path = dir.file("strip.png");
  q.printer_name = "Tav_a4";
  const PrintResult r = print_image(q);
  if (old) ::setenv("TMPDIR", kept.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(std::filesystem::is_empty(planted));
  int private_folders = 0;
  for (const auto& e : std::filesystem::directory_iterator(shared)) {
    if (e.path() == planted) continue;
    EXPECT_EQ(e.path().filename().string().rfind("tavelune-", 0), 0u) << e.path();
    EXPECT_EQ(std::filesystem::status(e.path()).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_empty(e.path())) << "the job file is removed once taken";
    ++private_folders;
  }
  EXPECT_EQ(private_folders, 1);
}

// Qt sets the process locale from the environment; an Indonesian kiosk writes
// "0,5". Pages, media names and messages must not follow it: a page drawn
// with "361,200" operators comes out white and a media name with commas is
// split by the scheduler.
TEST_F(CupsPrinting, JobsUnderADecimalCommaLocale) {
  test::TempAppDir dir;
  cv::imwrite(dir.file("strip.png").string(), cv::Mat(1800, 1200, CV_8UC3, cv::Scalar(30, 60, 200)));
  const cv::Vec3b picture(200, 60, 30);
  test::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.ok()) << locale.why();

  PrintRequest q;
  q.path = dir.file("strip.png");
  q.printer_name = "Tav_photo";
  q.kertas_mm = std::pair{127.0, 177.8};   // 5R: a custom size with decimals in its media name
  const std::filesystem::path queue_out =
      std::filesystem::path(std::getenv("CUPS_SERVER")).parent_path() / "out" / "Tav_photo.pdf";
  std::error_code ec;
  std::filesystem::remove(queue_out, ec);
  PrintResult custom = print_image(q);
  ASSERT_TRUE(custom.ok) << custom.message;
  for (int i = 0; i < 200 && !(std::filesystem::exists(queue_out) && std::filesystem::file_size(queue_out) > 0 &&
                               run("lpstat -o Tav_photo").empty());
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  cv::Mat page = rasterise(queue_out, dir.path());
  EXPECT_EQ(page.size(), cv::Size(500, 700));   // 5 x 7 in at 100 dpi
  cv::Rect r = box_of(page, picture);
  EXPECT_GT(r.height, 600) << "the picture is missing from the page";

  q.kertas_mm.reset();
  q.paper_id = find_paper("foto:4R", "Tav_photo")->kode;
  q.output_file = dir.file("own.pdf").string();
  ASSERT_TRUE(print_image(q).ok);
  r = box_of(rasterise(dir.file("own.pdf"), dir.path()), picture);
  EXPECT_NEAR(r.width, 1129 / 3.0, 3) << "the picture is missing from the page";

  const std::regex decimal_comma("[0-9],[0-9]");
  for (const std::string& message : {cek_kertas(find_paper("foto:5R", "Tav_photo"), "Tav_photo").pesan,
                                     margin_info("Tav_photo", *q.paper_id).pesan, find_paper("foto:5R", "Tav_photo")->label})
    EXPECT_FALSE(std::regex_search(message, decimal_comma)) << message;
}

}  // namespace
}  // namespace tavelune::printer
