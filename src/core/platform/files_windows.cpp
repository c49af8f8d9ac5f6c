// Windows side of creating and replacing files.
#include <windows.h>

#include <atomic>

#include "core/platform/files.h"
#include "core/platform/windows_text.h"

namespace fs = std::filesystem;

namespace vistrel::platform {

bool is_directory_writable(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  const fs::path probe = dir / (".vistrel-write-probe-" + std::to_string(GetCurrentProcessId()));
  // CREATE_NEW never touches an existing file, and delete-on-close removes the probe at
  // CloseHandle, so the test leaves nothing behind.
  HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string* error) {
  static std::atomic<unsigned> counter{0};
  // The process id and the counter keep temporaries of different processes and threads apart.
  const fs::path temp = target.parent_path() /
                        (target.filename().wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) +
                         L"-" + std::to_wstring(counter++));
  HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (error) *error = last_error_text();
    return false;
  }
  bool ok = true;
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so the bytes go out in pieces of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    ok = WriteFile(handle, data, chunk, &written, nullptr) != 0;
    data += written;
    left -= written;
  }
  ok = ok && FlushFileBuffers(handle) != 0;
  // The reason is read before CloseHandle, which could replace the last error.
  if (!ok && error) *error = last_error_text();
  CloseHandle(handle);
  // The handle was opened without sharing, so it must be closed before the file can be moved.
  if (ok && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    if (error) *error = last_error_text();
  }
  // Whichever step failed, the temporary goes.
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace vistrel::platform
