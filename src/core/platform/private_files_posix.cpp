// POSIX side of private files: O_NOFOLLOW on every open, O_EXCL with mode
// 0600 for new files, and the file's type, link count and owner checked on
// the open descriptor, so that nothing swapped in between a look and the
// open is taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/posix_entry_checks.h"
#include "core/platform/private_files.h"

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

void set(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string system_reason(int code) { return std::strerror(code); }

}  // namespace

std::optional<std::string> foreign_entry_reason(const fs::path& path, EntryKind kind) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return system_reason(errno);
  }
  std::string reason = foreign_reason(info, kind);
  if (reason.empty()) return std::nullopt;
  return reason;
}

bool make_private_folder(const fs::path& path, std::string* error) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) {
    set(error, system_reason(errno));
    return false;
  }
  if (const auto reason = foreign_entry_reason(path, EntryKind::folder)) {
    set(error, *reason);
    return false;
  }
  return true;
}

std::optional<PrivateFile> PrivateFile::open(const fs::path& path, Mode mode, std::string* error) {
  // O_NONBLOCK: a pipe put in the file's place must not hang the open.
  int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  flags |= mode == Mode::create_new ? (O_CREAT | O_EXCL) : O_APPEND;
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    // Linux answers ELOOP for a link where O_NOFOLLOW forbids one.
    set(error, errno == ELOOP ? std::string("a symbolic link") : system_reason(errno));
    return std::nullopt;
  }
  struct stat info {};
  std::string reason = ::fstat(fd, &info) == 0 ? foreign_reason(info, EntryKind::file) : system_reason(errno);
  if (reason.empty() && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) reason = system_reason(errno);
  if (!reason.empty()) {
    ::close(fd);
    set(error, reason);
    return std::nullopt;
  }
  return PrivateFile(fd);
}

bool PrivateFile::write(std::string_view bytes, std::string* error) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      set(error, system_reason(n < 0 ? errno : EIO));
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::uint64_t> PrivateFile::size() const {
  struct stat info {};
  if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool PrivateFile::sync_and_close(std::string* error) {
  if (handle_ < 0) return true;
  const int failure = ::fsync(static_cast<int>(handle_)) != 0 ? errno : 0;
  const bool closed = close(error);
  if (failure != 0) set(error, system_reason(failure));
  return closed && failure == 0;
}

bool PrivateFile::close(std::string* error) {
  if (handle_ < 0) return true;
  const int result = ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (result != 0) set(error, system_reason(errno));
  return result == 0;
}

}  // namespace vistrel::platform
