// Windows side of FileLock: LockFileEx on a handle that lets others open,
// read and delete the file, so that the lock, not the file, keeps them out.
// The file is opened as itself, never through a reparse point, and used only
// with one link, since its content is replaced.
#include <windows.h>

#include <system_error>

#include "core/platform/file_lock.h"

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

std::string last_error_text() { return std::system_category().message(static_cast<int>(GetLastError())); }

// One byte far beyond the content is locked: the lock stays out of the way
// of anyone reading the holder's process id from the file.
OVERLAPPED lock_range() {
  OVERLAPPED range{};
  range.OffsetHigh = 0x40000000;
  return range;
}

}  // namespace

std::optional<FileLock> FileLock::try_acquire(const fs::path& path, std::string* error) {
  // A holder that deleted the file while this process waited between open
  // and lock leaves it locking a file no longer under the name: try again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // A file whose deletion is pending cannot be opened: its holder is
      // just letting go, so it still counts as held.
      if (GetLastError() != ERROR_ACCESS_DENIED && error) *error = last_error_text();
      return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    if (GetFileInformationByHandle(handle, &opened) &&
        ((opened.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
         opened.nNumberOfLinks > 1)) {
      if (error)
        *error = path.string() + ": " +
                 ((opened.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? std::string("a link (reparse point)")
                  : (opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? std::string("not a regular file")
                      : "a file with " + std::to_string(opened.nNumberOfLinks) + " links");
      CloseHandle(handle);
      return std::nullopt;
    }
    OVERLAPPED range = lock_range();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
      const DWORD reason = GetLastError();
      if (reason != ERROR_LOCK_VIOLATION && error) *error = last_error_text();
      CloseHandle(handle);
      return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) && info.nNumberOfLinks > 0)
      return FileLock(path, reinterpret_cast<std::intptr_t>(handle));
    CloseHandle(handle);
  }
  if (error) *error = "the lock file keeps being replaced";
  return std::nullopt;
}

bool FileLock::write(std::string_view content) {
  if (handle_ == -1) return false;
  HANDLE handle = as_handle(handle_);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) return false;
  DWORD written = 0;
  return WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
         written == content.size();
}

void FileLock::remove_and_release() {
  if (handle_ == -1) return;
  DeleteFileW(path_.c_str());
  close();
}

void FileLock::close() {
  if (handle_ == -1) return;
  CloseHandle(as_handle(handle_));  // closing the handle drops its lock
  handle_ = -1;
}

}  // namespace vistrel::platform
