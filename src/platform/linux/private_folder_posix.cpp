/*
 * Creates and checks folders that only the current user can enter, and writes new files into them.
 * private_temp_folder picks such a folder under the system's temporary directory and remembers it
 * for the process, checking it again on each call. write_new_private_file refuses to work in a
 * folder that fails the same ownership and mode test. Failures come back as text or an empty
 * optional, not as a thrown filesystem error.
 */
#include "os/private_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelune::os {
namespace {

constexpr const char* TEMP_PREFIX = "tavelune-";

std::string errno_text(const std::filesystem::path& what) { return what.string() + ": " + std::strerror(errno); }

// Private means a real directory, owned by the effective user, with no permission bit for group or
// others.
bool ours_and_closed(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The system's temporary folder; none when the one the environment names is
// not a folder (then nothing of ours goes to a temporary folder at all).
std::optional<std::filesystem::path> temp_root() {
  std::error_code ec;
  auto t = std::filesystem::temp_directory_path(ec);
  if (ec) return std::nullopt;
  return t;
}

}  // namespace

// Returns an empty string on success, otherwise the reason. A folder that already exists is
// accepted if it is ours, and its mode is tightened to 0700 when group or others had access.
std::string ensure_private_folder(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0) {
    // The umask may only narrow 0700; the mode is set for the record.
    ::chmod(dir.c_str(), 0700);
  } else if (errno != EEXIST) {
    return errno_text(dir);
  }
  // Opened without following a link, so what is checked is what stands there.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return dir.string() + ": bukan folder (atau sebuah tautan)";
  struct stat st {};
  std::string error;
  if (::fstat(fd, &st) != 0) error = errno_text(dir);
  else if (!S_ISDIR(st.st_mode)) error = dir.string() + ": bukan folder";
  else if (st.st_uid != ::geteuid()) error = dir.string() + ": milik pengguna lain";
  else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) error = errno_text(dir);
  ::close(fd);
  return error;
}

// Only looks and changes nothing. lstat does not follow a link, so a link to a private folder is
// refused too.
bool is_private_folder(const std::filesystem::path& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && ours_and_closed(st);
}

// The mutex guards the remembered path, so concurrent first calls settle on one folder.
std::optional<std::filesystem::path> private_temp_folder() {
  static std::mutex lock;
  static std::optional<std::filesystem::path> made;
  std::lock_guard<std::mutex> hold(lock);
  const std::optional<std::filesystem::path> found = temp_root();
  if (!found) return std::nullopt;
  const std::filesystem::path& root = *found;
  // The remembered folder is used only while it still sits under the current temporary root and is
  // still private; it may have been removed or changed since.
  if (made && made->parent_path() == root && is_private_folder(*made)) return made;
  // The same folder across runs, unless someone else holds the name.
  const auto fixed = root / (TEMP_PREFIX + std::to_string(::geteuid()));
  if (ensure_private_folder(fixed).empty()) return made = fixed;
  std::string pattern = (root / (std::string(TEMP_PREFIX) + "XXXXXX")).string();
  // mkdtemp replaces the X's in place and creates the folder with mode 0700, so pattern holds the
  // final name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return made = std::filesystem::path(pattern);
}

bool is_private_temp_folder(const std::filesystem::path& dir) {
  const auto root = temp_root();
  // The name alone proves nothing, since anyone may create a matching one in a shared folder;
  // ownership and mode are checked next.
  if (!root || dir.parent_path() != *root || dir.filename().string().rfind(TEMP_PREFIX, 0) != 0) return false;
  return is_private_folder(dir);
}

std::optional<std::filesystem::path> write_new_private_file(const std::filesystem::path& dir, std::string_view prefix,
                                                            std::string_view suffix, std::string_view bytes,
                                                            std::string& error) {
  if (!is_private_folder(dir)) {
    error = dir.string() + ": bukan folder pribadi";
    return std::nullopt;
  }
  std::random_device rd;
  // A name already taken leads to a new random one, up to 16 times; any other open error ends the
  // attempt at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char middle[24];
    std::snprintf(middle, sizeof middle, "%08x%08x", rd(), rd());
    const auto path = dir / (std::string(prefix) + middle + std::string(suffix));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = errno_text(path);
      return std::nullopt;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // write may take only part of the bytes, so the pointer and the remainder advance until
    // nothing is left.
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The text is built before close and unlink, which could overwrite errno. The partial file
        // is then removed.
        error = errno_text(path);
        ::close(fd);
        ::unlink(path.c_str());
        return std::nullopt;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    // Some filesystems report a failed write only at close, so the file counts as written only
    // after this succeeds.
    if (::close(fd) != 0) {
      error = errno_text(path);
      ::unlink(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  error = dir.string() + ": tidak ada nama berkas baru yang bebas";
  return std::nullopt;
}

}  // namespace tavelune::os
