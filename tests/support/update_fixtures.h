// Small update archives made by the tests, and a stand-in for the operating
// system that claims to be Windows and records the applier's start.
#pragma once

#include <zip.h>

#include <filesystem>
#include <fstream>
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
  std::optional<std::uint64_t> free_bytes(const std::filesystem::path&) const override { return free; }
  std::optional<std::filesystem::path> find_program(std::string_view name) const override {
    if (!powershell_present || name != "powershell.exe") return std::nullopt;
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
  std::vector<Start> starts;

 private:
  std::filesystem::path root_;
};

}  // namespace vistrel::testing
