// The applier: a Windows PowerShell script that replaces the installation
// once the program has exited (a running executable cannot overwrite itself),
// then starts the new version. This file makes its text and its command line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel::update {

// The script's named parameters, in the order they are passed.
struct ApplierParameters {
  int app_process_id = 0;
  std::filesystem::path source_dir;  // the payload root
  std::filesystem::path target_dir;  // the installation folder
  std::string exe_name;
  std::filesystem::path log_path;
  std::string apply_mutex_name;
  std::string window_title;
  std::string window_heading;
  std::string copying_message;
  std::string restarting_message;
  std::string failed_message;
  std::string excluded_root_names;  // "output|settings.ini"
};

// First 32 hex digits of the SHA-256 of the folder's absolute path, lower
// case with backslashes (as Windows compares paths), in UTF-8.
std::string installation_key(const std::filesystem::path& install_dir);
// "Local\VistrelApply_" + the installation key: one applier per installation.
std::string apply_mutex_name(const std::filesystem::path& install_dir);

// The parameters for replacing `install_dir` with `payload_dir`, with the
// fixed texts of the status window.
ApplierParameters applier_parameters(int app_process_id, const std::filesystem::path& payload_dir,
                                     const std::filesystem::path& install_dir,
                                     const std::filesystem::path& log_path);

// The script, without the byte-order mark.
const std::string& applier_script_text();
// Writes the script as UTF-8 with a byte-order mark (Windows PowerShell 5
// reads a file without one in the system's code page).
void write_applier_script(const std::filesystem::path& script_path);

// PowerShell's arguments: the fixed switches, -File and the script, then
// each parameter as "-Name value" in order.
std::vector<std::string> applier_arguments(const std::filesystem::path& script_path,
                                           const ApplierParameters& parameters);

}  // namespace vistrel::update
