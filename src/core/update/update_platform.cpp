/*
 * Connects the overridable system queries of the update to the real platform functions, and
 * creates uniquely named temporary folders. The methods hold no state and pass arguments and
 * results straight through, so a derived class can replace one without affecting the others.
 */
#include "core/update/update_platform.h"

#include <random>

#include "core/platform/platform.h"
#include "core/platform/system_programs.h"
#include "core/update/download_cache.h"

namespace fs = std::filesystem;

namespace vistrel::update {

bool UpdatePlatform::auto_update_supported() const { return platform::auto_update_supported(); }
bool UpdatePlatform::is_distributed_executable() const { return platform::is_distributed_executable(); }
fs::path UpdatePlatform::executable_path() const { return platform::executable_path(); }
fs::path UpdatePlatform::cache_app_dir() const { return platform::update_cache_app_dir(); }
fs::path UpdatePlatform::temp_dir() const { return platform::temporary_dir(); }
std::optional<std::uint64_t> UpdatePlatform::free_bytes(const fs::path& folder) const {
  return volume_free_bytes(folder);
}
std::optional<fs::path> UpdatePlatform::windows_powershell() const { return platform::windows_powershell(); }
bool UpdatePlatform::start_detached(const fs::path& program, const std::vector<std::string>& arguments,
                                    const fs::path& working_dir, std::string* error) {
  return platform::start_detached_process(program, arguments, working_dir, error);
}
int UpdatePlatform::process_id() const { return platform::current_process_id(); }

std::shared_ptr<UpdatePlatform> system_update_platform() { return std::make_shared<UpdatePlatform>(); }

fs::path make_temp_folder(const fs::path& parent, std::string_view prefix) {
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
  std::random_device seed;
  std::mt19937 random(seed());
  // The bounds are inclusive and sizeof counts the terminating zero: 37 letters make 38 bytes, so
  // the last index is 36.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof LETTERS - 2);
  // Eight letters give about 3.5 trillion names, so a repeat is rare; the limit keeps the loop
  // finite.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 8; ++i) name += LETTERS[pick(random)];
    const fs::path folder = parent / name;
    // create_directory answers false for a folder that was already there.
    if (fs::create_directory(folder)) return folder;
  }
  throw fs::filesystem_error("no free temporary folder name", parent, std::make_error_code(std::errc::file_exists));
}

}  // namespace vistrel::update
