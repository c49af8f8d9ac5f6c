#include "core/platform/file_bytes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace vistrel {

namespace {

// A new hidden file beside `path`, opened for writing; "x" makes the open fail
// rather than share a name another thread or process has just taken.
std::FILE* open_temporary_sibling(const fs::path& path, fs::path& temporary) {
  static std::atomic<unsigned long long> counter{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Not derived from the final name, which may already be as long as a
    // name can be.
    temporary = path.parent_path() / (".vistrel-" + std::to_string(counter.fetch_add(1)) + ".part");
    if (std::FILE* file = std::fopen(temporary.c_str(), "wbx")) return file;
    if (errno != EEXIST) break;
  }
  return nullptr;
}

}  // namespace

void write_file_bytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  // The rename is what protects against a kill; no fsync per file, since a
  // still is cheap to make again after a power cut but slow to sync thousands of.
  fs::path temporary;
  std::FILE* file = open_temporary_sibling(path, temporary);
  if (!file) throw fs::filesystem_error("cannot create file", path, std::error_code(errno, std::generic_category()));
  const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  int error = written == bytes.size() ? 0 : (errno ? errno : EIO);
  if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
  std::error_code renamed;
  if (error == 0) fs::rename(temporary, path, renamed);
  if (error != 0 || renamed) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw fs::filesystem_error("cannot write file", path,
                              renamed ? renamed : std::error_code(error, std::generic_category()));
  }
}

std::optional<std::vector<unsigned char>> read_file_bytes(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::vector<unsigned char> bytes(size);
  const std::size_t read = size == 0 ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
  const bool whole = read == bytes.size() && std::fgetc(file) == EOF && !std::ferror(file);
  std::fclose(file);
  if (!whole) return std::nullopt;
  return bytes;
}

}  // namespace vistrel
