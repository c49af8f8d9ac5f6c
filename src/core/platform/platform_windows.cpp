// Windows side of the platform layer.
#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "core/platform/platform.h"

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

// Answers the program's questions about its Windows surroundings (folders, locale, running
// executable) and carries out file writes, process starts and shell requests through Win32. Text
// is UTF-8 at most of the interface and is widened to UTF-16 for the wide API calls. Folder
// lookups build on the environment, with fallbacks when a variable is unset or empty. Operations
// that can fail return false and fill the optional error string from the thread's last error, so
// that text must be taken before another API call replaces it.
std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string last_error_text() { return std::system_category().message(static_cast<int>(GetLastError())); }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

fs::path executable_path() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // On success n excludes the terminator. A truncated result reports the full buffer size, so n
  // equal to the size means failure and not a path that just fits.
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return fs::path(buffer);
}

fs::path home_dir() {
  if (auto profile = env_text("USERPROFILE"); !profile.empty()) return fs::u8path(profile);
  auto drive = env_text("HOMEDRIVE");
  auto path = env_text("HOMEPATH");
  // HOMEPATH carries no drive letter, so the two are joined as text: "C:" and "\Users\ann" give
  // "C:\Users\ann". A missing drive adds nothing.
  if (!path.empty()) return fs::u8path(drive + path);
  return fs::path("C:\\");
}

fs::path user_config_dir() {
  if (auto appdata = env_text("APPDATA"); !appdata.empty()) return fs::u8path(appdata) / "Vistrel";
  return home_dir() / "AppData" / "Roaming" / "Vistrel";
}

fs::path user_pictures_dir() {
  const fs::path pictures = home_dir() / "Pictures";
  std::error_code ec;
  // The error_code overload turns a failed lookup into false, so an unreadable or absent Pictures
  // folder falls back to the home folder without an exception.
  return fs::is_directory(pictures, ec) ? pictures : home_dir();
}

std::string expand_user_and_vars(std::string_view path) {
  std::string text(path);
  // Only a lone "~" or one followed by a slash is expanded; "~bob" stays as typed. This runs
  // before the scan below, so the inserted home path goes through variable expansion as well.
  if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/' || text[1] == '\\'))
    text = home_dir().string() + text.substr(1);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '%') {
      const auto close = text.find('%', i + 1);
      // An empty name, as in "%%", is not looked up. When no variable matches, just the opening
      // percent sign is copied and the scan resumes right after it, so the closing one can open
      // another name: in "100%/%TEMP%" the name "/" is unset, and %TEMP% is still found.
      if (close != std::string::npos && close > i + 1) {
        const std::string name = text.substr(i + 1, close - i - 1);
        if (const char* value = std::getenv(name.c_str())) {
          out += value;
          // Jumping past the closing sign while the value goes straight to the output means that
          // signs inside a value are not expanded again.
          i = close + 1;
          continue;
        }
      }
      out += text[i++];
      continue;
    }
    if (c == '$') {
      std::size_t start = i + 1;
      std::size_t end = start;
      const bool braced = start < text.size() && text[start] == '{';
      if (braced) {
        const auto close = text.find('}', start + 1);
        // Without a closing brace the dollar sign is copied as plain text and the rest is scanned
        // as usual.
        if (close == std::string::npos) {
          out += text[i++];
          continue;
        }
        start += 1;
        end = close;
      } else {
        while (end < text.size() && is_name_char(text[end])) ++end;
      }
      const std::string name = text.substr(start, end - start);
      // The index of the first character after the reference. For "${A}/x" at i = 0, start is 2,
      // end is 3 and next is 4; for "$A/x", start is 1 and both end and next are 2.
      const std::size_t next = braced ? end + 1 : end;
      const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
      // An unset variable keeps its whole spelling, braces included. A lone "$" has an empty name
      // and next = i + 1, so it is copied and the loop still advances.
      out += value ? std::string(value) : text.substr(i, next - i);
      i = next;
      continue;
    }
    out += text[i++];
  }
  return out;
}

bool is_directory_writable(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  // Creating a real file tests the access that matters, which attributes alone would not show. The
  // process id keeps two running instances from colliding on the name, and CREATE_NEW leaves an
  // existing file untouched.
  const fs::path probe = dir / (".vistrel-write-probe-" + std::to_string(GetCurrentProcessId()));
  HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string* error) {
  static std::atomic<unsigned> counter{0};
  // The temporary file sits beside the target so that the final move stays on one volume and is a
  // rename. The process id separates processes, and the atomic counter separates calls within one
  // process.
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
    // WriteFile takes a 32-bit length, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes writes of 1, 1 and 0.5 GiB if each completes. Empty input skips the loop and yields an
    // empty file.
    const DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    ok = WriteFile(handle, data, chunk, &written, nullptr) != 0;
    data += written;
    left -= written;
  }
  // The contents must reach the disk before the rename; otherwise a crash could leave the target
  // name on incomplete data.
  ok = ok && FlushFileBuffers(handle) != 0;
  if (!ok && error) *error = last_error_text();
  // The handle was opened without sharing, so it must be closed before the move can succeed. The
  // error text is taken first because closing may change the last error.
  CloseHandle(handle);
  if (ok && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    if (error) *error = last_error_text();
  }
  // Any failure after creation ends here, so no temporary file is meant to stay behind; the target
  // has not been replaced.
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

std::optional<bool> system_ui_language_is_japanese() {
  const LANGID language = GetUserDefaultUILanguage();
  // The low ten bits of a LANGID hold the primary language, and the region above them is ignored:
  // 1041 & 1023 is 17. The result is never empty on this platform.
  return (language & 1023) == 17;
}

std::string current_locale_name() {
  // A null locale argument queries the current setting without changing it.
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name ? name : "";
}

bool open_in_file_manager(const fs::path& folder, std::string* error) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW signals success with a value above 32; its return type is a handle in name only.
  if (result > 32) return true;
  if (error) *error = std::system_category().message(static_cast<int>(result));
  return false;
}

std::string normcase(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    // Only ASCII letters are folded, so the bytes of multi-byte UTF-8 characters pass through
    // unchanged: "C:/Foo" becomes "c:\foo".
    if (c == '/') c = '\\';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool set_app_user_model_id(std::string_view id) {
  return SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(widen(id).c_str()));
}

std::string error_type_name(const std::exception& error) {
  // MSVC's type names are already readable ("class std::runtime_error").
  std::string name = typeid(error).name();
  for (const char* prefix : {"class ", "struct "})
    if (name.rfind(prefix, 0) == 0) name.erase(0, std::char_traits<char>::length(prefix));
  return name;
}

bool uses_windows_font_families() { return true; }

int termination_request_fd() { return -1; }
void acknowledge_termination_request() {}

namespace {

// One argument quoted the way CommandLineToArgvW splits it back: backslashes
// are literal except before a quote, where they and the quote are escaped.
std::wstring quote_argument(const std::wstring& argument) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A run of backslashes is held back until the next character shows its meaning. Before a
    // quote, n of them become 2n + 1: one backslash and a quote turn into three backslashes and a
    // quote.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

}  // namespace

fs::path update_cache_app_dir() {
  for (const char* variable : {"LOCALAPPDATA", "APPDATA"})
    if (auto value = env_text(variable); !value.empty()) return fs::path(widen(value)) / "Vistrel";
  std::error_code ec;
  return fs::temp_directory_path(ec) / "Vistrel";
}

bool auto_update_supported() { return true; }

bool is_distributed_executable() {
  const fs::path exe = executable_path();
  std::error_code ec;
  // An unknown executable path counts as not distributed, while an error during the lookup reads
  // as "no such file" and so counts as distributed.
  return !exe.empty() && !fs::exists(exe.parent_path() / "CMakeCache.txt", ec);
}

bool start_detached_process(const fs::path& program, const std::vector<std::string>& arguments,
                            const fs::path& working_dir, std::string* error) {
  std::wstring command_line = quote_argument(program.wstring());
  for (const std::string& argument : arguments) command_line += L" " + quote_argument(widen(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets its own buffer.
  std::vector<wchar_t> writable(command_line.begin(), command_line.end());
  writable.push_back(L'\0');
  const BOOL started = CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE,
                                      CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                                      nullptr, working_dir.empty() ? nullptr : working_dir.c_str(), &startup,
                                      &process);
  if (!started) {
    if (error) *error = last_error_text();
    return false;
  }
  // Closing both handles does not end the child; it just gives up this process's references, which
  // would otherwise leak.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

int current_process_id() { return static_cast<int>(GetCurrentProcessId()); }

std::optional<std::string> decode_code_page_932(std::string_view bytes) {
  // A zero-length conversion returns 0, which below means failure, so empty input is answered
  // here.
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  // The strict flag makes malformed bytes fail instead of being replaced. Text passes through
  // UTF-16: bytes 82 A0 become one wide character (n = 1) and then three UTF-8 bytes (m = 3).
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

}  // namespace vistrel::platform
