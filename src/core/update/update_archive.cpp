/*
 * Reads a ZIP with libzip, adds up its declared sizes, unpacks it and finds the folder holding the
 * program. The size sum and the extraction each open the archive anew and draw on the same list of
 * entries, which marks doubtful ones instead of throwing. Extraction refuses the whole archive for
 * one such mark, while the sum does not look at the marks. The search for the program works on the
 * unpacked folder alone, so it comes after extraction. Failures found here are thrown as
 * UpdateError.
 */
#include "core/update/update_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <set>
#include <utility>

#include "core/platform/paths.h"
#include "core/text/strings.h"
#include "core/update/update_constants.h"
#include "core/update/update_error.h"
#include "core/update/zip_entry_names.h"

namespace fs = std::filesystem;

namespace vistrel::update {
namespace {

constexpr const char* LAYOUT_INVALID = "更新ファイルのZIP構成が正しくありません。";
constexpr const char* NO_EXECUTABLE = "更新ファイル内に実行ファイルが見つかりません。";

// Octal masks for the file type bits of a Unix mode: 0100644 masks to 0100000, a regular file, and
// 0120777 to 0120000, a symbolic link.
constexpr std::uint32_t UNIX_TYPE_MASK = 0170000;
constexpr std::uint32_t UNIX_REGULAR = 0100000;
constexpr std::uint32_t UNIX_FOLDER = 0040000;

// The UTF-8 flag is not exposed by libzip; a name it leaves unchanged in
// strict mode (CP437 unless flagged) is flagged, or plain ASCII, for which
// the encoding does not matter.
bool has_utf8_flag(zip_t* archive, zip_uint64_t index, const char* raw) {
  const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  return strict && std::string_view(strict) == std::string_view(raw);
}

// Closes the entry on every way out of extract_file, the throws included. A copy would close the
// same file twice.
struct EntryFile {
  zip_file_t* file;
  ~EntryFile() {
    if (file) zip_fclose(file);
  }
};

// An entry that passed the checks. An empty `relative` means the extraction folder itself, and
// `size` is the declared size that extract_file holds the data to.
struct PlannedEntry {
  std::uint64_t index;
  std::string relative;
  bool is_folder;
  std::uint64_t size;
};

void extract_file(zip_t* archive, const PlannedEntry& entry, const fs::path& target) {
  EntryFile in{zip_fopen_index(archive, entry.index, 0)};
  if (!in.file) throw UpdateError(std::string(LAYOUT_INVALID) + "\n" + zip_strerror(archive));
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw UpdateError(std::string(LAYOUT_INVALID) + "\n" + path_text(target));
  std::vector<char> buffer(DOWNLOAD_BLOCK_BYTES);
  std::uint64_t written = 0;
  while (true) {
    const zip_int64_t n = zip_fread(in.file, buffer.data(), buffer.size());
    if (n < 0) throw UpdateError(std::string(LAYOUT_INVALID) + "\n" + zip_file_strerror(in.file));
    if (n == 0) break;
    // An entry that yields more than it declared is lying about its size;
    // the free-space test counted only the declared bytes.
    if (static_cast<std::uint64_t>(n) > entry.size - written) throw UpdateError(LAYOUT_INVALID);
    out.write(buffer.data(), n);
    if (!out) throw UpdateError(std::string(LAYOUT_INVALID) + "\n" + path_text(target));
    // Never passes entry.size, so the subtraction in the test above cannot wrap: with 10 bytes
    // declared and 8 written, a block of 3 exceeds the 2 left and is refused before it is written.
    written += static_cast<std::uint64_t>(n);
  }
  // Data that ends early is refused too; an empty file passes as 0 == 0.
  if (written != entry.size) throw UpdateError(LAYOUT_INVALID);
}

}  // namespace

ZipArchive::ZipArchive(zip* handle) : handle_(handle) {}
ZipArchive::~ZipArchive() {
  if (handle_) zip_discard(handle_);
}
// The source is left with null, so only one object discards the handle.
ZipArchive::ZipArchive(ZipArchive&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  // Without this test, assigning an object to itself would discard the handle and then keep the
  // dead pointer.
  if (this != &other) {
    if (handle_) zip_discard(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

std::vector<ZipEntry> ZipArchive::entries() const {
  std::vector<ZipEntry> list;
  const zip_int64_t count = zip_get_num_entries(handle_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    ZipEntry entry;
    entry.index = index;
    zip_stat_t stat;
    zip_stat_init(&stat);
    const char* raw = zip_get_name(handle_, index, ZIP_FL_ENC_RAW);
    if (!raw || zip_stat_index(handle_, index, ZIP_FL_ENC_RAW, &stat) != 0) {
      // An unreadable entry stays in the list, marked, so that extraction refuses the archive
      // rather than quietly leaving a file out.
      entry.is_other_kind = true;
      list.push_back(entry);
      continue;
    }
    entry.name = decode_entry_name(raw, has_utf8_flag(handle_, index, raw));
    entry.is_folder = entry.name && is_folder_entry_name(*entry.name);
    // An unknown size counts as 0, and extract_file then refuses the entry at its first byte.
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(handle_, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
      // The Unix mode sits in the upper 16 bits of the attributes. A type of 0 means none was
      // recorded, and the name alone then decides between file and folder.
      const std::uint32_t type = (attributes >> 16) & UNIX_TYPE_MASK;
      if (type != 0 && type != UNIX_REGULAR && type != UNIX_FOLDER) entry.is_other_kind = true;
      if (type == UNIX_FOLDER) entry.is_folder = true;
    }
    list.push_back(std::move(entry));
  }
  return list;
}

ZipArchive _open_zip(const fs::path& zip_path) {
  int error_code = 0;
  zip_t* handle = zip_open(zip_path.c_str(), ZIP_RDONLY, &error_code);
  if (!handle) {
    zip_error_t error;
    zip_error_init_with_code(&error, error_code);
    // Copied before zip_error_fini, which frees the text.
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw UpdateError(std::string(LAYOUT_INVALID) + "\n" + text);
  }
  return ZipArchive(handle);
}

std::uint64_t _get_zip_uncompressed_size(const fs::path& zip_path) {
  const ZipArchive archive = _open_zip(zip_path);
  std::uint64_t total = 0;
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.is_folder) continue;
    // Sizes come from the archive's headers: a sum that wrapped past 2^64
    // would pass any free-space test.
    if (entry.size > UINT64_MAX - total)
      throw UpdateError(std::string(LAYOUT_INVALID) + "\nthe declared sizes add up to more than 2^64 bytes");
    total += entry.size;
  }
  return total;
}

// Checks every entry before writing the first, so an archive refused by its names or kinds leaves
// nothing on disk. A failure while writing leaves what was already unpacked.
void _safe_extract_zip(const fs::path& zip_path, const fs::path& extract_dir) {
  const fs::path destination = absolute_normal_path(extract_dir);
  const ZipArchive archive = _open_zip(zip_path);

  std::vector<PlannedEntry> plan;
  // Two entries for one path (also in another letter case, one file on
  // Windows) would leave whichever came last: the archive is not what its
  // maker built, and is refused.
  std::set<std::string> paths;
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.is_other_kind || !entry.name) throw UpdateError(LAYOUT_INVALID);
    auto relative = safe_entry_path(*entry.name);
    if (!relative) throw UpdateError(LAYOUT_INVALID);
    // A file entry must name a file, not the folder itself.
    if (relative->empty() && !entry.is_folder) throw UpdateError(LAYOUT_INVALID);
    if (!paths.insert(name_case_key(*relative)).second)
      throw UpdateError(std::string(LAYOUT_INVALID) + "\nduplicate entry: " + *relative);
    plan.push_back({entry.index, std::move(*relative), entry.is_folder, entry.size});
  }

  try {
    fs::create_directories(destination);
    for (const PlannedEntry& entry : plan) {
      const fs::path target = entry.relative.empty() ? destination : destination / path_from_text(entry.relative);
      if (entry.is_folder) {
        fs::create_directories(target);
        continue;
      }
      // An archive may list a file before its folder, or never list the folder.
      fs::create_directories(target.parent_path());
      extract_file(archive.get(), entry, target);
    }
  } catch (const fs::filesystem_error& error) {
    throw UpdateError(std::string(LAYOUT_INVALID) + "\n" + error.what());
  }
}

// Picks the shallowest folder that holds one of the program's file names, and among equally deep
// ones the first by path text.
fs::path _find_payload_root(const fs::path& extract_dir) {
  std::optional<std::pair<std::size_t, std::string>> best;
  std::error_code ec;
  // An error ends the walk without throwing; a match found before it still counts, and with none
  // the search fails as for an empty folder.
  for (auto it = fs::recursive_directory_iterator(extract_dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = path_text(it->path().filename());
    const bool marker = std::any_of(std::begin(APP_EXE_CANDIDATES), std::end(APP_EXE_CANDIDATES),
                                    [&](std::string_view candidate) { return iequals(name, candidate); });
    if (!marker) continue;
    const fs::path folder = it->path().parent_path();
    const fs::path relative = folder.lexically_relative(extract_dir);
    std::size_t depth = 0;
    // The extraction folder itself gives ".", which counts as depth 0; "a/b" below it counts as 2.
    for (const auto& part : relative)
      if (part != ".") ++depth;
    std::pair<std::size_t, std::string> candidate{depth, path_text(folder)};
    // Pairs compare depth first, then text, so the result does not depend on the order in which
    // the file system lists folders.
    if (!best || candidate < *best) best = std::move(candidate);
  }
  if (!best) throw UpdateError(NO_EXECUTABLE);
  return path_from_text(best->second);
}

}  // namespace vistrel::update
