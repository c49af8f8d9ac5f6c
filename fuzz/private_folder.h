// A folder of the fuzz target's own under $TMPDIR, made on first use and
// removed with everything in it when the process ends: normally, or by a
// broken promise (FUZZ_REQUIRE removes it before aborting). A process that
// is killed (libFuzzer ends a run that hangs or exhausts memory at once,
// without cleaning up) leaves its folder behind; the next target that makes
// a folder of the same kind removes those of processes that are gone.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vistrel::fuzz {

// The private folders of this process, for removal before an abort.
inline std::vector<std::filesystem::path>& private_folders() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

inline void remove_private_folders() {
  std::error_code ec;
  for (const auto& folder : private_folders()) std::filesystem::remove_all(folder, ec);
}

class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& prefix)
      : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    remove_left_behind(prefix);
    std::filesystem::create_directories(path_);
    private_folders().push_back(path_);
  }
  ~PrivateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::erase(private_folders(), path_);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  // Folders named `prefix` + the id of a process that no longer exists.
  static void remove_left_behind(const std::string& prefix) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string id = name.substr(prefix.size());
      if (id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9) continue;
      const pid_t pid = static_cast<pid_t>(std::stol(id));
      if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
      }
    }
  }

  std::filesystem::path path_;
};

}  // namespace vistrel::fuzz
