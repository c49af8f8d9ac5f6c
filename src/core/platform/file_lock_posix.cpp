// POSIX side of FileLock: flock(2), which belongs to the open file, so that a
// second open of the same file conflicts even within one process. The lock
// file lives in a folder others might write into: it is opened without
// following a link, and used only when it is a regular file of this user
// with no other name, since its content is replaced.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/file_lock.h"
#include "core/platform/posix_entry_checks.h"

namespace fs = std::filesystem;

namespace vistrel::platform {

std::optional<FileLock> FileLock::try_acquire(const fs::path& path, std::string* error) {
  // A holder that removes the file while this process waits between open and
  // flock leaves it locking a file no longer under the name: then try again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
      if (error) *error = path.string() + ": " + (errno == ELOOP ? "a symbolic link" : std::strerror(errno));
      return std::nullopt;
    }
    struct stat opened {};
    const std::string foreign =
        ::fstat(fd, &opened) == 0 ? foreign_reason(opened, EntryKind::file) : std::string(std::strerror(errno));
    if (!foreign.empty()) {
      if (error) *error = path.string() + ": " + foreign;
      ::close(fd);
      return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      ::close(fd);
      if (reason != EWOULDBLOCK && error) *error = std::strerror(reason);
      return std::nullopt;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return FileLock(path, fd);
    ::close(fd);
  }
  if (error) *error = "the lock file keeps being replaced";
  return std::nullopt;
}

bool FileLock::write(std::string_view content) {
  const int fd = static_cast<int>(handle_);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return false;
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void FileLock::remove_and_release() {
  if (handle_ < 0) return;
  ::unlink(path_.c_str());
  close();
}

void FileLock::close() {
  if (handle_ < 0) return;
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace vistrel::platform
