// A config.json the kiosk cannot read still holds the pairing, the printer,
// the screens and the PIN hash: nothing writes over it, neither the kiosk's
// saves nor the operator tool's PIN commands.
#include <gtest/gtest.h>

#include "core_logic/config.hpp"
#include "support/damaged_config.hpp"
#include "support/shell_output.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

TEST(DamagedConfig, SavesAndThePinCommandsLeaveItByteForByte) {
  for (const auto& d : test::damaged_configs()) {
    test::TempAppDir dir;
    test::plant(dir, d);
    {
      // Covers the in-process calls of this block; the shell commands below get the same switch
      // through their own prefix.
      test::ActingAsAnotherUser unprivileged(d.unreadable);
      EXPECT_TRUE(config_file_damaged()) << d.name;
      testing::internal::CaptureStdout();
      Record config = load_config();
      EXPECT_FALSE(save_config(config)) << d.name;
      // Saves the record by itself, so it is a second way to the file that must be blocked.
      clear_pairing(config);
      const std::string log = testing::internal::GetCapturedStdout();
      EXPECT_NE(log.find("[config] config.json tidak terbaca, memakai default: "), std::string::npos) << d.name;
      EXPECT_NE(log.find("tidak ditimpa"), std::string::npos) << d.name << log;
    }
    const std::string env = "TAVELUNE_APP_DIR=" + dir.path().string() + " ";
    const std::string as = test::as_another_user(d.unreadable);
    // The assignment stands after the pipe because the shell applies it to that one command, and
    // it is the tool, not printf, that needs the directory.
    const auto set = test::run_shell("printf '4826\\n' | " + env + as + TAVELUNE_TOOL + " pin set --pin-stdin");
    EXPECT_NE(set.code, 0) << d.name << set.text;
    EXPECT_NE(set.text.find("config.json cannot be read"), std::string::npos) << set.text;
    const auto clear = test::run_shell(env + as + TAVELUNE_TOOL + " pin clear");
    EXPECT_NE(clear.code, 0) << d.name << clear.text;
    // Checked last, after save_config, clear_pairing and both PIN commands have had their chance
    // to write.
    EXPECT_EQ(test::bytes_of(dir), d.bytes) << d.name;
  }
}

TEST(DamagedConfig, AnEmptyOrMissingFileHoldsNothingAndIsWritten) {
  for (const bool empty : {true, false}) {
    test::TempAppDir dir;
    if (empty) dir.write("config.json", "");
    // An empty file is reported as unreadable on load but does not count as damaged, so saving
    // over it is allowed.
    EXPECT_FALSE(config_file_damaged());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(save_config(load_config()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(load_config(), config_defaults());
  }
}

}  // namespace
}  // namespace tavelune
