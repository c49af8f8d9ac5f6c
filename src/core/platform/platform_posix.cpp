// POSIX side of the platform layer (Linux, macOS).
#include <cxxabi.h>
#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>
#include <system_error>
#include <thread>

#include "core/platform/platform.h"

// POSIX leaves this declaration to the program; spawn_detached passes it on so that a child
// inherits our environment.
extern char** environ;

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

std::string errno_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// Spelled out in ASCII so that the current locale cannot change which characters belong to a
// variable name.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// posix_spawn attributes, destroyed with their owner.
class SpawnAttributes {
 public:
  // ok_ records whether init succeeded, because only initialised attributes may be destroyed.
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attributes_);
  }
  // A copy would destroy the same attributes twice.
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

// Both ends of the pipe stay -1 until termination_request_fd creates it. The write end is atomic
// because the signal handler reads it.
std::atomic<int> g_signal_write_fd{-1};
int g_signal_read_fd = -1;

// Signals received since the last acknowledge_termination_request, which sets it back to 0.
std::atomic<int> g_pending_requests{0};

// Runs in signal context, so it keeps to lock-free atomics, write and _exit; allocating or locking
// here could deadlock. The first signal puts a byte in the pipe to wake whoever watches the read
// end. A second one exits with 128 plus its number: 143 for SIGTERM (15), 130 for SIGINT (2).
void on_termination_signal(int signal_number) {
  // A second request before the first was handled means the program is not
  // responding: end it at once, as the default action would.
  if (g_pending_requests.fetch_add(1) > 0) ::_exit(128 + signal_number);
  const int fd = g_signal_write_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    // The pipe is non-blocking, so a full one cannot hang the handler; the bytes already in it
    // still make the read end readable.
    [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  }
}

}  // namespace

fs::path executable_path() {
  std::error_code ec;
  // Where /proc has no such link the result is an empty path, which is_distributed_executable
  // checks for.
  auto path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : path;
}

fs::path home_dir() {
  // An empty HOME counts as unset. The password entry is the next choice, and the root folder the
  // last, so the result is never empty.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

fs::path user_config_dir() {
  // A relative XDG_CONFIG_HOME is ignored; it would make the settings folder depend on the current
  // folder.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "vistrel";
  return home_dir() / ".config" / "vistrel";
}

namespace {

// XDG_PICTURES_DIR from user-dirs.dirs: "$HOME/..." or an absolute path, in
// double quotes; the value "$HOME/" alone means the user turned it off.
std::optional<fs::path> xdg_pictures_setting() {
  fs::path config_home = home_dir() / ".config";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) config_home = xdg;
  std::FILE* file = std::fopen((config_home / "user-dirs.dirs").c_str(), "r");
  if (!file) return std::nullopt;
  std::optional<fs::path> result;
  char line[4096];
  constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
  while (std::fgets(line, sizeof line, file)) {
    std::string_view text(line);
    // The key must open the line, so commented lines, which begin with "#", do not match. The
    // first line that matches decides: whatever its value, the loop ends there.
    if (!text.starts_with(key)) continue;
    text.remove_prefix(key.size());
    const auto quote = text.find('"');
    if (quote == std::string_view::npos) break;
    std::string value(text.substr(0, quote));
    if (value.starts_with("$HOME")) {
      const std::string rest = value.substr(5);
      // With result still empty the caller falls back to its own choice, as if the line were
      // absent.
      if (rest.empty() || rest == "/") break;
      // Rejects a longer variable name that merely begins the same way, such as "$HOMEDIR/x".
      if (rest[0] != '/') break;
      // The leading slash has to go: home_dir() / "/Photos" would be just "/Photos", since an
      // absolute right side replaces the left.
      result = home_dir() / rest.substr(1);
    } else if (value.starts_with("/")) {
      result = fs::path(value);
    }
    break;
  }
  std::fclose(file);
  return result;
}

}  // namespace

fs::path user_pictures_dir() {
  // A configured folder is returned without checking that it exists; only the "Pictures" default
  // is tested, with the home folder behind it.
  if (auto configured = xdg_pictures_setting()) return *configured;
  const fs::path pictures = home_dir() / "Pictures";
  std::error_code ec;
  return fs::is_directory(pictures, ec) ? pictures : home_dir();
}

// Works in two passes: a leading "~" or "~user" is replaced first, then variables are expanded
// from left to right. Whatever cannot be resolved stays in the text as typed, so the function has
// no failure result.
std::string expand_user_and_vars(std::string_view path) {
  std::string text(path);
  if (!text.empty() && text[0] == '~') {
    const auto slash = text.find('/');
    // For "~user/pics" the slash is at 5, so 4 characters from position 1 give "user"; for
    // "~/pics" the name is empty and means the current user.
    const std::string user = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::optional<std::string> home;
    if (user.empty()) {
      home = home_dir().string();
    } else if (const passwd* pw = ::getpwnam(user.c_str()); pw && pw->pw_dir) {
      home = pw->pw_dir;
    }
    if (home) {
      // The rest keeps its leading slash, so trailing slashes are trimmed from the home folder to
      // avoid doubling it.
      std::string rest = slash == std::string::npos ? std::string{} : text.substr(slash);
      while (home->size() > 1 && home->back() == '/') home->pop_back();
      text = *home + rest;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    std::size_t name_start = i + 1;
    std::size_t name_end = name_start;
    bool braced = name_start < text.size() && text[name_start] == '{';
    if (braced) {
      const auto close = text.find('}', name_start + 1);
      // An unclosed "${" is plain text: the "$" is copied and scanning goes on at the brace.
      if (close == std::string::npos) {
        out += text[i++];
        continue;
      }
      name_start += 1;
      name_end = close;
    } else {
      while (name_end < text.size() && is_name_char(text[name_end])) ++name_end;
    }
    // For "${HOME}/a" the name spans 2 to 6 and next is 7, past the brace; for "$HOME/a" it spans
    // 1 to 5 and next is 5.
    const std::string name = text.substr(name_start, name_end - name_start);
    const std::size_t next = braced ? name_end + 1 : name_end;
    // A lone "$" or "${}" has an empty name, which is treated like an unset variable.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) {
      out += value;
    } else {
      // Copies the reference itself, with its "$" and braces.
      out += text.substr(i, next - i);
    }
    // Moves past the reference in the input, so a "$" inside an inserted value is not expanded
    // again.
    i = next;
  }
  return out;
}

bool is_directory_writable(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string* error) {
  // Shared by all threads of the process, so two writers of the same target get different
  // temporary names.
  static std::atomic<unsigned> counter{0};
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
    // The umask narrows 0666 as for any new file, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (error) *error = errno_text(errno);
    return false;
  }
  // Keep the permissions of a file we replace.
  struct stat old_stat {};
  if (::stat(target.c_str(), &old_stat) == 0) ::fchmod(fd, old_stat.st_mode & 07777);

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  int failure = 0;
  while (left > 0) {
    // write may take fewer bytes than asked; the loop then goes on from where it stopped.
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      // A signal arrived before anything was written, so the same piece is tried again.
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (!failure && ::fsync(fd) != 0) failure = errno;
  // Closed on the failure path too, and the first error is the one reported.
  if (::close(fd) != 0 && !failure) failure = errno;
  if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temp.c_str());
    if (error) *error = errno_text(failure);
    return false;
  }
  // Make the rename itself durable.
  if (int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

std::optional<bool> system_ui_language_is_japanese() { return std::nullopt; }

std::string current_locale_name() {
  // A null locale only queries the current setting and changes nothing.
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) {
    const std::string name = current;
    if (name != "C" && name != "POSIX") return name;
  }
  // The program may not have adopted the environment's locale; report the one
  // the C library would pick from it.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    // The order is the C library's own precedence, and as there an empty variable counts as unset.
    if (const char* value = std::getenv(variable); value && *value) return value;
  }
  return {};
}

namespace {

// Starts `program` (looked up on PATH when it has no slash) in a session of
// its own and collects its exit in the background.
bool spawn_detached(const std::string& program, const std::vector<std::string>& arguments,
                    const fs::path* working_dir, std::string* error) {
  // argv points into these strings, so the vector must not change once the pointers are taken and
  // must live until the spawn returns.
  std::vector<std::string> owned{program};
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  if (!attributes.ok()) {
    if (error) *error = errno_text(ENOMEM);
    return false;
  }
  // The opener starts in a session of its own, with the default signal
  // dispositions and mask, so that our termination handling is not its own.
  sigset_t no_signals;
  sigset_t all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  ::posix_spawnattr_setsigmask(attributes.get(), &no_signals);
  ::posix_spawnattr_setsigdefault(attributes.get(), &all_signals);
  // The mask and default set stored above take effect only with these flags.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;
#endif
  ::posix_spawnattr_setflags(attributes.get(), flags);

  // The child changes folder itself: a failed chdir must fail the start, not
  // run the program somewhere else.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
  if (working_dir) ::posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str());
#else
  (void)working_dir;
#endif
  pid_t pid = 0;
  // posix_spawnp returns the error number itself instead of setting errno, so result is what gets
  // turned into text.
  const int result = ::posix_spawnp(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    if (error) *error = program + ": " + errno_text(result);
    return false;
  }
  // Nobody waits for the opener's verdict, but its exit must be collected.
  std::thread([pid] {
    int status = 0;
    // Without this wait the finished child would stay a zombie as long as we run. A signal may
    // interrupt the wait, which is then repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

// Returns true once an opener has started, which does not yet mean that a window appeared.
bool open_in_file_manager(const fs::path& folder, std::string* error) {
#ifdef __APPLE__
  return spawn_detached("open", {folder.string()}, nullptr, error);
#else
  // xdg-open comes with xdg-utils, which minimal desktops may lack; GLib's
  // gio is there wherever a GTK desktop is.
  std::string reasons;
  for (const auto& [opener, arguments] : {std::pair<std::string, std::vector<std::string>>{"xdg-open", {folder.string()}},
                                          {"gio", {"open", folder.string()}}}) {
    std::string reason;
    // A program that cannot be started moves the loop on to the next; its reason is kept in case
    // none starts.
    if (spawn_detached(opener, arguments, nullptr, &reason)) return true;
    // A line break goes only between reasons, giving one line per opener.
    reasons += (reasons.empty() ? "" : "\n") + reason;
  }
  if (error) *error = reasons;
  return false;
#endif
}

bool start_detached_process(const fs::path& program, const std::vector<std::string>& arguments,
                            const fs::path& working_dir, std::string* error) {
  // An empty folder becomes a null pointer, and the child then inherits our current folder.
  return spawn_detached(program.string(), arguments, working_dir.empty() ? nullptr : &working_dir, error);
}

fs::path update_cache_app_dir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "vistrel";
  return home_dir() / ".cache" / "vistrel";
}

bool auto_update_supported() { return false; }

bool is_distributed_executable() {
  const fs::path exe = executable_path();
  std::error_code ec;
  // A CMakeCache.txt beside the executable marks a build folder. An unknown executable path counts
  // as not distributed.
  return !exe.empty() && !fs::exists(exe.parent_path() / "CMakeCache.txt", ec);
}

int current_process_id() { return static_cast<int>(::getpid()); }

std::optional<std::string> decode_code_page_932(std::string_view bytes) {
  iconv_t converter = ::iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Three bytes out per byte in is enough: a one-byte half-width katakana takes three in UTF-8,
  // and a two-byte character at most three. Ten bytes get a buffer of 34.
  std::string out(bytes.size() * 3 + 4, '\0');
  char* in_ptr = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t converted = ::iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  ::iconv_close(converter);
  // An invalid or cut-off sequence rejects the whole text, so no partly decoded string is
  // returned.
  if (converted == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  // out_left is what iconv did not use, so this cuts the unused tail.
  out.resize(out.size() - out_left);
  return out;
}

// Names differing only in case are different files here, so the path stays as it is.
std::string normcase(std::string_view path) { return std::string(path); }

bool set_app_user_model_id(std::string_view) { return false; }

std::string error_type_name(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
  // mangled name is returned instead.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

bool uses_windows_font_families() { return false; }

// Turns SIGTERM and SIGINT into a descriptor that an event loop can watch. The first successful
// call creates the pipe and installs the handlers; later calls return the same read end. If the
// pipe cannot be made the result is -1 and the signals keep their previous handling.
int termination_request_fd() {
  if (g_signal_read_fd >= 0) return g_signal_read_fd;
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g_signal_read_fd = fds[0];
  // Stored before the handlers are installed, so that the first signal already finds a pipe to
  // write to.
  g_signal_write_fd.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls that can be restarted resume instead of failing with EINTR throughout
  // the program.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  return g_signal_read_fd;
}

void acknowledge_termination_request() {
  if (g_signal_read_fd < 0) return;
  char buffer[64];
  // The read end is non-blocking, so read fails once the pipe is empty and the loop ends.
  while (::read(g_signal_read_fd, buffer, sizeof buffer) > 0) {
  }
  // Reset after draining: in the other order a signal arriving in between would have its byte
  // swallowed by the loop and go unnoticed.
  g_pending_requests.store(0);
}

}  // namespace vistrel::platform
