/*
 * Checks the operator PIN from its format rule through hashing to the growing wait after wrong
 * entries, and the command-line tool that sets and clears it. The PIN lives in the config record
 * as a hash, which set_pin writes and stored_hash hands to verify_pin. Attempts counts failures,
 * and takes the current time as an argument so the waits are tested without sleeping. The tool
 * tests run the real program and read the result back through load_config.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "core_logic/config.hpp"
#include "core_logic/operator_pin.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

using namespace std::chrono_literals;

TEST(OperatorPin, OnlyFourToEightPlainDigitsArePins) {
  struct Case {
    const char* pin;
    bool ok;
  };
  // Lengths 4 and 8 pass while 3 and 9 fail. The last case is eight bytes long, so its length
  // would fit, but none of the bytes is an ASCII digit.
  for (const Case c : {Case{"1234", true}, Case{"12345678", true}, Case{"123", false}, Case{"123456789", false},
                       Case{"12a4", false}, Case{" 1234", false}, Case{"1234\n", false}, Case{"", false},
                       Case{"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", false}})
    EXPECT_EQ(!operator_pin::pin_problem(c.pin).has_value(), c.ok) << c.pin;
  EXPECT_THROW(operator_pin::hash_pin("12"), std::invalid_argument);
}

TEST(OperatorPin, HashIsSaltedSlowAndChecksOnlyTheRightPin) {
  const std::string a = operator_pin::hash_pin("482913");
  const std::string b = operator_pin::hash_pin("482913");
  EXPECT_NE(a, b);   // a fresh salt each time
  EXPECT_EQ(a.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(a.find("482913"), std::string::npos);
  EXPECT_TRUE(operator_pin::verify_pin("482913", a));
  EXPECT_TRUE(operator_pin::verify_pin("482913", b));
  EXPECT_FALSE(operator_pin::verify_pin("482914", a));
  // A PIN one digit shorter or longer is still well-formed, so the hash has to tell it apart, not
  // the format rule.
  EXPECT_FALSE(operator_pin::verify_pin("48291", a));
  EXPECT_FALSE(operator_pin::verify_pin("4829130", a));
}

TEST(OperatorPin, DamagedOrCostlyStoredTextMatchesNothing) {
  const std::string good = operator_pin::hash_pin("1111");
  std::string other_alg = good;
  other_alg.replace(0, 9, "$argon2i$");
  // The plain text "1111" must not match itself: there is no fallback to comparing unhashed PINs.
  // Two entries ask for 4194304 KiB (4 GiB) of memory or 900 passes, and get the same plain false
  // as cut or overlong text.
  for (const std::string stored :
       {std::string(), std::string("1111"), good.substr(0, good.size() - 4), other_alg,
        std::string("$argon2id$v=19$m=4194304,t=2,p=1$YTC1muI8OSSPQriNI/wbLA$1wb3Gl56ci4BbuCV5NSOHcMTEAjrDYi0EJc5OeeHPEg"),
        std::string("$argon2id$v=19$m=65536,t=900,p=1$YTC1muI8OSSPQriNI/wbLA$1wb3Gl56ci4BbuCV5NSOHcMTEAjrDYi0EJc5OeeHPEg"),
        good + std::string(300, 'A')})
    EXPECT_FALSE(operator_pin::verify_pin("1111", stored)) << stored;
}

TEST(OperatorPin, SetStoresOnlyTheHashAndEmptyClears) {
  Record config{{"device_name", "Booth"}};
  std::string error;
  // A refused PIN gives false and a message, and leaves the config without a PIN.
  EXPECT_FALSE(operator_pin::set_pin(config, "12x4", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(operator_pin::is_set(config));

  ASSERT_TRUE(operator_pin::set_pin(config, "90817", error));
  EXPECT_TRUE(operator_pin::is_set(config));
  EXPECT_EQ(config.dump().find("90817"), std::string::npos);
  EXPECT_TRUE(operator_pin::verify_pin("90817", operator_pin::stored_hash(config)));

  // An empty PIN is exempt from the length rule: it removes the entry and counts as success.
  ASSERT_TRUE(operator_pin::set_pin(config, "", error));
  EXPECT_FALSE(operator_pin::is_set(config));
  // A damaged entry still asks for a PIN: the inspector stays locked.
  config[operator_pin::CONFIG_KEY] = 42;
  EXPECT_TRUE(operator_pin::is_set(config));
  // The hash reads as empty text, which verify_pin matches with nothing, so no entry opens it
  // until the PIN is set anew or cleared.
  EXPECT_EQ(operator_pin::stored_hash(config), "");
}

TEST(OperatorPin, WrongEntriesWaitLongerAndLonger) {
  // The third failure costs 2 seconds and each further one doubles that up to 32 at the seventh.
  // The eighth would be 64 but stops at 60, and from the tenth on it is 900.
  const std::pair<int, int> table[] = {{0, 0}, {1, 0}, {2, 0}, {3, 2}, {4, 4}, {5, 8},
                                       {6, 16}, {7, 32}, {8, 60}, {9, 60}, {10, 900}, {11, 900}, {1000, 900}};
  for (auto [failures, seconds] : table)
    EXPECT_EQ(operator_pin::backoff_after(failures), std::chrono::seconds(seconds)) << failures;

  operator_pin::Attempts attempts;
  const auto t0 = operator_pin::Attempts::Clock::time_point{} + 1000s;
  attempts.failed(t0);
  attempts.failed(t0);
  EXPECT_EQ(attempts.seconds_left(t0), 0);
  attempts.failed(t0);
  EXPECT_EQ(attempts.seconds_left(t0), 2);
  // Half a second is left and 1 is reported: rounding up means 0 appears only when the wait is
  // really over.
  EXPECT_EQ(attempts.seconds_left(t0 + 1500ms), 1);
  EXPECT_EQ(attempts.seconds_left(t0 + 2s), 0);
  // Sitting out a wait does not reset the count, so this fourth failure costs 4 seconds.
  attempts.failed(t0 + 2s);
  EXPECT_EQ(attempts.seconds_left(t0 + 2s), 4);
  attempts.succeeded();
  EXPECT_EQ(attempts.seconds_left(t0 + 2s), 0);
  EXPECT_EQ(attempts.failures(), 0);
}

// The count is kept beside the hash and read back after a restart: no fresh
// tries come of a restart, of an edited entry, or of a clock set back.
TEST(OperatorPin, WrongEntriesAreKeptAndReadBackBounded) {
  using Clock = operator_pin::Attempts::Clock;
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(500000);
  operator_pin::Attempts a;
  for (int i = 0; i < 10; ++i) a.failed(t0);
  EXPECT_EQ(a.seconds_left(t0), 900);
  const Record kept = a.to_record();
  // The record keeps the moment the wait ends, so time goes on counting while the kiosk is off:
  // 900 - 100 = 800.
  const auto back = operator_pin::Attempts::from_record(&kept, t0 + 100s);
  EXPECT_EQ(back.failures(), 10);
  EXPECT_EQ(back.seconds_left(t0 + 100s), 800);

  // The wait is capped by what the count earns: 3 failures give 2 seconds, however distant the
  // stored end.
  const Record far{{"failures", 3}, {"until", 99999999999LL}};
  EXPECT_EQ(operator_pin::Attempts::from_record(&far, t0).seconds_left(t0), 2);   // no endless lock
  // An unreadable record counts as 10 failures with the full 900 seconds, whereas a null pointer,
  // meaning no record, starts at 0.
  for (const Record& damaged : {Record("x"), Record{{"failures", -1}, {"until", 0}}, Record{{"failures", 2}}}) {
    const auto d = operator_pin::Attempts::from_record(&damaged, t0);
    EXPECT_EQ(d.failures(), 10) << damaged.dump();
    EXPECT_EQ(d.seconds_left(t0), 900) << damaged.dump();
  }
  EXPECT_EQ(operator_pin::Attempts::from_record(nullptr, t0).failures(), 0);
}

// Runs the tool with `input` piped to it (nothing at all when empty).
int tool(const std::string& args, const std::string& input = "") {
  // With no input, "true" prints nothing and the tool meets the end of its input at once. The
  // input sits in single quotes, so it must not contain one.
  const std::string feed = input.empty() ? "true" : "printf '%s\\n' '" + input + "'";
  const int status =
      std::system((feed + " | " + std::string(TAVELUNE_TOOL) + " " + args + " >/dev/null 2>&1").c_str());
  // A pipeline's status is that of its last command, here the tool.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OperatorPinTool, SetAndClearChangeTheFileAndNeverWriteThePin) {
  test::TempAppDir dir;
  dir.write("config.json", R"({"device_name": "Booth"})");
  // Exit code 1 stands for a missing or malformed PIN, 2 for a missing or unknown subcommand, as
  // the end of this test shows.
  EXPECT_EQ(tool("pin set --pin-stdin"), 1);
  EXPECT_EQ(tool("pin set --pin-stdin", "12ab"), 1);
  EXPECT_EQ(tool("pin set --pin-stdin", "123456789"), 1);
  EXPECT_FALSE(operator_pin::is_set(load_config()));

  ASSERT_EQ(tool("pin set --pin-stdin", "20261215"), 0);
  const std::string file = dir.read("config.json");
  EXPECT_EQ(file.find("20261215"), std::string::npos);
  Record config = load_config();
  // Setting the PIN rewrites the file, and the other settings must come through.
  EXPECT_EQ(text_or(config, "device_name", ""), "Booth");
  EXPECT_TRUE(operator_pin::verify_pin("20261215", operator_pin::stored_hash(config)));

  ASSERT_EQ(tool("pin set", "7777"), 0);   // piped without the flag: one line
  EXPECT_TRUE(operator_pin::verify_pin("7777", operator_pin::stored_hash(load_config())));

  ASSERT_EQ(tool("pin clear"), 0);
  EXPECT_FALSE(operator_pin::is_set(load_config()));
  EXPECT_EQ(tool("pin"), 2);
  EXPECT_EQ(tool("pin reset"), 2);
}

}  // namespace
}  // namespace tavelune
