// The kiosk's settings on their own: what reaches config.json through their
// operations, and what the operator tool wrote there meanwhile.
#include <gtest/gtest.h>

#include "core_logic/config.hpp"
#include "services/settings/kiosk_settings.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

TEST(KioskSettings, PairingIsStoredWithoutLosingWhatTheOperatorToolWroteMeanwhile) {
  test::TempAppDir dir;
  KioskSettings settings(Record{{"server_url", "http://server/"}, {"camera_index", 2}});
  // The operator tool sets a PIN while the kiosk runs.
  dir.write("config.json", Record{{"server_url", "http://server/"}, {"operator_pin_hash", "h"}}.dump());

  settings.set_pairing(Record{{"device_id", 7}, {"device_token", "t"}, {"device_name", "Booth"}, {"location", "Lobby"}});
  const Record stored = load_config(dir.file("config.json"));
  EXPECT_EQ(stored["device_id"], 7);
  EXPECT_EQ(stored["device_token"], "t");
  EXPECT_EQ(stored["location"], "Lobby");
  EXPECT_EQ(stored["camera_index"], 2);   // the kiosk's own keys go along
  EXPECT_EQ(stored["operator_pin_hash"], "h");
  EXPECT_EQ(settings.config()["operator_pin_hash"], "h");

  settings.clear_pairing();
  const Record cleared = load_config(dir.file("config.json"));
  EXPECT_TRUE(cleared["device_token"].is_null());
  EXPECT_TRUE(cleared["device_id"].is_null());
  EXPECT_EQ(cleared["operator_pin_hash"], "h");
}

TEST(KioskSettings, AKeySetOrDroppedReachesTheFile) {
  test::TempAppDir dir;
  KioskSettings settings(Record::object());
  settings.store_key("operator_pin_attempts", Record{{"failures", 2}});
  EXPECT_EQ(load_config(dir.file("config.json"))["operator_pin_attempts"]["failures"], 2);
  settings.store_key("operator_pin_attempts", std::nullopt);
  EXPECT_FALSE(load_config(dir.file("config.json")).contains("operator_pin_attempts"));
  EXPECT_FALSE(settings.config().contains("operator_pin_attempts"));
}

TEST(KioskSettings, APinThatCannotBeStoredLeavesTheOldOne) {
  test::TempAppDir dir;
  KioskSettings settings(Record::object());
  std::string error;
  ASSERT_TRUE(settings.set_operator_pin("2468", error)) << error;
  const Record before = settings.config();
  dir.write("config.json", "{ damaged");   // a file the kiosk will not overwrite
  EXPECT_FALSE(settings.set_operator_pin("1357", error));
  EXPECT_EQ(error, "PIN tidak tersimpan: config.json tidak dapat ditulis.");
  EXPECT_EQ(settings.config(), before);
}

}  // namespace
}  // namespace tavelune
