/*
 * Checks what reaches the kiosk's log and where it is kept. Console output is captured and
 * compared as a whole, for single diag lines and for the start banner. The rotation tests build
 * log files of a chosen size in a temporary folder, call siapkan_folder_log, and tell the files
 * apart by their first three bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core_logic/diag.hpp"
#include "core_logic/log.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

// Writes the head and then stretches the file to size, so a 2 MB log needs no real content.
void make_file(const std::filesystem::path& p, std::uintmax_t size, const std::string& head) {
  std::ofstream(p, std::ios::binary) << head;
  std::filesystem::resize_file(p, size);
}

std::string head_of(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string s(3, '\0');
  in.read(s.data(), 3);
  return s;
}

// Server messages end up in log lines: they can neither start a forged line
// nor steer the terminal.
TEST(LogLines, ControlCharactersAreEscaped) {
  // The C1 literal is split because "\x9b31" would be read as one long hex escape.
  const std::pair<std::string, std::string> cases[] = {
      {"gagal\n[heartbeat] palsu", "gagal\\n[heartbeat] palsu"},
      {"a\rb\tc", "a\\rb\\tc"},
      {"\x1b[2J\x7f", "\\u001b[2J\\u007f"},
      {"C1 \xc2\x9b" "31m", "C1 \\u009b31m"},
      {"Café ☕ biasa", "Café ☕ biasa"},
  };
  for (const auto& [message, shown] : cases) {
    testing::internal::CaptureStdout();
    diag("api:x", message);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[api:x] " + shown + "\n");
  }
}

TEST(LogRotation, OnlyALogLargerThanTheLimitIsRotated) {
  struct Case {
    std::uintmax_t size;
    bool rotated;
  };
  // The limit itself still fits: 2000000 bytes stay, one more rotates.
  for (const Case tc : {Case{2000000, false}, Case{2000001, true}}) {
    test::TempAppDir dir;
    auto folder = dir.path() / "log";
    std::filesystem::create_directories(folder);
    make_file(folder / "kiosk.log", tc.size, "new");
    // An older log is already there, so rotation has to replace it.
    make_file(folder / "kiosk-sebelumnya.log", 10, "old");
    auto log = siapkan_folder_log(folder, LOG_MAKS_BITA);
    ASSERT_TRUE(log);
    EXPECT_EQ(*log, folder / "kiosk.log");
    if (tc.rotated) {
      EXPECT_FALSE(std::filesystem::exists(folder / "kiosk.log"));
      EXPECT_EQ(head_of(folder / "kiosk-sebelumnya.log"), "new");
      EXPECT_EQ(std::filesystem::file_size(folder / "kiosk-sebelumnya.log"), tc.size);
    } else {
      EXPECT_EQ(std::filesystem::file_size(folder / "kiosk.log"), tc.size);
      EXPECT_EQ(head_of(folder / "kiosk-sebelumnya.log"), "old");
    }
  }
}

TEST(LogRotation, FolderThatCannotBeMadeMeansNoLog) {
  test::TempAppDir dir;
  // A plain file holds the folder's name, so creating the folder fails.
  dir.write("log", "a file where the folder should be");
  EXPECT_FALSE(siapkan_folder_log(dir.path() / "log", LOG_MAKS_BITA));
}

TEST(LogSetup, DevelopmentRunUsesNoLogFile) {
  test::TempAppDir dir;
  EXPECT_FALSE(siapkan_log());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "log"));
}

TEST(LogBanner, HasTimeAndVersion) {
  testing::internal::CaptureStdout();
  tulis_banner_mulai();
  std::string out = testing::internal::GetCapturedStdout();
  // regex_match needs the whole output to fit, so a new version number must be changed here too.
  EXPECT_TRUE(std::regex_match(
      out, std::regex("\n===== kiosk mulai \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\(versi 1\\.1\\.4\\) =====\n")))
      << out;
}

}  // namespace
}  // namespace tavelune
