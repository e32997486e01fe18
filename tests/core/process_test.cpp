/*
 * Checks process-level helpers: the command line rebuilt for a restart, the folders resolved under
 * the application directory, and the host name.
 */
#include <gtest/gtest.h>

#include "core_logic/host.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/restart_command.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

TEST(Process, RestartCommandIsTheExecutableWithTheOriginalArguments) {
  // Named strings give argv writable storage that stays alive through both calls below.
  std::string a0 = "./tavelune-kiosk", a1 = "--flag", a2 = "value with space";
  char* argv[] = {a0.data(), a1.data(), a2.data()};
  simpan_argumen_proses(3, argv);
  auto cmd = perintah_jalankan_ulang();
  ASSERT_EQ(cmd.size(), 3u);
  // The first element is the absolute path behind /proc/self/exe, not the relative argv[0] saved
  // above, so a restart does not depend on the working directory.
  EXPECT_EQ(cmd[0], std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(cmd[1], "--flag");
  EXPECT_EQ(cmd[2], "value with space");
}

TEST(Process, AppFolderAndWorkingFolders) {
  test::TempAppDir dir;
  EXPECT_FALSE(dibekukan());
  EXPECT_EQ(app_dir(), dir.path());
  EXPECT_EQ(config_path(), dir.path() / "config.json");
  EXPECT_EQ(app_path({"cache", "templates"}), dir.path() / "cache" / "templates");
  EXPECT_TRUE(buat_folder_kerja());
  EXPECT_TRUE(buat_folder_kerja());   // already there: still fine
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "output"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "cache"));
}

TEST(Process, HostnameIsNeverEmpty) { EXPECT_FALSE(hostname().empty()); }

}  // namespace
}  // namespace tavelune
