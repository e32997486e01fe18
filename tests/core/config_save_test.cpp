#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_logic/config.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

TEST(ConfigSave, KeysFromANewerKioskSurviveLoadAndSave) {
  test::TempAppDir dir;
  const std::string original = R"({
  "server_url": "http://s/ORVANTIS/web_admin/",
  "device_id": 3,
  "device_token": "t",
  "device_name": "Booth 3",
  "location": "Lokasi Café ☕",
  "session_timer_seconds": 175,
  "inspector_hold_seconds": 2.5,
  "zz_new_feature": {
    "list": [
      1,
      "two",
      null
    ]
  },
  "aa_other": false
})";
  dir.write("config.json", original);
  Record c = load_config();
  ASSERT_TRUE(save_config(c));
  // Same keys, same order, 2-space indent, non-ASCII written as itself.
  EXPECT_EQ(dir.read("config.json"), original);
}

TEST(ConfigSave, FileIsPrivateAndNoTemporaryIsLeft) {
  test::TempAppDir dir;
  dir.write("config.json", "{}");
  ::chmod(dir.file("config.json").c_str(), 0644);
  Record c = load_config();
  c["device_token"] = "secret";
  ASSERT_TRUE(save_config(c));
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("config.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// An operator may keep the real file elsewhere and link it in: the save goes
// to that file and the link stays.
TEST(ConfigSave, ALinkedFileIsWrittenThroughToItsTarget) {
  test::TempAppDir dir;
  std::filesystem::create_directory(dir.file("keep"));
  dir.write("keep/config.json", "{}");
  std::filesystem::create_symlink("keep/config.json", dir.file("config.json"));
  Record c = load_config();
  c["location"] = "Lobby";
  ASSERT_TRUE(save_config(c));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("config.json")));
  EXPECT_EQ(load_config(dir.file("keep") / "config.json")["location"], "Lobby");
  for (auto& e : std::filesystem::directory_iterator(dir.file("keep")))
    EXPECT_EQ(e.path().filename(), "config.json") << "temporary file left behind";
}

// The temporary file never follows a link placed under its name (a save would
// otherwise write the token into whatever file the link names), and those
// left by a save that was killed are cleared away.
TEST(ConfigSave, TemporaryFilesAreOursAlone) {
  test::TempAppDir dir;
  dir.write("victim.txt", "untouched");
  // The name a save of this process would have used.
  std::filesystem::create_symlink(dir.file("victim.txt"), dir.file(".config.json.tmp-" + std::to_string(::getpid())));
  dir.write(".config.json.tmp-999999999-1a2b3c", "{\"device_token\": \"old\"}");   // killed save, process gone
  dir.write(".config.json.tmp-999999998", "{}");
  Record c = config_defaults();
  c["device_token"] = "secret";
  ASSERT_TRUE(save_config(c));
  EXPECT_EQ(dir.read("victim.txt"), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("config.json")));
  EXPECT_EQ(load_config()["device_token"], "secret");
  EXPECT_FALSE(std::filesystem::exists(dir.file(".config.json.tmp-999999999-1a2b3c")));
  EXPECT_FALSE(std::filesystem::exists(dir.file(".config.json.tmp-999999998")));
}

TEST(ConfigSave, FailureIsReportedWithoutTheTokenAndLeavesTheRecord) {
  test::TempAppDir dir;
  Record c = config_defaults();
  c["device_token"] = "very-secret-token";
  Record before = c;
  testing::internal::CaptureStdout();
  bool ok = save_config(c, dir.path() / "missing-folder" / "config.json");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_EQ(out.rfind("[config] Gagal menyimpan config.json: ", 0), 0u) << out;
  EXPECT_EQ(out.find("very-secret"), std::string::npos);
  EXPECT_EQ(c, before);
}

TEST(ConfigSave, ClearPairingKeepsLocation) {
  test::TempAppDir dir;
  Record c = config_defaults();
  c["device_id"] = 9;
  c["device_token"] = "tok";
  c["device_name"] = "Booth";
  c["location"] = "Lobby";
  clear_pairing(c);
  Record stored = load_config();
  for (const char* key : {"device_id", "device_token", "device_name"}) {
    EXPECT_TRUE(c[key].is_null()) << key;
    EXPECT_TRUE(stored[key].is_null()) << key;
  }
  EXPECT_EQ(stored["location"], "Lobby");
}


// What the file says of the keys another program writes wins over the kiosk's
// older copy; a file that says nothing readable changes nothing.
TEST(ConfigSave, OutsideKeysAreTakenFromTheFileWhenItCanBeRead) {
  struct Case {
    const char* file;   // nullptr: no file
    const char* want;   // the PIN hash held afterwards; nullptr: none
  };
  const Case cases[] = {
      {R"({"operator_pin_hash": "new", "location": "file"})", "new"},
      {R"({"location": "file"})", nullptr},
      {nullptr, "old"},
      {"{ not json", "old"},
      {"[1, 2]", "old"},
  };
  for (const auto& c : cases) {
    test::TempAppDir dir;
    if (c.file) dir.write("config.json", c.file);
    Record held{{"operator_pin_hash", "old"}, {"location", "held"}};
    adopt_outside_changes(held);
    EXPECT_EQ(held["location"], "held") << (c.file ? c.file : "(none)");
    if (c.want) EXPECT_EQ(held.value("operator_pin_hash", ""), c.want) << (c.file ? c.file : "(none)");
    else EXPECT_FALSE(held.contains("operator_pin_hash")) << c.file;
  }
}

}  // namespace
}  // namespace tavelune
