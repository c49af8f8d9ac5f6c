// Windows side of private files: every handle is opened with
// FILE_FLAG_OPEN_REPARSE_POINT, so a symbolic link, junction or mount point
// is opened as itself and refused instead of followed; new files are made
// with CREATE_NEW; an existing file must have one link. Files inherit the
// access list of their folder (the user's own under LOCALAPPDATA), which
// stands in for an owner test.
#include <windows.h>

#include "core/platform/private_files.h"
#include "core/platform/windows_text.h"

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

// Opens, checks and writes private files through Win32 handles kept as integers, with -1 (the
// value of INVALID_HANDLE_VALUE) marking a closed or moved-from object. Opening a file and
// inspecting a path share one test of attributes and link count, made on an open handle. Writes
// then go through that same handle until it is closed. Failure text is read from the last error
// before further calls can change it.
HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

void set(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Why an opened entry is not one of ours; empty when it is.
std::string reason_for(const BY_HANDLE_FILE_INFORMATION& info, EntryKind kind) {
  // This test comes first because a junction or directory link also carries the directory
  // attribute and would otherwise pass as a folder.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a link (reparse point)";
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (kind == EntryKind::folder && !folder) return "not a folder";
  if (kind == EntryKind::file && folder) return "not a regular file";
  if (kind == EntryKind::file && info.nNumberOfLinks > 1)
    return "a file with " + std::to_string(info.nNumberOfLinks) + " links (a hard link to another name)";
  return {};
}

}  // namespace

std::optional<std::string> foreign_entry_reason(const fs::path& path, EntryKind kind) {
  // Asking for attributes alone and sharing everything keeps this look from getting in the way of
  // other users of the entry. FILE_FLAG_BACKUP_SEMANTICS is required to open a folder at all.
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A missing entry gives no reason, just like an acceptable one, so callers cannot tell the two
    // apart from this result. Other open failures are returned as a reason.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return last_error_text();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  std::string reason = GetFileInformationByHandle(handle, &info) ? reason_for(info, kind) : last_error_text();
  CloseHandle(handle);
  if (reason.empty()) return std::nullopt;
  return reason;
}

bool make_private_folder(const fs::path& path, std::string* error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  // Creation is tried first, and just a taken name leads on to the inspection of what holds it.
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    set(error, last_error_text());
    return false;
  }
  if (const auto reason = foreign_entry_reason(path, EntryKind::folder)) {
    set(error, *reason);
    return false;
  }
  return true;
}

std::optional<PrivateFile> PrivateFile::open(const fs::path& path, Mode mode, std::string* error) {
  const bool create = mode == Mode::create_new;
  // FILE_APPEND_DATA without general write access confines writes to the end of the file, so
  // existing contents cannot be overwritten. Sharing for reading alone keeps others from opening
  // the file for writing or deletion meanwhile.
  HANDLE handle = CreateFileW(path.c_str(), create ? GENERIC_WRITE : FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ, nullptr, create ? CREATE_NEW : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    set(error, last_error_text());
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // The check uses the open handle, so what is inspected is what will be written, even if the name
  // is changed afterwards.
  std::string reason = GetFileInformationByHandle(handle, &info) ? reason_for(info, EntryKind::file) : last_error_text();
  if (reason.empty() && !create) {
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(handle, end, nullptr, FILE_END)) reason = last_error_text();
  }
  if (!reason.empty()) {
    CloseHandle(handle);
    set(error, reason);
    return std::nullopt;
  }
  // From here the returned object owns the handle and closes it on destruction.
  return PrivateFile(reinterpret_cast<std::intptr_t>(handle));
}

bool PrivateFile::write(std::string_view bytes, std::string* error) {
  HANDLE handle = as_handle(handle_);
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(bytes.size() > (1u << 30) ? (1u << 30) : bytes.size());
    DWORD written = 0;
    // Success with zero bytes written also counts as failure, since the loop would otherwise never
    // end. Earlier chunks stay in the file when a later one fails.
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
      set(error, last_error_text());
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

std::optional<std::uint64_t> PrivateFile::size() const {
  LARGE_INTEGER size{};
  if (handle_ == -1 || !GetFileSizeEx(as_handle(handle_), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool PrivateFile::sync_and_close(std::string* error) {
  // An object that is already closed reports success, so repeated calls do no harm.
  if (handle_ == -1) return true;
  const bool flushed = FlushFileBuffers(as_handle(handle_)) != 0;
  if (!flushed) set(error, last_error_text());
  // The file is closed even when the flush failed, but then without the error string, so that the
  // flush reason is not overwritten.
  const bool closed = close(flushed ? error : nullptr);
  return flushed && closed;
}

bool PrivateFile::close(std::string* error) {
  if (handle_ == -1) return true;
  const bool closed = CloseHandle(as_handle(handle_)) != 0;
  // The handle is forgotten even if closing failed, so the destructor cannot close the same value
  // a second time.
  handle_ = -1;
  if (!closed) set(error, last_error_text());
  return closed;
}

}  // namespace vistrel::platform
