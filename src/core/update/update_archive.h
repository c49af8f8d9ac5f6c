// Reading the update archive: its entries with their names decoded, its
// uncompressed size, safe extraction, and the folder that holds the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace vistrel::update {

struct ZipEntry {
  std::uint64_t index = 0;
  std::optional<std::string> name;  // absent when the bytes are not valid in their encoding
  bool is_folder = false;
  bool is_other_kind = false;       // a symbolic link, device or pipe, by its Unix mode bits
  std::uint64_t size = 0;           // declared uncompressed size
};

// An open archive, closed with its owner.
class ZipArchive {
 public:
  explicit ZipArchive(zip* handle);
  ~ZipArchive();
  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  zip* get() const { return handle_; }
  std::vector<ZipEntry> entries() const;

 private:
  zip* handle_ = nullptr;
};

// Opens the archive read-only; names without the UTF-8 flag read as code
// page 932. Throws UpdateError when it is not a readable ZIP file.
ZipArchive _open_zip(const std::filesystem::path& zip_path);

// Sum of the declared uncompressed sizes of every entry that is not a folder;
// throws UpdateError "更新ファイルのZIP構成が正しくありません。" when the sum
// does not fit in 64 bits.
std::uint64_t _get_zip_uncompressed_size(const std::filesystem::path& zip_path);

// Extracts every entry below `extract_dir`. Every name is checked before
// anything is written: one that climbs out, is absolute, cannot be decoded,
// names the same path as another entry (letter case aside), or an entry that
// is neither a file nor a folder stops the extraction with
// "更新ファイルのZIP構成が正しくありません。". While writing, an entry that
// yields more (or fewer) bytes than it declares stops it the same way.
void _safe_extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& extract_dir);

// The folder that directly holds Vistrel.exe (any letter case): the shallowest,
// and among equally deep ones the first by character order. Throws
// UpdateError "更新ファイル内に実行ファイルが見つかりません。" when there is none.
std::filesystem::path _find_payload_root(const std::filesystem::path& extract_dir);

}  // namespace vistrel::update
