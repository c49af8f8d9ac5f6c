// Fetching the update archive into the cache: streamed to disk in 1 MiB
// blocks, resumed with a range request after an interruption, and verified
// by size and SHA-256.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/update/download_cache.h"
#include "core/update/https_transport.h"

namespace vistrel::update {

// The bounds of one archive transfer. A server that sends slowly or without
// end, and a disk that fills, each end the transfer rather than hold the
// update (and the dialog that waits for it) for ever.
struct DownloadLimits {
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds read_timeout{60'000};
  // The whole transfer must end within this allowance plus the time the
  // bytes still to come take at the floor rate (256 kbit/s, below any link
  // an update can reasonably be fetched over).
  std::chrono::milliseconds deadline_allowance{60'000};
  std::uint64_t floor_bytes_per_second = 32 * 1024;
  // A size only the service vouches for may be anything it likes: without
  // the maker's signature on it, the deadline is never longer than this.
  std::chrono::milliseconds unsigned_deadline_cap{600'000};
  // Every window of this length must also bring in the floor rate's worth
  // (a server that drips a byte now and then ends here, whatever it announced).
  std::chrono::milliseconds rate_window{30'000};
  // The most an archive whose size nobody announced may grow to; it also
  // sets that transfer's deadline.
  std::uint64_t unknown_size_cap_bytes = 512ull << 20;
};

// allowance + bytes / floor rate, in whole milliseconds rounded up; at most
// the unsigned cap unless the size was signed by the maker.
std::chrono::milliseconds download_deadline(std::uint64_t bytes_to_come, bool size_is_signed,
                                            const DownloadLimits& limits);

struct DownloadContext {
  std::string user_agent;
  FreeSpaceQuery free_bytes;
  DownloadLimits limits;
  std::filesystem::path trusted_ca_file;  // tests; empty: the system's authorities
  // The expected size is the one the maker signed (not only the service's word).
  bool size_is_signed = false;
  // Set by another thread to end the transfer (UpdateError, the partial file kept).
  const std::atomic<bool>* cancel = nullptr;
};

using ProgressCallback = std::function<void(double fraction)>;
using StatusCallback = std::function<void(const std::string& text)>;

// Downloads `url` to `output_path` by way of output_path + ".partial". An
// archive already there of the expected size (or any size, with none
// expected) is kept; a partial download is resumed when the server answers
// the range with a 206 that starts where the file ends. Any other answer to
// the range (a 200, 416, 500 ...) drops the partial file and fetches the
// archive once more from zero, so a server that cannot resume never wedges
// the cache. Progress is the fraction of the transfer, never above 0.99
// until the file is complete. Never more than the expected size (or the
// cap, without one) is written, and the volume's free space is tested
// before each block. Both files are opened without following links and
// used only when they are regular files of this user with one name (see
// _refuse_foreign_cache_file). Failures are UpdateError; an interrupted
// transfer (a broken connection, the deadline, too slow a rate, a cancel)
// keeps its partial file for the next attempt, while a failed write, a full
// volume or an archive past the cap deletes it.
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
