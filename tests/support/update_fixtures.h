// Small update archives made by the tests, and a stand-in for the operating
// system that claims to be Windows and records the applier's start.
#pragma once

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/update/update_platform.h"

namespace vistrel::testing {

struct ZipItem {
  std::string name;
  std::string content;
  enum class Kind { file, folder, symlink } kind = Kind::file;
  bool utf8 = true;  // false: the name's bytes are stored without the UTF-8 flag
};

// Writes the items into a new archive at `path` and returns its bytes.
inline std::string make_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open");
  for (const ZipItem& item : items) {
    const zip_flags_t encoding = item.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
    zip_int64_t index = -1;
    if (item.kind == ZipItem::Kind::folder) {
      index = zip_dir_add(archive, item.name.c_str(), encoding);
    } else {
      zip_source_t* source = zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
      index = zip_file_add(archive, item.name.c_str(), source, encoding | ZIP_FL_OVERWRITE);
    }
    if (index < 0) throw std::runtime_error(std::string("zip add: ") + zip_strerror(archive));
    if (item.kind == ZipItem::Kind::symlink)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       (0120777u) << 16);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rewrites the declared uncompressed size of every entry (local header and
// central directory), making an archive whose entries lie about their size.
inline std::string with_declared_size(std::string bytes, std::uint32_t size) {
  auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  };
  for (std::size_t at = 0; at + 30 <= bytes.size(); ++at) {
    if (bytes.compare(at, 4, "PK\x03\x04") == 0) put(at + 22);
    else if (bytes.compare(at, 4, "PK\x01\x02") == 0) put(at + 24);
  }
  return bytes;
}

// An archive written byte by byte, for what libzip will not write: two
// entries of one name, or sizes no real file has. Entries are stored
// uncompressed; `declared_size` is the uncompressed size the headers claim
// (beyond 4 GiB through the ZIP64 extra field).
struct RawZipEntry {
  std::string name;  // the bytes as stored
  std::string content;
  std::optional<std::uint64_t> declared_size;  // absent: the content's size
  bool utf8 = true;                            // the UTF-8 flag
};

inline std::string make_raw_zip(const std::vector<RawZipEntry>& entries) {
  auto crc32 = [](const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  auto put = [](std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  std::string local, central;
  for (const RawZipEntry& entry : entries) {
    const std::uint64_t size = entry.declared_size.value_or(entry.content.size());
    const bool zip64 = size >= 0xFFFFFFFFu;
    const std::uint16_t flags = entry.utf8 ? 0x0800 : 0;
    const std::uint32_t crc = crc32(entry.content);
    const std::uint64_t offset = local.size();
    std::string local_extra, central_extra;
    if (zip64) {
      put(local_extra, 1, 2), put(local_extra, 16, 2), put(local_extra, size, 8), put(local_extra, entry.content.size(), 8);
      put(central_extra, 1, 2), put(central_extra, 8, 2), put(central_extra, size, 8);
    }
    put(local, 0x04034b50, 4), put(local, zip64 ? 45 : 20, 2), put(local, flags, 2), put(local, 0, 2);
    put(local, 0, 4), put(local, crc, 4);
    put(local, zip64 ? 0xFFFFFFFFu : entry.content.size(), 4), put(local, zip64 ? 0xFFFFFFFFu : size, 4);
    put(local, entry.name.size(), 2), put(local, local_extra.size(), 2);
    local += entry.name + local_extra + entry.content;
    put(central, 0x02014b50, 4), put(central, zip64 ? 45 : 20, 2), put(central, zip64 ? 45 : 20, 2);
    put(central, flags, 2), put(central, 0, 2), put(central, 0, 4), put(central, crc, 4);
    put(central, entry.content.size(), 4), put(central, zip64 ? 0xFFFFFFFFu : size, 4);
    put(central, entry.name.size(), 2), put(central, central_extra.size(), 2), put(central, 0, 2);
    put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
    central += entry.name + central_extra;
  }
  std::string end;
  put(end, 0x06054b50, 4), put(end, 0, 2), put(end, 0, 2), put(end, entries.size(), 2), put(end, entries.size(), 2);
  put(end, central.size(), 4), put(end, local.size(), 4), put(end, 0, 2);
  return local + central + end;
}

// Windows as far as the update is concerned, inside a test folder.
class RecordingPlatform : public update::UpdatePlatform {
 public:
  struct Start {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path working_dir;
  };

  explicit RecordingPlatform(const std::filesystem::path& root) : root_(root) {
    std::filesystem::create_directories(root / "install");
    std::filesystem::create_directories(root / "cache");
    std::filesystem::create_directories(root / "temp");
  }

  bool auto_update_supported() const override { return windows; }
  bool is_distributed_executable() const override { return distributed; }
  std::filesystem::path executable_path() const override { return root_ / "install" / "Vistrel.exe"; }
  std::filesystem::path cache_app_dir() const override { return root_ / "cache" / "Vistrel"; }
  std::filesystem::path temp_dir() const override { return root_ / "temp"; }
  std::optional<std::uint64_t> free_bytes(const std::filesystem::path&) const override {
    if (!disk_bytes) return free;
    // A small disk: what the test folder holds is taken from it.
    std::uint64_t used = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
      if (entry.is_regular_file()) used += entry.file_size();
    return *disk_bytes - std::min(*disk_bytes, used);
  }
  std::optional<std::filesystem::path> windows_powershell() const override {
    if (!powershell_present) return std::nullopt;
    return std::filesystem::path("C:/Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
  }
  bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& working_dir, std::string*) override {
    starts.push_back({program, arguments, working_dir});
    return true;
  }
  int process_id() const override { return 4242; }

  bool windows = true;
  bool distributed = true;
  bool powershell_present = true;
  std::optional<std::uint64_t> free = std::uint64_t{1} << 40;
  std::optional<std::uint64_t> disk_bytes;  // set: free space is this less what the folder holds
  std::vector<Start> starts;

 private:
  std::filesystem::path root_;
};

}  // namespace vistrel::testing
