#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/wait.h>

#include "core_logic/config.hpp"
#include "doctor_checks.hpp"
#include "support/shell_output.hpp"
#include "support/silent_scheduler.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_sim.hpp"

// `tavelune-tool doctor` against the simulator, the synthetic camera and the
// private CUPS scheduler (CUPS_SERVER, set by the test fixture).
namespace tavelune {
namespace {

using Out = test::ShellRun;
Out run(const std::string& cmd) { return test::run_shell(cmd); }

// Area ("server", "kamera", ...) -> its whole line.
std::map<std::string, std::string> lines_by_area(const std::string& text) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // "VERDICT    area   : message": the area sits in columns 11 to 17.
    if (line.size() > 20 && line[18] == ':') {
      std::string area = line.substr(11, 7);
      area.erase(area.find_last_not_of(' ') + 1);
      out[area] = line;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string doctor(const std::string& extra = "") {
  return "TAVELUNE_CAMERA=synthetic " + std::string(TAVELUNE_TOOL) + " doctor --camera-wait 5" + extra;
}

class Doctor : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = test::start_test_sim();
    ASSERT_TRUE(sim_);
    config_ = test::paired_config(*sim_);
    config_["printer_name"] = "Tav_photo";
    config_["paper_key"] = "foto:4R";
  }
  void save() { ASSERT_TRUE(save_config(config_, dir_.file("config.json"))); }

  test::TempAppDir dir_;
  std::unique_ptr<sim::AdminSim> sim_;
  Record config_;
};

TEST_F(Doctor, AReadyKioskPassesEveryCheck) {
  save();
  const Out out = run(doctor());
  EXPECT_EQ(out.code, 0) << out.text;
  auto lines = lines_by_area(out.text);
  for (const char* area : {"server", "kamera", "printer", "kertas", "folder"})
    EXPECT_EQ(lines[area].rfind("OK ", 0), 0u) << area << ": " << out.text;
  // The disk of a test machine may be nearly full: a warning still passes.
  EXPECT_NE(lines["disk"].rfind("GAGAL", 0), 0u) << out.text;
  EXPECT_NE(out.text.find("kamera #0 mengirim gambar 1280x720"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("4R - 102x152 mm: Kertas 102x152 mm diterima driver."), std::string::npos) << out.text;
  EXPECT_EQ(out.text.find(config_["device_token"].get<std::string>()), std::string::npos) << "token shown";
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("log")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.file("output")), {}), 0) << "probe left behind";
  // Its heartbeat is the kiosk's whole record: a check run beside a kiosk
  // blanks nothing on the admin's device page, and says how the printer is.
  const Record beat = sim_->state()["devices"].back()["last_telemetry"];
  EXPECT_EQ(text_or(beat, "screen", ""), "doctor");
  EXPECT_FALSE(text_or(beat, "os", "").empty());
  EXPECT_EQ(text_or(beat, "printer", ""), "Tav_photo");
  EXPECT_NE(text_or(beat, "kamera", "").find(" - 1280x720"), std::string::npos) << beat.dump();
  EXPECT_EQ(beat.value("printer_ready", false), true) << beat.dump();
  EXPECT_EQ(text_or(beat, "printer_state", ""), "idle");
  EXPECT_EQ(text_or(beat, "printer_status", ""), "Printer siap");
}

// Beside a running kiosk (its last heartbeat fresh on disk) the check's
// heartbeat leaves the kiosk's screen, session and camera on the admin's page
// and adds what it read itself.
TEST_F(Doctor, BesideARunningKioskItsHeartbeatKeepsTheKiosksScreenAndCamera) {
  save();
  std::filesystem::create_directories(dir_.file("cache"));
  std::ofstream(dir_.file("cache/last_heartbeat.json"))
      << R"({"screen":"PrintPage","session_code":"S-7","kamera":"Logi C920 - 1920x1080"})";
  run(doctor());
  const Record beat = sim_->state()["devices"].back()["last_telemetry"];
  EXPECT_EQ(text_or(beat, "screen", ""), "PrintPage") << beat.dump();
  EXPECT_EQ(text_or(beat, "session_code", ""), "S-7");
  EXPECT_EQ(text_or(beat, "kamera", ""), "Logi C920 - 1920x1080");
  EXPECT_EQ(text_or(beat, "printer", ""), "Tav_photo");
  EXPECT_EQ(text_or(beat, "printer_status", ""), "Printer siap");
}

// Each broken part fails its own line (and the paper line, which needs the
// printer), and the whole run exits 1; the other checks still run.
TEST_F(Doctor, EachBrokenPartFailsItsLine) {
  struct Case {
    const char* name;
    std::function<void(Record&, const test::TempAppDir&)> breakage;
    std::map<std::string, std::string> expected;   // area -> text its line must hold after the verdict
    int code;
  };
  const std::vector<Case> cases{
      {"unpaired", [](Record& c, const auto&) { c["device_token"] = nullptr; c["device_id"] = nullptr; },
       {{"server", "GAGAL      server : belum pairing"}}, 1},
      {"token refused", [](Record& c, const auto&) { c["device_token"] = "not-a-token"; },
       {{"server", "GAGAL      server : token ditolak server"}}, 1},
      {"server down", [](Record& c, const auto&) { c["server_url"] = "http://127.0.0.1:1/ORVANTIS/web_admin/"; },
       {{"server", "Tidak dapat menghubungi server"}}, 1},
      {"no camera", [](Record& c, const auto&) { c["camera_index"] = 7; },
       {{"kamera", "GAGAL      kamera : Kamera #7 tidak ditemukan"}}, 1},
      {"printer gone", [](Record& c, const auto&) { c["printer_name"] = "No_Such_Printer"; },
       {{"printer", "GAGAL      printer: printer \"No_Such_Printer\" tidak ditemukan (ada: "},
        {"kertas", "GAGAL      kertas : tidak diperiksa"}}, 1},
      {"paper too small for the printer", [](Record& c, const auto&) { c["printer_name"] = "Tav_3r"; c["paper_key"] = "foto:2R"; },
       {{"kertas", "GAGAL      kertas : 2R - 64x89 mm: Printer ini tidak bisa memuat"}}, 1},
      {"paper not offered", [](Record& c, const auto&) { c["paper_key"] = "driver:424242"; },
       {{"kertas", "GAGAL      kertas : kertas \"driver:424242\" tidak ditawarkan Tav_photo"}}, 1},
      {"no paper chosen", [](Record& c, const auto&) { c["paper_key"] = ""; },
       {{"kertas", "PERINGATAN kertas : Memakai ukuran bawaan driver."}}, 0},
      {"output is a file", [](Record&, const test::TempAppDir& d) { d.write("output", "not a folder"); },
       {{"folder", "GAGAL      folder : output/ tidak bisa dibuat"}}, 1},
      {"config.json is a folder", [](Record&, const test::TempAppDir& d) { std::filesystem::create_directory(d.file("config.json")); },
       {{"folder", "GAGAL      folder : config.json tidak bisa dibaca dan ditulis"}, {"server", "belum pairing"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempAppDir dir;
    Record config = test::paired_config(*sim_);
    config["printer_name"] = "Tav_photo";
    config["paper_key"] = "foto:4R";
    c.breakage(config, dir);
    if (!std::filesystem::is_directory(dir.file("config.json"))) {
      ASSERT_TRUE(save_config(config, dir.file("config.json")));
    }
    const Out out = run(doctor());
    EXPECT_EQ(out.code, c.code) << out.text;
    auto lines = lines_by_area(out.text);
    for (const auto& [area, text] : c.expected) EXPECT_NE(lines[area].find(text), std::string::npos) << out.text;
    for (const char* area : {"server", "kamera", "printer", "kertas", "disk", "folder"})
      EXPECT_FALSE(lines[area].empty()) << "no line for " << area << ":\n" << out.text;
    EXPECT_NE(out.text.find("\nHasil: "), std::string::npos) << out.text;
  }
}

TEST_F(Doctor, RefusesBadArguments) {
  save();
  EXPECT_EQ(run(doctor(" --camera-wait 0")).code, 2);
  EXPECT_EQ(run(doctor(" extra")).code, 2);
  const Out help = run(std::string(TAVELUNE_TOOL) + " doctor --help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.text.rfind("usage: tavelune-tool doctor", 0), 0u) << help.text;
}

// The verdict on free space at and around its two thresholds.
TEST(DoctorParts, DiskThresholds) {
  using tool::doctor::Verdict;
  const struct {
    std::uintmax_t free_bytes;
    Verdict verdict;
    const char* line;
  } cases[] = {
      {0, Verdict::failed, "GAGAL      disk   : hanya 0.0 GB bebas di /k (perlu minimal 0.5 GB)"},
      {tool::doctor::DISK_FAIL_BYTES - 1, Verdict::failed, "GAGAL      disk   : hanya 0.5 GB bebas di /k (perlu minimal 0.5 GB)"},
      {tool::doctor::DISK_FAIL_BYTES, Verdict::warning, "PERINGATAN disk   : hanya 0.5 GB bebas di /k (sebaiknya 2.0 GB atau lebih)"},
      {tool::doctor::DISK_WARN_BYTES - 1, Verdict::warning, "PERINGATAN disk   : hanya 2.0 GB bebas di /k (sebaiknya 2.0 GB atau lebih)"},
      {tool::doctor::DISK_WARN_BYTES, Verdict::ok, "OK         disk   : 2.0 GB bebas di /k"},
      {123456789012ull, Verdict::ok, "OK         disk   : 123.5 GB bebas di /k"},
  };
  for (const auto& c : cases) {
    const auto f = tool::doctor::disk_verdict(c.free_bytes, "/k");
    EXPECT_EQ(f.verdict, c.verdict) << c.free_bytes;
    EXPECT_EQ(tool::doctor::line_of(f), c.line);
  }
}

// A server address may carry a user and password; they never reach the screen.
TEST(DoctorParts, ServerAddressShownWithoutCredentials) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://admin:rahasia@studio.example/ORVANTIS/web_admin/", "http://***@studio.example/ORVANTIS/web_admin/"},
      {"http://token@10.0.0.2:8080/", "http://***@10.0.0.2:8080/"},
      {"http://127.0.0.1:8787/ORVANTIS/web_admin/", "http://127.0.0.1:8787/ORVANTIS/web_admin/"},
      {"http://host/a@b/", "http://host/a@b/"},   // an @ in the path is no user
      {"http://host/\x1b[2J/", "http://host/\\u001b[2J/"},
      {"http://host/\n", "http://host/\\n"},
      {"", ""},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(tool::doctor::url_for_display(url), shown) << url;
}

}  // namespace
}  // namespace tavelune

namespace tavelune {
namespace {

// A queue paused or refusing jobs prints nothing, and a scheduler that does
// not answer is named as such within seconds, not minutes.
TEST_F(Doctor, APausedOrRefusingQueueAndASilentSchedulerFail) {
  config_["printer_name"] = "Tav_a4";
  config_["paper_key"] = "";
  save();
  const std::pair<const char*, const char*> cases[] = {
      {"cupsdisable -r 'ditutup operator' Tav_a4", "GAGAL      printer: Tav_a4: Printer dijeda"},
      {"cupsreject Tav_a4", "tidak menerima cetakan"}};
  for (const auto& [how, text] : cases) {
    SCOPED_TRACE(how);
    run(how);
    const Out out = run(doctor());
    run("cupsenable Tav_a4; cupsaccept Tav_a4");
    EXPECT_EQ(out.code, 1) << out.text;
    EXPECT_NE(lines_by_area(out.text)["printer"].find(text), std::string::npos) << out.text;
  }

  test::SilentScheduler silent(dir_.path());
  ASSERT_TRUE(silent.ok());
  const auto start = std::chrono::steady_clock::now();
  const Out out = run("CUPS_SERVER=" + silent.path() + " " + doctor());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(out.code, 1) << out.text;
  EXPECT_NE(lines_by_area(out.text)["printer"].find("GAGAL      printer: Printer tidak menjawab"), std::string::npos) << out.text;
  EXPECT_LT(took, std::chrono::seconds(30)) << out.text;
}

}  // namespace
}  // namespace tavelune
