// What the automatic update asks of the operating system, behind one seam so
// that tests can stand in for Windows and record the applier's start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::update {

class UpdatePlatform {
 public:
  virtual ~UpdatePlatform() = default;
  virtual bool auto_update_supported() const;
  virtual bool is_distributed_executable() const;
  virtual std::filesystem::path executable_path() const;
  // The program's cache folder; the updates live in its "updates" folder.
  virtual std::filesystem::path cache_app_dir() const;
  virtual std::filesystem::path temp_dir() const;
  virtual std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder) const;
  // Windows PowerShell in the system's own folder; nothing when it is not there.
  virtual std::optional<std::filesystem::path> windows_powershell() const;
  virtual bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& working_dir, std::string* error);
  virtual int process_id() const;
};

// The real operating system.
std::shared_ptr<UpdatePlatform> system_update_platform();

// A new, empty folder in `parent` whose name starts with `prefix`.
std::filesystem::path make_temp_folder(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace vistrel::update
