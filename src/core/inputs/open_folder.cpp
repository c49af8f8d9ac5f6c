/*
 * Checks that the text names an existing folder, then hands it to the platform's opener and, when
 * that fails, to the caller's fallback. Either failure is shown in an error box and gives false.
 */
#include "core/inputs/open_folder.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/dispatch/reporter.h"
#include "core/platform/paths.h"
#include "core/platform/platform.h"

namespace vistrel {

bool open_folder(std::string_view path, Reporter& reporter, const FolderOpener& fallback) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_directory(path_from_text(path), ec)) {
    const std::string shown = path.empty() ? reporter.tr("label.not_set", "未設定") : std::string(path);
    reporter.messagebox_error("msg.folder_not_found_title", "msg.folder_not_found_body", "フォルダが見つかりません",
                              "出力フォルダが見つかりません:\n{path}", {{"path", shown}});
    return false;
  }
  std::string error;
  // An absolute path can never be mistaken for an option of the opener.
  const std::filesystem::path folder = absolute_normal_path(path_from_text(path));
  // The fallback is tested before the call because an empty std::function throws when called. The
  // box below shows what the opener left in error, not a reason from the fallback.
  if (!platform::open_in_file_manager(folder, &error) && !(fallback && fallback(folder))) {
    reporter.messagebox_error("msg.folder_open_error_title", "msg.folder_open_error_body", "フォルダを開けません",
                              "出力フォルダを開けませんでした:\n{error}", {{"error", error}});
    return false;
  }
  return true;
}

}  // namespace vistrel
