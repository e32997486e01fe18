#include <gtest/gtest.h>

#include <filesystem>

#include "core_logic/heartbeat_record.hpp"
#include "core_logic/last_heartbeat.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

// The printer's live state rides in keys of its own beside the telemetry and
// the hardware summary, which keep theirs.
TEST(HeartbeatRecord, CarriesThePrintersStateBesideTheSummary) {
  printer::PrinterLook look;
  look.name = "Tav_rig";
  look.found = true;
  look.state = "stopped";
  look.reasons = {"media-empty-error", "media-low-warning"};
  look.jobs_waiting = 1;
  look.markers = {{"Ribbon", "ribbon-wax", 80}, {"Waste", "waste-ink", -2}};
  const Record hardware{{"os", "Linux 6.1"}, {"printer", "Tav_rig"}, {"kertas", "4R 102x152mm - pas"}, {"kamera", "Kamera 0 - belum dibuka"}};
  const Record r = heartbeat_record(Record{{"screen", "PrintPage"}, {"cpu", 3.5}}, hardware, printer::readiness_of(look));
  EXPECT_EQ(r["screen"], "PrintPage");
  EXPECT_EQ(r["printer"], "Tav_rig");
  EXPECT_EQ(r["kamera"], "Kamera 0 - belum dibuka");
  EXPECT_EQ(r["printer_ready"], false);
  EXPECT_EQ(r["printer_state"], "stopped");
  EXPECT_EQ(r["printer_reasons"], "media-empty-error media-low-warning");
  EXPECT_EQ(r["printer_status"], "Kertas habis");
  EXPECT_EQ(r["printer_jobs"], 1);
  EXPECT_EQ(r["printer_markers"], Record::parse(R"([{"name":"Ribbon","type":"ribbon-wax","level":80}])"));
  EXPECT_EQ(r["printer_detail"].get<std::string>().rfind("Kertas habis (stopped;", 0), 0u);
}

TEST(HeartbeatRecord, APrinterNeverLookedAtAddsNoStateAndUnknownLevelsNoMarkers) {
  const Record bare = heartbeat_record(Record{{"screen", "TapToStartPage"}}, Record{{"os", "Linux"}}, std::nullopt);
  EXPECT_EQ(bare, (Record{{"screen", "TapToStartPage"}, {"os", "Linux"}}));
  EXPECT_EQ(heartbeat_record(Record::object(), Record::object(), printer::PrinterReadiness{}), Record::object());
  printer::PrinterLook gone;
  gone.name = "Tav_gone";
  const Record r = heartbeat_record(Record::object(), Record::object(), printer::readiness_of(gone));
  EXPECT_EQ(r["printer_state"], "tidak ada");
  EXPECT_EQ(r["printer_ready"], false);
  EXPECT_FALSE(r.contains("printer_markers"));
}

// Beside a running kiosk the operator tool's check sends the kiosk's screen,
// session and camera (the kiosk holds the camera), not its own; with no kiosk
// heard from lately, its own.
TEST(HeartbeatRecord, TheToolsCheckCarriesOverWhatOnlyTheRunningKioskKnows) {
  test::TempAppDir dir;
  const Record check{{"screen", "doctor"}, {"kamera", "Kamera 0 - kamera sedang dipakai"}, {"os", "Linux"},
                     {"printer_status", "Kertas habis"}};
  EXPECT_FALSE(running_kiosk_heartbeat());
  store_last_heartbeat(Record{{"screen", "PrintPage"}, {"session_code", "S-1"}, {"kamera", "Logi - 1280x720"}, {"os", "Linux"}});
  const auto kiosk = running_kiosk_heartbeat();
  ASSERT_TRUE(kiosk);
  const Record sent = with_kiosk_keys(check, *kiosk);
  EXPECT_EQ(sent["screen"], "PrintPage");
  EXPECT_EQ(sent["session_code"], "S-1");
  EXPECT_EQ(sent["kamera"], "Logi - 1280x720");
  EXPECT_EQ(sent["printer_status"], "Kertas habis");   // what the check saw itself stays
  EXPECT_FALSE(with_kiosk_keys(Record{{"session_code", "S-0"}}, Record{{"screen", "TapToStartPage"}}).contains("session_code"));
  std::filesystem::last_write_time(last_heartbeat_file(), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  EXPECT_FALSE(running_kiosk_heartbeat());   // no kiosk runs

  // Bytes that are not UTF-8 from a driver never stop the heartbeat that carries them.
  EXPECT_NO_THROW(store_last_heartbeat(Record{{"printer_detail", std::string("Kertas \xC3")}}));
  EXPECT_TRUE(running_kiosk_heartbeat());
}

TEST(HeartbeatRecord, CameraLineNamesTheCameraAndWhatItDelivers) {
  EXPECT_EQ(camera_summary(Record{{"camera_index", 2}}, nullptr), "Kamera 2 - belum dibuka");
  EXPECT_EQ(camera_summary(Record{{"camera_name", "  Logi C920 "}}, nullptr), "Logi C920 - belum dibuka");
}

}  // namespace
}  // namespace tavelune
