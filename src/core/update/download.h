// Fetching the update archive into the cache: streamed to disk in 1 MiB
// blocks, resumed with a range request after an interruption, and verified
// by size and SHA-256.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/update/download_cache.h"
#include "core/update/https_transport.h"

namespace vistrel::update {

struct DownloadContext {
  TransportOptions transport;  // read time-out 60 s for the archive
  std::string user_agent;
  FreeSpaceQuery free_bytes;
};

using ProgressCallback = std::function<void(double fraction)>;
using StatusCallback = std::function<void(const std::string& text)>;

// Downloads `url` to `output_path` by way of output_path + ".partial". An
// archive already there of the expected size (or any size, with none
// expected) is kept; a partial download is resumed when the server answers
// the range with a 206 that starts where the file ends, and restarted from
// zero after a 200 or 416. Progress is the fraction of the transfer, never
// above 0.99 until the file is complete. Failures are UpdateError; an
// interrupted transfer keeps its partial file for the next attempt.
void _download_file(const std::string& url, const std::filesystem::path& output_path, std::uint64_t expected_size,
                    const ProgressCallback& progress_callback, const StatusCallback& status_callback,
                    const DownloadContext& context);

// Throws UpdateError when the size (if known) or the SHA-256 (if given, in
// any letter case) differs.
void _verify_download(const std::filesystem::path& path, std::uint64_t expected_size,
                      const std::string& expected_sha256);

// Lower-case hexadecimal SHA-256 of the file, read in 1 MiB blocks.
std::string _compute_sha256(const std::filesystem::path& path);
// The same for bytes in memory.
std::string sha256_hex(std::string_view bytes);

}  // namespace vistrel::update
