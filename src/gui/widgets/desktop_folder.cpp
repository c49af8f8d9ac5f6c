/*
 * Hands the folder to the platform layer together with two callbacks, one that opens it through Qt
 * and one for a failure that comes later. The immediate outcome becomes the return value, with an
 * error box for each kind of failure, while a later one goes through the queue to the log.
 */
#include "gui/widgets/desktop_folder.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/dispatch/reporter.h"
#include "core/dispatch/ui_dispatch_queue.h"
#include "core/platform/open_folder.h"
#include "core/platform/paths.h"
#include "gui/widgets/qt_text.h"

namespace vistrel::gui {

bool open_folder_in_desktop(std::string_view path, Reporter& reporter, std::shared_ptr<UiDispatchQueue> queue) {
  const auto desktop_services = [](const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qt_text(path_text(folder))));
  };
  // The reporter lives as long as the window, and the queue runs nothing after it.
  const auto later_failure = [queue, reporter = &reporter, shown = std::string(path)](const std::string& reason) {
    // Runs after this function may have returned, so it holds its own copies of the path and
    // reason instead of the caller's view.
    queue->_dispatch_ui([reporter, shown, reason] {
      reporter->log_message("log.folder_open_failed", "エラー: フォルダを開けませんでした: {path} - {error}",
                            {{"path", shown}, {"error", reason}});
    });
  };
  // Without a queue an empty callback is passed, so the lambda never dereferences a null queue.
  const platform::FolderOpenResult result = platform::open_folder(
      path_from_text(path), desktop_services, queue ? platform::OpenerFailure(later_failure) : platform::OpenerFailure());
  switch (result.outcome) {
    case platform::FolderOpening::opened:
      return true;
    case platform::FolderOpening::not_a_folder: {
      // An empty path would leave a blank in the message, so a "not set" text stands in.
      const std::string shown = path.empty() ? reporter.tr("label.not_set", "未設定") : std::string(path);
      reporter.messagebox_error("msg.folder_not_found_title", "msg.folder_not_found_body", "フォルダが見つかりません",
                                "出力フォルダが見つかりません:\n{path}", {{"path", shown}});
      return false;
    }
    case platform::FolderOpening::failed:
      reporter.messagebox_error("msg.folder_open_error_title", "msg.folder_open_error_body", "フォルダを開けません",
                                "出力フォルダを開けませんでした:\n{error}", {{"error", result.error}});
      return false;
  }
  return false;
}

}  // namespace vistrel::gui
