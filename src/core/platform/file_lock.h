// A lock held on a file by an open handle of this process (flock on POSIX,
// LockFileEx on Windows). The operating system drops it when the handle is
// closed, also when the process dies, so a holder that is gone never leaves
// the lock held: only a living holder keeps others out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vistrel::platform {

class FileLock {
 public:
  // Opens `path` (creating it, owner-only, when missing) and locks it
  // without waiting. Nothing when another handle holds the lock; also
  // nothing, with `error` set, when the file cannot be opened or locked at
  // all, or is not a regular file of this user with one link: a link in its
  // place is never followed, since the holder replaces the file's content.
  static std::optional<FileLock> try_acquire(const std::filesystem::path& path, std::string* error = nullptr);

  FileLock(FileLock&& other) noexcept : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      close();
      path_ = std::move(other.path_);
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Unlocks; the file stays.
  ~FileLock() { close(); }

  const std::filesystem::path& path() const { return path_; }
  // Replaces the file's content; false when it could not be written.
  bool write(std::string_view content);
  // Removes the file, then unlocks. Removing first means that whoever opens
  // the name next makes a new file rather than locking the removed one.
  void remove_and_release();

 private:
  FileLock(std::filesystem::path path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  void close();

  std::filesystem::path path_;
  std::intptr_t handle_ = -1;  // a file descriptor, or a HANDLE
};

}  // namespace vistrel::platform
