// The driver's socket lets whoever reaches it read the session and tap the
// screen: it is opened only in a folder of this user alone, and never in
// place of anything but an old socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "app/control_socket_path.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

void make_socket(const std::filesystem::path& p) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << p;
  ::close(fd);
}

TEST(ControlSocketPath, OnlyInAPrivateFolderAndOnlyInPlaceOfAnOldSocket) {
  test::TempAppDir dir;
  const auto open_dir = dir.file("o"), mine = dir.file("m");
  std::filesystem::create_directories(open_dir);
  ::chmod(open_dir.c_str(), 0755);
  std::filesystem::create_directories(mine);
  ::chmod(mine.c_str(), 0700);

  EXPECT_NE(test_control::prepare_socket_path(open_dir / "k.sock"), "");
  EXPECT_NE(test_control::prepare_socket_path(""), "");
  EXPECT_EQ(test_control::prepare_socket_path(mine / "k.sock"), "");

  dir.write("m/precious", "kept");
  EXPECT_NE(test_control::prepare_socket_path(mine / "precious"), "");
  EXPECT_EQ(dir.read("m/precious"), "kept");
  std::filesystem::create_symlink(dir.file("m/precious"), mine / "link.sock");
  EXPECT_NE(test_control::prepare_socket_path(mine / "link.sock"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(mine / "link.sock"));

  make_socket(mine / "old.sock");
  EXPECT_EQ(test_control::prepare_socket_path(mine / "old.sock"), "");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(mine / "old.sock")));
}

}  // namespace
}  // namespace tavelune
