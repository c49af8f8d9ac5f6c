// POSIX side of the running program and the programs it starts (Linux, macOS).
#include <cxxabi.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>

#include "core/platform/processes.h"

extern char** environ;

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

// posix_spawn attributes, destroyed with their owner.
class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

std::atomic<int> g_signal_write_fd{-1};
int g_signal_read_fd = -1;

std::atomic<int> g_pending_requests{0};

void on_termination_signal(int signal_number) {
  // A second request before the first was handled means the program is not
  // responding: end it at once, as the default action would.
  if (g_pending_requests.fetch_add(1) > 0) ::_exit(128 + signal_number);
  const int fd = g_signal_write_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  }
}

// The last line a failed program wrote to `errors`, else its exit status.
std::string failure_reason(std::FILE* errors, int status) {
  std::string text;
  if (errors && std::fseek(errors, 0, SEEK_END) == 0) {
    const long size = std::ftell(errors);
    constexpr long TAIL = 4096;
    if (size > 0 && std::fseek(errors, std::max(0L, size - TAIL), SEEK_SET) == 0) {
      text.resize(static_cast<std::size_t>(std::min(size, TAIL)));
      text.resize(std::fread(text.data(), 1, text.size(), errors));
    }
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (const auto line_start = text.find_last_of('\n'); line_start != std::string::npos) text.erase(0, line_start + 1);
  if (!text.empty()) return text;
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

// Starts `program` (looked up on PATH when it has no slash) in a session of
// its own and collects its exit in the background; a failed exit is told to
// `on_failure` when one is given.
bool spawn_detached(const std::string& program, const std::vector<std::string>& arguments,
                    const fs::path* working_dir, std::string* error, OpenerFailure on_failure = {}) {
  std::vector<std::string> owned{program};
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  if (!attributes.ok()) {
    if (error) *error = std::generic_category().message(ENOMEM);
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
  // The program's error output goes to an unnamed file of its own when its
  // failure is to be told. A file, unlike a pipe, never holds up a program
  // that outlives the reading, such as the file manager an opener became.
  std::FILE* errors = on_failure ? std::tmpfile() : nullptr;
  if (errors) {
    ::fcntl(::fileno(errors), F_SETFD, FD_CLOEXEC);
    ::posix_spawn_file_actions_adddup2(&actions, ::fileno(errors), STDERR_FILENO);
  }
  pid_t pid = 0;
  const int result = ::posix_spawnp(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    if (errors) std::fclose(errors);
    if (error) *error = program + ": " + std::generic_category().message(result);
    return false;
  }
  // Nobody waits for the opener, but its exit is collected, and a failed one told.
  std::thread([pid, errors, program, on_failure = std::move(on_failure)] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!succeeded && on_failure) {
      // Openers name themselves at the start of their messages, most of the time.
      const std::string reason = failure_reason(errors, status);
      on_failure(reason.rfind(program + ":", 0) == 0 ? reason : program + ": " + reason);
    }
    if (errors) std::fclose(errors);
  }).detach();
  return true;
}

}  // namespace

fs::path executable_path() {
  std::error_code ec;
  auto path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : path;
}

bool is_distributed_executable() {
  const fs::path exe = executable_path();
  std::error_code ec;
  return !exe.empty() && !fs::exists(exe.parent_path() / "CMakeCache.txt", ec);
}

bool auto_update_supported() { return false; }

int current_process_id() { return static_cast<int>(::getpid()); }

bool process_exists(int process_id) {
  if (process_id <= 0) return false;
  return ::kill(static_cast<pid_t>(process_id), 0) == 0 || errno == EPERM;
}

std::string error_type_name(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

int termination_request_fd() {
  if (g_signal_read_fd >= 0) return g_signal_read_fd;
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g_signal_read_fd = fds[0];
  g_signal_write_fd.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  return g_signal_read_fd;
}

void acknowledge_termination_request() {
  if (g_signal_read_fd < 0) return;
  char buffer[64];
  while (::read(g_signal_read_fd, buffer, sizeof buffer) > 0) {
  }
  g_pending_requests.store(0);
}

bool start_detached_process(const fs::path& program, const std::vector<std::string>& arguments,
                            const fs::path& working_dir, std::string* error) {
  return spawn_detached(program.string(), arguments, working_dir.empty() ? nullptr : &working_dir, error);
}

bool open_in_file_manager(const fs::path& folder, std::string* error, const OpenerFailure& later_failure) {
#ifdef __APPLE__
  return spawn_detached("open", {folder.string()}, nullptr, error, later_failure);
#else
  // xdg-open comes with xdg-utils, which minimal desktops may lack; GLib's
  // gio is there wherever a GTK desktop is.
  std::string reasons;
  for (const auto& [opener, arguments] : {std::pair<std::string, std::vector<std::string>>{"xdg-open", {folder.string()}},
                                          {"gio", {"open", folder.string()}}}) {
    std::string reason;
    if (spawn_detached(opener, arguments, nullptr, &reason, later_failure)) return true;
    reasons += (reasons.empty() ? "" : "\n") + reason;
  }
  if (error) *error = reasons;
  return false;
#endif
}

bool set_app_user_model_id(std::string_view) { return false; }

}  // namespace vistrel::platform
