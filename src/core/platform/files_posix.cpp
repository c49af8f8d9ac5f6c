// POSIX side of creating and replacing files (Linux, macOS).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "core/platform/files.h"

namespace fs = std::filesystem;

namespace vistrel::platform {

bool is_directory_writable(const fs::path& dir) {
  std::error_code ec;
  // Creating an entry needs both write and search permission on the folder, hence the two flags.
  return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string* error) {
  static std::atomic<unsigned> counter{0};
  // A bare file name has no parent, so its temporary goes in the current folder. Sharing the
  // target's folder keeps both names on one file system, which rename requires.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter++);
    temp = dir / name;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL makes a taken name fail with EEXIST, and the next counter value gives another name;
    // any other error, such as a missing folder, would only repeat.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (error) *error = std::generic_category().message(errno);
    return false;
  }
  // Keep the permissions of a file we replace.
  struct stat old_stat {};
  // fchmod is not subject to the umask, so the old mode is copied exactly; for a new target stat
  // fails and the mode from open stays.
  if (::stat(target.c_str(), &old_stat) == 0) ::fchmod(fd, old_stat.st_mode & 07777);

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  int failure = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (!failure && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  // Only reached with fsync and close both successful, so the final name is never given to
  // contents that failed to reach the disk.
  if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temp.c_str());
    if (error) *error = std::generic_category().message(failure);
    return false;
  }
  // Make the rename itself durable.
  if (int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

}  // namespace vistrel::platform
