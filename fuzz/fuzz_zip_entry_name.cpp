// An update archive entry's name, as a hostile archive may carry it: the
// archive is made with that one entry and extracted for real. Either the
// extraction is refused, or every file it wrote lies inside the extraction
// folder; nothing ever appears beside it.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/update/update_archive.h"
#include "core/update/update_error.h"
#include "core/update/zip_entry_names.h"
#include "fuzz_require.h"
#include "private_folder.h"

namespace fs = std::filesystem;
using namespace vistrel::update;

namespace {

const fs::path& sandbox() {
  static const vistrel::fuzz::PrivateFolder folder("vistrel-fuzz-zip-");
  return folder.path();
}

// Writes a one-entry archive with the raw name; false when libzip refuses it.
bool write_archive(const fs::path& path, std::string_view raw_name, bool utf8_flag, bool folder) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  const std::string name(raw_name);
  const zip_flags_t encoding = utf8_flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
  zip_int64_t index = -1;
  if (folder) {
    index = zip_dir_add(archive, name.c_str(), encoding);
  } else {
    static const char payload[] = "payload";
    zip_source_t* source = zip_source_buffer(archive, payload, sizeof payload - 1, 0);
    if (source) {
      index = zip_file_add(archive, name.c_str(), source, encoding | ZIP_FL_OVERWRITE);
      if (index < 0) zip_source_free(source);
    }
  }
  if (index < 0) {
    zip_discard(archive);
    return false;
  }
  return zip_close(archive) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool utf8_flag = data[0] & 1;
  const bool folder = data[0] & 2;
  const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
  if (raw.find('\0') != std::string::npos) return 0;  // a C string cannot carry it into the archive

  // The pure rule first: an accepted path has no part that could climb.
  if (const auto name = decode_entry_name(raw, utf8_flag)) {
    if (const auto relative = safe_entry_path(*name)) {
      for (std::size_t start = 0; !relative->empty() && start <= relative->size();) {
        const auto slash = relative->find('/', start);
        const std::string part = relative->substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        FUZZ_REQUIRE(!part.empty() && part != "." && part != "..");
        if (slash == std::string::npos) break;
        start = slash + 1;
      }
      FUZZ_REQUIRE(relative->find('\\') == std::string::npos && relative->find(':') == std::string::npos);
      const fs::path joined = (fs::path("/x/extract") / *relative).lexically_normal();
      const std::string text = joined.string();
      FUZZ_REQUIRE(text == "/x/extract" || text == "/x/extract/" || text.rfind("/x/extract/", 0) == 0);
    }
  }

  const fs::path zip_path = sandbox() / "update.zip";
  const fs::path extract_dir = sandbox() / "extract";
  if (!write_archive(zip_path, raw, utf8_flag, folder)) return 0;
  fs::create_directories(extract_dir);
  try {
    _safe_extract_zip(zip_path, extract_dir);
  } catch (const UpdateError&) {
  }
  for (const auto& entry : fs::directory_iterator(sandbox()))
    FUZZ_REQUIRE(entry.path() == zip_path || entry.path() == extract_dir);
  for (const auto& entry : fs::recursive_directory_iterator(extract_dir))
    FUZZ_REQUIRE(!entry.is_symlink());
  fs::remove_all(extract_dir);
  return 0;
}
