/*
 * Feeds load_config raw config.json contents and checks both the Record it returns and the text it
 * prints. A file that is unusable as a whole gives the defaults, while a single bad value is
 * dropped or replaced by its default and the other keys stay. Where there is a file, load_text
 * writes it into a fresh TempAppDir and captures stdout during the load, so a refusal can be
 * matched by its message. The output is also searched for stored secrets, which must not appear in
 * it.
 */
#include <gtest/gtest.h>

#include "core_logic/config.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

struct LoadResult {
  Record config;
  std::string out;
};

// Takes raw bytes rather than a Record, so broken JSON and invalid UTF-8 can be written too.
// load_config gets no path and finds the file through the app directory, so dir must still be
// alive.
LoadResult load_text(const test::TempAppDir& dir, const std::string& bytes) {
  dir.write("config.json", bytes);
  testing::internal::CaptureStdout();
  Record c = load_config();
  return {c, testing::internal::GetCapturedStdout()};
}

// Starts every refusal message. For a single bad value the key name follows directly, which lets
// tests search for this text plus the key.
const char* UNREADABLE = "[config] config.json tidak terbaca, memakai default: ";

TEST(ConfigLoad, NoFileGivesTheSevenDefaults) {
  test::TempAppDir dir;
  testing::internal::CaptureStdout();
  Record c = load_config();
  // A missing file is silent, unlike an empty one, which is reported as unreadable.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(c, config_defaults());
  std::vector<std::string> keys;
  for (auto& [k, v] : c.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"server_url", "device_id", "device_token", "device_name", "location",
                                            "session_timer_seconds", "inspector_hold_seconds"}));
  EXPECT_EQ(c["location"], "Belum diatur");
  EXPECT_EQ(c["inspector_hold_seconds"], 5);
  const std::string url = c["server_url"];
  EXPECT_EQ(url.rfind("http://", 0), 0u);
  EXPECT_NE(url.find("/ORVANTIS/web_admin/"), std::string::npos);
}

TEST(ConfigLoad, FilesThatCannotBeUsedGiveDefaultsWithTheMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    bool message;
  };
  // The last two cases sit just past the limits: one object around 64 arrays makes 65 levels, and
  // 16 MiB of padding plus the JSON around it is a few bytes too many.
  const Case cases[] = {
      {"invalid json", "{\"device_token\": \"secret-token-123\", ", true},
      {"not utf-8", std::string("{\"location\": \"caf\xE9\"}"), true},
      {"array top level", "[1, 2, 3]", true},
      {"number top level", "42", true},
      {"empty file", "", true},
      // The parser recurses per level: this deep it would overflow the stack.
      {"arrays nested 100,000 deep", "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}", true},
      {"objects nested 100,000 deep", [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "{\"a\":";
         return s + "1" + std::string(100000, '}');
       }(), true},
      {"nested 65 deep", "{\"a\": " + std::string(64, '[') + std::string(64, ']') + "}", true},
      {"larger than 16 MB", "{\"pad\": \"" + std::string(16u * 1024 * 1024, 'x') + "\"}", true},
  };
  for (const auto& tc : cases) {
    test::TempAppDir dir;
    auto r = load_text(dir, tc.bytes);
    EXPECT_EQ(r.config, config_defaults()) << tc.name;
    EXPECT_EQ(r.out.rfind(UNREADABLE, 0), 0u) << tc.name << ": " << r.out;
    // Parser errors can quote their input, so the token in the first case must not reach the
    // output.
    EXPECT_EQ(r.out.find("secret-token"), std::string::npos) << tc.name;
  }
}

TEST(ConfigLoad, DeepButSaneNestingStillLoads) {
  test::TempAppDir dir;
  // Two objects around 60 arrays make 62 levels, close to the 65 that are refused above.
  auto r = load_text(dir, "{\"screen_configs\": {\"a\": " + std::string(60, '[') + std::string(60, ']') + "}}");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.config["screen_configs"].is_object());
}

TEST(ConfigLoad, ByteOrderMarkIsSkipped) {
  test::TempAppDir dir;
  // The hex escape ends at the brace, which is not a hex digit, so the mark is exactly three
  // bytes.
  auto r = load_text(dir, "\xEF\xBB\xBF{\"location\": \"Mall Lt. 2\", \"camera_index\": 1}");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.config["location"], "Mall Lt. 2");
  EXPECT_EQ(r.config["camera_index"], 1);
}

TEST(ConfigLoad, ServerUrlEndsInExactlyOneSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://10.0.0.5/ORVANTIS/web_admin", "http://10.0.0.5/ORVANTIS/web_admin/"},
      {"http://10.0.0.5/ORVANTIS/web_admin///", "http://10.0.0.5/ORVANTIS/web_admin/"},
      {"http://h/x/", "http://h/x/"},
      {"", "/"},
  };
  for (const auto& [in, want] : cases) {
    test::TempAppDir dir;
    auto r = load_text(dir, Record{{"server_url", in}}.dump());
    EXPECT_EQ(r.config["server_url"], want) << in;
  }
}

TEST(ConfigLoad, WrongTypesFallBackPerKeyAndKeepTheRest) {
  test::TempAppDir dir;
  Record stored = {{"device_id", 7},
                   {"device_token", "tok-abc-secret"},
                   {"camera_index", "abc"},
                   {"inspector_hold_seconds", nullptr},
                   {"server_url", 12},
                   {"camera_mirror", "yes"},
                   {"screen_configs", "broken"},
                   {"paper_w_mm", 101.6},
                   {"camera_width", 1920.0},
                   {"future_key", {{"nested", true}}}};
  auto r = load_text(dir, stored.dump());
  // camera_index, camera_mirror and screen_configs have no default, so a bad value removes the
  // key; inspector_hold_seconds and server_url go back to theirs.
  EXPECT_FALSE(r.config.contains("camera_index"));
  EXPECT_EQ(r.config["inspector_hold_seconds"], 5);
  EXPECT_EQ(r.config["server_url"], config_defaults()["server_url"]);
  EXPECT_FALSE(r.config.contains("camera_mirror"));
  EXPECT_FALSE(r.config.contains("screen_configs"));
  EXPECT_EQ(r.config["paper_w_mm"], 101.6);
  // A whole number written as 1920.0 is turned into an integer, while 101.6 above keeps its
  // fraction.
  EXPECT_TRUE(r.config["camera_width"].is_number_integer());
  EXPECT_EQ(r.config["camera_width"], 1920);
  EXPECT_EQ(r.config["device_token"], "tok-abc-secret");
  // A key the kiosk does not know passes through untouched.
  EXPECT_EQ(r.config["future_key"], (Record{{"nested", true}}));
  for (const char* key : {"camera_index", "inspector_hold_seconds", "server_url", "camera_mirror", "screen_configs"})
    EXPECT_NE(r.out.find(std::string(UNREADABLE) + key), std::string::npos) << key;
  EXPECT_EQ(r.out.find("tok-abc"), std::string::npos);
}

// Sizes and indexes the kiosk keeps in 32 bits: a value beyond that range is
// refused (4294968576 would otherwise become a width of 1280).
TEST(ConfigLoad, IntegersBeyondTheirRangeAreRefused) {
  test::TempAppDir dir;
  // Cut to 32 bits, -4294966576 would pass as a height of 720. 2147483648 is one more than the
  // largest signed 32-bit value, whereas the paper_id still fits.
  auto r = load_text(dir, R"({"camera_width": 4294968576, "camera_height": -4294966576, "camera_index": 2147483648,
                             "session_timer_seconds": 1e300, "paper_id": 1101615240, "camera_index_ok": 3})");
  for (const char* key : {"camera_width", "camera_height", "camera_index"}) {
    EXPECT_FALSE(r.config.contains(key)) << key;
    EXPECT_NE(r.out.find(std::string(UNREADABLE) + key + " has type number out of range"), std::string::npos) << r.out;
  }
  // 1e300 is refused as well, but this key has a default to return to.
  EXPECT_EQ(r.config["session_timer_seconds"], 175);
  EXPECT_EQ(r.config["paper_id"], 1101615240);
  EXPECT_EQ(r.out.find("4294968576"), std::string::npos);
}

// The display scale is "auto" or a scale the screens can be drawn at. What the
// kiosk would quietly replace by "auto" is refused aloud, as other keys are.
TEST(ConfigLoad, DisplayScaleKeepsAutoAndUsableScalesOnly) {
  struct Case {
    Record value;
    const char* refusal;   // nullptr: kept as written
  };
  // Both ends of the range, 0.5 and 4, are usable. A string must be exactly "auto" or a number
  // with a decimal point, so "1,5" and "Auto " fail and are reported by type, not by range.
  const Case cases[] = {
      {"auto", nullptr},
      {1.5, nullptr},
      {2, nullptr},
      {"1.75", nullptr},
      {0.5, nullptr},
      {4, nullptr},
      {9, "display_scale has type number out of range, expected \"auto\" or a number from 0.5 to 4"},
      {0.25, "display_scale has type number out of range"},
      {"besar", "display_scale has type string, expected"},
      {"1,5", "display_scale has type string, expected"},
      {"Auto ", "display_scale has type string, expected"},
      {true, "display_scale has type boolean, expected"},
      {nullptr, "display_scale has type null, expected"},
      {Record::array({1.5}), "display_scale has type array, expected"},
  };
  for (const auto& c : cases) {
    test::TempAppDir dir;
    // The second key shows that a refused scale does not cost the rest of the file.
    auto r = load_text(dir, Record{{"display_scale", c.value}, {"location", "Lobi"}}.dump());
    EXPECT_EQ(r.config["location"], "Lobi") << c.value.dump();
    if (!c.refusal) {
      // "1.75" stays a string here; loading does not convert it.
      EXPECT_EQ(r.config["display_scale"], c.value);
      EXPECT_EQ(r.out.find("display_scale"), std::string::npos) << r.out;
    } else {
      EXPECT_FALSE(r.config.contains("display_scale")) << c.value.dump();
      EXPECT_NE(r.out.find(std::string(UNREADABLE) + c.refusal), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace tavelune
