// Windows side of the running program and the programs it starts.
#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <typeinfo>
#include <vector>

#include "core/platform/processes.h"
#include "core/platform/windows_text.h"

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

// One argument quoted the way CommandLineToArgvW splits it back: backslashes
// are literal except before a quote, where they and the quote are escaped.
std::wstring quote_argument(const std::wstring& argument) {
  // An empty argument has to be quoted, or it would vanish from the command line. One without
  // blanks or quotes goes out bare, since its backslashes are literal there.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // The pending backslashes are doubled and one more escapes the quote: for a\"b one is pending,
    // so 1 * 2 + 1 = 3 are written before the quote.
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

fs::path executable_path() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A path that does not fit is cut and reported as the full buffer size, so that counts as
  // failure too. Callers get an empty path.
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return fs::path(buffer);
}

bool is_distributed_executable() {
  const fs::path exe = executable_path();
  std::error_code ec;
  // A CMakeCache.txt beside the program marks a build folder. An unknown program path gives false,
  // while an error during the lookup counts as no such file.
  return !exe.empty() && !fs::exists(exe.parent_path() / "CMakeCache.txt", ec);
}

bool auto_update_supported() { return true; }

int current_process_id() { return static_cast<int>(GetCurrentProcessId()); }

bool process_exists(int process_id) {
  // Zero and negative ids are refused before the cast, which would turn a negative one into a
  // large unsigned id.
  if (process_id <= 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process_id));
  // Being denied access still proves that a process with this id is there; other errors count as
  // not running.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // An exited process can still be opened while someone holds a handle to it, so the exit code is
  // checked as well.
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

std::string error_type_name(const std::exception& error) {
  // MSVC's type names are already readable ("class std::runtime_error").
  std::string name = typeid(error).name();
  // The match is tested at position 0 only, so "class std::runtime_error" loses its first word,
  // while "class " inside template arguments stays.
  for (const char* prefix : {"class ", "struct "})
    if (name.rfind(prefix, 0) == 0) name.erase(0, std::char_traits<char>::length(prefix));
  return name;
}

int termination_request_fd() { return -1; }
void acknowledge_termination_request() {}

bool start_detached_process(const fs::path& program, const std::vector<std::string>& arguments,
                            const fs::path& working_dir, std::string* error) {
  // The program's own path goes first because the child reads the first item of the command line
  // as its argv[0].
  std::wstring command_line = quote_argument(program.wstring());
  for (const std::string& argument : arguments) command_line += L" " + quote_argument(widen(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets its own buffer.
  std::vector<wchar_t> writable(command_line.begin(), command_line.end());
  writable.push_back(L'\0');
  // The child inherits no handles, and its own process group keeps a Ctrl+C meant for this program
  // away from it. The null environment hands down this process's own, and an empty working_dir
  // means the current folder.
  const BOOL started = CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE,
                                      CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                                      nullptr, working_dir.empty() ? nullptr : working_dir.c_str(), &startup,
                                      &process);
  if (!started) {
    // The error text is fetched before any other system call can replace the thread's last error.
    if (error) *error = last_error_text();
    return false;
  }
  // Closing both handles does not end the child; it only gives up this process's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool open_in_file_manager(const fs::path& folder, std::string* error, const OpenerFailure&) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32; smaller ones are error codes, such as 2 for
  // a file not found.
  if (result > 32) return true;
  if (error) *error = std::system_category().message(static_cast<int>(result));
  return false;
}

bool set_app_user_model_id(std::string_view id) {
  return SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(widen(id).c_str()));
}

}  // namespace vistrel::platform
