/*
 * Turns dropped or command-line paths into entries of the input list. add_dropped_paths drives it:
 * sort_dropped_paths trims each path, expands folders and sorts the results by kind, then the
 * skipped paths are logged, and the files of one kind go to the matching callbacks in DropTargets.
 * The origin of the paths selects the wording of the log and how much detail it gives, not which
 * files are accepted.
 */
#include "core/inputs/dropped_paths.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "core/dispatch/reporter.h"
#include "core/inputs/file_types.h"
#include "core/inputs/natural_sort.h"
#include "core/platform/paths.h"
#include "core/text/utf8.h"

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// Keeps the text from the first to the last non-blank code point, so blanks inside stay: " a b "
// gives begin 1 and end 4, hence "a b". begin == text.size() means that nothing was found yet; a
// text of blanks ends with end still 0 and gives an empty string.
std::string trim_unicode(const std::string& text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (is_unicode_space(next_code_point(text, pos))) continue;
    if (begin == text.size()) begin = start;
    end = pos;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string();
}

std::string folder_of(const std::string& path) { return path_text(path_from_text(path).parent_path()); }

struct LoggedText {
  std::string_view key;
  std::string_view japanese;
};

// The lines that say where the paths came from, per origin.
struct OriginTexts {
  LoggedText added_media;   // {count}
  LoggedText added_images;  // {count}
  LoggedText none;
};

// A drop adds a line of its own after the input list's line that names the kind.
constexpr OriginTexts DROP_TEXTS{
    {"log.drag_drop_added", "ドラッグアンドドロップで{count}個のファイルを追加しました"},
    {"log.drag_drop_added", "ドラッグアンドドロップで{count}個のファイルを追加しました"},
    {"log.drag_drop_none", "ドラッグ&ドロップデータから有効なファイルを取得できませんでした。"},
};
// The command line's one line says the kind in the words of the drop hint.
constexpr OriginTexts COMMAND_LINE_TEXTS{
    {"log.command_line_added_media", "コマンドラインから{count}個の動画・アニメーションファイルを追加しました"},
    {"log.command_line_added_images", "コマンドラインから{count}個の画像ファイルを追加しました"},
    {"log.command_line_none", "コマンドラインに有効なファイルがありませんでした。"},
};

std::string joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + path;
  return text;
}

// Videos and images together add nothing. A drop says so as the list's rule;
// a command line names which of its paths are which, since nobody saw them.
void log_refused_mix(const DroppedPaths& dropped, AddedPathsOrigin origin, Reporter& reporter) {
  if (origin == AddedPathsOrigin::drop) {
    reporter.log_message("log.drag_drop_mixed",
                         "動画・アニメーションファイルと画像ファイルは混在できません。先にリストをクリアしてください。");
    return;
  }
  reporter.log_message("log.command_line_mixed",
                       "動画・アニメーションと画像は同じリストに入れられないため、何も追加しませんでした"
                       "（動画・アニメーション: {media}、画像: {images}）。",
                       {{"media", joined(dropped.media_sources)}, {"images", joined(dropped.image_sources)}});
}

// A drop reports missing paths by count, as the user saw what was dropped; a
// command line names every path it leaves out.
void log_skipped_paths(const DroppedPaths& dropped, AddedPathsOrigin origin, Reporter& reporter) {
  if (origin == AddedPathsOrigin::drop) {
    // Unsupported paths of a drop get no line here; add_dropped_paths speaks of them only when
    // there was nothing to add.
    if (!dropped.missing.empty())
      reporter.log_message("log.drag_drop_missing_paths",
                           "警告: ドラッグ&ドロップ内に存在しないパスが {count} 件ありました。",
                           {{"count", dropped.missing.size()}});
    return;
  }
  for (const std::string& path : dropped.missing)
    reporter.log_message("log.command_line_missing_path", "警告: 存在しないためスキップしました: {path}",
                         {{"path", path}});
  for (const std::string& path : dropped.unsupported)
    reporter.log_message("log.command_line_unsupported_path",
                         "警告: 対応している動画・アニメーション・画像ではないためスキップしました: {path}",
                         {{"path", path}});
}

}  // namespace

SupportedFiles _collect_supported_files_from_folder(const std::string& folder, Reporter& reporter) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives the end iterator and sets ec instead
  // of throwing.
  fs::directory_iterator it(path_from_text(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
    // listing.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    names.push_back(path_text(it->path().filename()));
  }
  // Also reached when the listing breaks off midway; the names gathered so far are then dropped,
  // so a folder is taken whole or not at all.
  if (ec) {
    reporter.log_message("log.drag_drop_unexpected_error", "警告: フォルダ内のファイル取得に失敗しました - {error}",
                         {{"error", ec.message()}});
    return {};
  }
  // Sorted before the split, so both lists come out in natural order.
  natural_sort(names);
  SupportedFiles files;
  const fs::path base = path_from_text(folder);
  for (const std::string& name : names) {
    const std::string path = path_text(base / path_from_text(name));
    if (_is_media_file(path)) files.media.push_back(path);
    else if (_is_image_file(path)) files.images.push_back(path);
  }
  return files;
}

DroppedPaths sort_dropped_paths(const std::vector<std::string>& paths, Reporter& reporter) {
  DroppedPaths sorted;
  for (const std::string& raw : paths) {
    const std::string path = trim_unicode(raw);
    if (path.empty()) continue;
    std::error_code ec;
    // The error code keeps a failed query from throwing; a status of none or not_found makes the
    // path count as missing.
    const fs::file_status status = fs::status(path_from_text(path), ec);
    if (!fs::exists(status)) {
      sorted.missing.push_back(path);
    } else if (fs::is_directory(status)) {
      SupportedFiles files = _collect_supported_files_from_folder(path, reporter);
      // A folder that could not be listed comes back empty too, so it lands in unsupported after
      // its own log line.
      if (files.media.empty() && files.images.empty()) {
        sorted.unsupported.push_back(path);
      } else {
        // The folder itself is the source, not its files. A folder with a.mp4 and b.png is entered
        // in both source lists, and on its own is enough to make add_dropped_paths refuse the
        // whole set.
        if (!files.media.empty()) sorted.media_sources.push_back(path);
        if (!files.images.empty()) sorted.image_sources.push_back(path);
        sorted.media.insert(sorted.media.end(), files.media.begin(), files.media.end());
        sorted.images.insert(sorted.images.end(), files.images.begin(), files.images.end());
      }
    } else if (_is_media_file(path)) {
      sorted.media.push_back(path);
      sorted.media_sources.push_back(path);
    } else if (_is_image_file(path)) {
      sorted.images.push_back(path);
      sorted.image_sources.push_back(path);
    } else {
      sorted.unsupported.push_back(path);
    }
  }
  return sorted;
}

void add_dropped_paths(const std::vector<std::string>& paths, Reporter& reporter, const DropTargets& targets,
                       AddedPathsOrigin origin) {
  const OriginTexts& texts = origin == AddedPathsOrigin::command_line ? COMMAND_LINE_TEXTS : DROP_TEXTS;
  try {
    if (paths.empty()) {
      reporter.log_message(texts.none.key, texts.none.japanese);
      return;
    }
    const DroppedPaths dropped = sort_dropped_paths(paths, reporter);
    // Logged before the outcome is decided, so skipped paths are reported even when the rest is
    // refused as a mix.
    log_skipped_paths(dropped, origin, reporter);
    if (!dropped.media.empty() && !dropped.images.empty()) return log_refused_mix(dropped, origin, reporter);
    // Shared by both kinds. `files` must not be empty, because front() is read; both callers check
    // that first.
    const auto add = [&](const std::vector<std::string>& files, const auto& add_to_list, const auto& set_dir,
                         const LoggedText& added_text) {
      // May be 0, when the user declined or all files were listed already; the folder is still
      // remembered and the line then says 0.
      const int added = add_to_list(files);
      // The first file decides the folder, so with files from several folders the first one is
      // remembered.
      set_dir(folder_of(files.front()));
      reporter.log_message(added_text.key, added_text.japanese, {{"count", added}});
    };
    if (!dropped.media.empty())
      return add(dropped.media, targets.add_videos_to_list, targets.set_last_video_dir, texts.added_media);
    if (!dropped.images.empty())
      return add(dropped.images, targets.add_images_to_list, targets.set_last_image_dir, texts.added_images);
    // Reached only when no usable file was found. One unsupported path is enough for the message
    // box, even if others were missing.
    if (!dropped.unsupported.empty()) {
      reporter.log_message("log.drag_drop_invalid", "対応している動画・アニメーション・画像形式のみ追加できます。");
      reporter.messagebox_info(
          "msg.unsupported_title", "msg.unsupported_body", "ファイル形式エラー",
          "対応している動画・アニメーション・画像形式をドロップしてください。\n対応形式: MP4, AVI, MOV, MKV, WMV, FLV, "
          "WebM, MPEG, MPG, M4V, TS, 3GP, OGV, GIF, WebP, JPG, PNG");
      return;
    }
    // What remains here is a set whose paths were all missing or blank.
    reporter.log_message(texts.none.key, texts.none.japanese);
  } catch (const std::exception& error) {
    // Also catches what the target callbacks throw, so entries may already have been added when
    // this is logged.
    reporter.log_message("log.drag_drop_unexpected_error",
                         "エラー: ドラッグ&ドロップ処理中に予期しない問題が発生しました - {error}", {{"error", error.what()}});
  }
}

}  // namespace vistrel
