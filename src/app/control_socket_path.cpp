/*
 * Checks the folder first and then what stands at the path, returning the first obstacle as text.
 */
#include "app/control_socket_path.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "os/private_folder.hpp"

namespace tavelune::test_control {

std::string prepare_socket_path(const std::filesystem::path& path) {
  if (path.empty() || !path.has_parent_path()) return "jalur soket tanpa folder";
  // Whoever can reach the socket can read the session and tap the screen.
  if (!os::is_private_folder(path.parent_path()))
    return path.parent_path().string() + " bukan folder pribadi (0700, milik pengguna ini)";
  struct stat st {};
  // lstat looks at a symbolic link itself, so a link to a socket is refused like another
  // non-socket. ENOENT is the good case: there is nothing to remove.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : path.string() + ": " + std::strerror(errno);
  if (!S_ISSOCK(st.st_mode)) return path.string() + " sudah ada dan bukan soket; tidak dihapus";
  if (::unlink(path.c_str()) != 0) return path.string() + ": " + std::strerror(errno);
  return {};
}

}  // namespace tavelune::test_control
