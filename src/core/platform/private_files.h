// Files and folders this program keeps where someone else might plant a
// name: the update cache, a secret key. Every open refuses to follow a link
// (a symbolic link on POSIX, any reparse point on Windows), a new file is
// created exclusively with its final, owner-only mode in the same call, and
// an existing one is used only when it is a regular file of this user with
// no other name (a hard link would let a write land in someone's file).
// One implementation per OS: private_files_posix.cpp, private_files_windows.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vistrel::platform {

enum class EntryKind { file, folder };

// Why the entry at `path` is not a `kind` of this program's: "a symbolic
// link", "not a regular file", "a file with 2 links", "owned by another
// user" and the like. Nothing when it is one, or when nothing is there. The
// entry itself is looked at, never what a link points to.
std::optional<std::string> foreign_entry_reason(const std::filesystem::path& path, EntryKind kind);

// Makes the folder `path` (its parent must exist) unless a folder of this
// program's is already there. False, with `error` saying why, when anything
// else holds the name (a link, a file, another user's folder) or the folder
// cannot be made.
bool make_private_folder(const std::filesystem::path& path, std::string* error);

// A file opened without following links, written through its one handle.
class PrivateFile {
 public:
  enum class Mode {
    create_new,       // made now, owner-only; fails when the name is taken in any way
    append_existing,  // an existing regular file of this user with one link, written at its end
  };
  // Nothing, with `error` saying why, when the file cannot be opened so.
  static std::optional<PrivateFile> open(const std::filesystem::path& path, Mode mode, std::string* error);

  PrivateFile(PrivateFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  PrivateFile& operator=(PrivateFile&& other) noexcept {
    if (this != &other) {
      close(nullptr);
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  ~PrivateFile() { close(nullptr); }

  // Appends all of `bytes`; false, with the system's reason, otherwise.
  bool write(std::string_view bytes, std::string* error);
  // The size of the open file; nothing when it cannot be told.
  std::optional<std::uint64_t> size() const;
  // Flushes to the disk and closes; false, with the reason, when either failed.
  bool sync_and_close(std::string* error);
  // Closes without flushing; false, with the reason, when the close failed.
  bool close(std::string* error);

 private:
  explicit PrivateFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;  // a file descriptor, or a HANDLE
};

}  // namespace vistrel::platform
