/*
 * Writes a byte vector to a file in one call and reports a failure at any step, closing included,
 * as a filesystem_error carrying an errno code.
 */
#include "core/platform/file_writing.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace vistrel {

void write_file_bytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw fs::filesystem_error("cannot create file", path, std::error_code(errno, std::generic_category()));
  const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  int error = written == bytes.size() ? 0 : (errno ? errno : EIO);
  // fclose flushes the buffered bytes, so a full disk may show only here; an earlier error is
  // kept.
  if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
  if (error != 0) {
    std::error_code ignored;
    fs::remove(path, ignored);
    throw fs::filesystem_error("cannot write file", path, std::error_code(error, std::generic_category()));
  }
}

}  // namespace vistrel
