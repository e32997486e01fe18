// Customers' pictures and print jobs go only where the kiosk's user alone can
// read them: folders 0700 and files 0600, made afresh, never through a link,
// and a shared temporary folder only through a private folder of the kiosk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core_logic/session/strip_files.hpp"
#include "os/private_folder.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

const cv::Mat STRIP(600, 200, CV_8UC3, cv::Scalar(10, 120, 200));
const cv::Mat SHEET(600, 400, CV_8UC3, cv::Scalar(10, 120, 200));

// The shared temporary folder of one test: TMPDIR points into the test's
// own folder while it lives.
struct SharedTemp {
  explicit SharedTemp(const std::filesystem::path& p) : path(p) {
    std::filesystem::create_directories(p);
    std::filesystem::permissions(p, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    if (const char* t = std::getenv("TMPDIR")) old = t;
    ::setenv("TMPDIR", p.c_str(), 1);
  }
  ~SharedTemp() {
    if (old) ::setenv("TMPDIR", old->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  std::filesystem::path path;
  std::optional<std::string> old;
};

TEST(PrivateFiles, StripsAreTheKiosksAloneAndNeverWrittenThroughALink) {
  ::umask(0);   // the kiosk may inherit any umask
  test::TempAppDir dir;
  dir.write("victim.txt", "root-only file");
  std::filesystem::create_directories(dir.file("output"));
  std::filesystem::permissions(dir.file("output"), std::filesystem::perms::all);   // an older kiosk's 0777
  std::filesystem::create_symlink(dir.file("victim.txt"), dir.file("output/S-1.jpg"));

  const auto saved = session::save_strip_files(STRIP, SHEET, "S-1", session::strip_folders(dir.file("output")));
  ::umask(022);
  ASSERT_EQ(saved.error, "");
  EXPECT_EQ(saved.output_file, dir.file("output/S-1.jpg").string());
  EXPECT_EQ(mode_of(dir.file("output")), 0700u);
  EXPECT_EQ(mode_of(saved.output_file), 0600u);
  EXPECT_EQ(mode_of(saved.print_file), 0600u);
  EXPECT_FALSE(std::filesystem::is_symlink(saved.output_file));
  EXPECT_EQ(dir.read("victim.txt"), "root-only file");
  EXPECT_TRUE(session::is_kiosk_strip_file(saved.output_file, "S-1"));
  EXPECT_TRUE(session::is_kiosk_strip_file(saved.print_file, "S-1", true));
}

TEST(PrivateFiles, ASharedTemporaryFolderIsUsedOnlyThroughOneOfOurOwn) {
  test::TempAppDir dir;
  SharedTemp shared(dir.file("shared-tmp"));
  // Another local user got there first: the name the kiosk would use, open
  // to all, with a link named after the next strip.
  const auto planted = shared.path / ("tavelune-" + std::to_string(::geteuid()));
  std::filesystem::create_directories(planted);
  std::filesystem::permissions(planted, std::filesystem::perms::all);
  dir.write("victim.txt", "root-only file");
  std::filesystem::create_symlink(dir.file("victim.txt"), planted / "S-2.jpg");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
  }

  // output/ and the cache's fallback are in the way: only the temporary folder is left.
  dir.write("output", "a file, not a folder");
  dir.write("cache", "a file, not a folder");
  const auto saved = session::save_strip_files(STRIP, STRIP, "S-2", session::strip_folders(dir.file("output")));
  ASSERT_FALSE(saved.output_file.empty()) << saved.error;
  const auto folder = std::filesystem::path(saved.output_file).parent_path();
  EXPECT_NE(folder, planted);
  EXPECT_EQ(folder.parent_path(), shared.path);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(saved.output_file), 0600u);
  EXPECT_EQ(dir.read("victim.txt"), "root-only file");
  EXPECT_TRUE(session::is_kiosk_strip_file(saved.output_file, "S-2"));
  EXPECT_FALSE(session::is_kiosk_strip_file(planted / "S-2.jpg", "S-2"));
}

TEST(PrivateFiles, NewFilesAreMadeExclusivelyInPrivateFoldersOnly) {
  test::TempAppDir dir;
  std::string error;
  std::filesystem::create_directories(dir.file("open"));
  std::filesystem::permissions(dir.file("open"), std::filesystem::perms::all);
  EXPECT_FALSE(os::write_new_private_file(dir.file("open"), "tavelune-job-", ".pdf", "%PDF", error));
  EXPECT_FALSE(error.empty());

  ASSERT_EQ(os::ensure_private_folder(dir.file("mine")), "");
  const auto a = os::write_new_private_file(dir.file("mine"), "tavelune-job-", ".pdf", "%PDF-a", error);
  const auto b = os::write_new_private_file(dir.file("mine"), "tavelune-job-", ".pdf", "%PDF-b", error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_NE(*a, *b);
  EXPECT_EQ(mode_of(*a), 0600u);
  EXPECT_EQ(dir.read(std::filesystem::relative(*a, dir.path()).string()), "%PDF-a");

  // A link or a file where a private folder should be is refused, not followed.
  std::filesystem::create_directory_symlink(dir.file("open"), dir.file("linked"));
  EXPECT_NE(os::ensure_private_folder(dir.file("linked")), "");
  EXPECT_EQ(mode_of(dir.file("open")), 0777u);
  dir.write("plain", "x");
  EXPECT_NE(os::ensure_private_folder(dir.file("plain")), "");
}

}  // namespace
}  // namespace tavelune
