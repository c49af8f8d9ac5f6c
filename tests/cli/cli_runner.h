// Runs vistrel-cli in a child process as a user would, capturing its output.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace vistrel::testing {

struct CliResult {
  int status = -1;  // the exit status; -1 when it ended by a signal
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

// Starts the tool with `arguments` in `dir`, its output going to
// stdout<tag>.txt and stderr<tag>.txt there (stdout to `stdout_to` when
// given); as the user `as_user` when given (the caller must be root), for
// tests of what a user may not do.
inline pid_t start_cli(const std::filesystem::path& dir, std::vector<std::string> arguments,
                       const std::string& tag = "", std::optional<uid_t> as_user = std::nullopt,
                       const std::optional<std::filesystem::path>& stdout_to = std::nullopt) {
  const std::filesystem::path out_file = stdout_to.value_or(dir / ("stdout" + tag + ".txt"));
  const std::filesystem::path err_file = dir / ("stderr" + tag + ".txt");
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    FILE* out = std::freopen(out_file.c_str(), "w", stdout);
    FILE* err = std::freopen(err_file.c_str(), "w", stderr);
    if (!out || !err) ::_exit(127);
    if (as_user && (::setgid(*as_user) != 0 || ::setuid(*as_user) != 0)) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(VISTREL_CLI_PATH)};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(VISTREL_CLI_PATH, argv.data());
    ::_exit(127);
  }
  return child;
}

inline CliResult wait_cli(pid_t child, const std::filesystem::path& dir, const std::string& tag = "") {
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0,
          read_file(dir / ("stdout" + tag + ".txt")), read_file(dir / ("stderr" + tag + ".txt"))};
}

// Runs the tool with `arguments` in `dir`; optionally sends `signal` once the
// file `interrupt_when` exists.
inline CliResult run_cli(const std::filesystem::path& dir, std::vector<std::string> arguments,
                         const std::optional<std::filesystem::path>& interrupt_when = std::nullopt,
                         int signal = SIGINT) {
  const pid_t child = start_cli(dir, std::move(arguments));
  if (interrupt_when) {
    for (int i = 0; i < 2000 && !std::filesystem::exists(*interrupt_when); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, signal);
  }
  return wait_cli(child, dir);
}

}  // namespace vistrel::testing
