// The text a drag and drop brings when it carries no file URLs: split into
// paths, then sorted and handed to the input list as a drop is. Each input
// runs with a private empty folder as the working folder, so relative paths
// find nothing; the parser and the sorting only look at paths (status, one
// folder level), never write. The working folder is put back after each
// input, since libFuzzer reads the corpus by relative paths between runs.
//
// Promised: every path is a non-empty piece of the text, in order; text
// without braces or quotes is split exactly at the blanks; a drop adds to at
// most one list, once, never an empty list; nothing escapes as an exception.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/inputs/drop_data.h"
#include "core/inputs/dropped_paths.h"
#include "core/text/utf8.h"
#include "fuzz_require.h"
#include "support/recording_reporter.h"
#include "private_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& private_folder() {
  static const vistrel::fuzz::PrivateFolder folder("vistrel-fuzz-drop-");
  return folder.path();
}

class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
};

bool has_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (vistrel::is_unicode_space(vistrel::next_code_point(text, pos))) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel;
  const fs::path& folder = private_folder();
  const WorkingFolder inside(folder);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> paths = parse_drop_data(text);
  std::size_t cursor = 0;
  for (const std::string& path : paths) {
    FUZZ_REQUIRE(!path.empty());
    const std::size_t at = text.find(path, cursor);
    FUZZ_REQUIRE(at != std::string_view::npos);
    cursor = at + path.size();
  }
  if (text.find_first_of("{\"") == std::string_view::npos) {
    std::string joined;
    for (const std::string& path : paths) {
      FUZZ_REQUIRE(!has_blank(path));
      joined += (joined.empty() ? "" : " ") + path;
    }
    FUZZ_REQUIRE(parse_drop_data(joined) == paths);
  }

  testing::RecordingReporter reporter;
  int video_calls = 0, image_calls = 0;
  const DropTargets targets{
      [&](const std::vector<std::string>& files) { FUZZ_REQUIRE(!files.empty()); ++video_calls; return static_cast<int>(files.size()); },
      [&](const std::vector<std::string>& files) { FUZZ_REQUIRE(!files.empty()); ++image_calls; return static_cast<int>(files.size()); },
      [](const std::string&) {},
      [](const std::string&) {},
  };
  add_dropped_paths(paths, reporter, targets);
  FUZZ_REQUIRE(video_calls + image_calls <= 1);
  FUZZ_REQUIRE(fs::is_empty(folder));
  return 0;
}
