#include "core/update/download.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/text/utf8.h"
#include "core/update/update_constants.h"
#include "core/update/update_error.h"

namespace fs = std::filesystem;

namespace vistrel::update {
namespace {

constexpr const char* DOWNLOAD_FAILED = "更新ファイルのダウンロードに失敗しました。";

std::string hex(const unsigned char* digest, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += DIGITS[digest[i] >> 4];
    out += DIGITS[digest[i] & 15];
  }
  return out;
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The first `count` characters of a reply body (its bytes taken as UTF-8).
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) next_code_point(text, pos);
  return std::string(text.substr(0, pos));
}

std::uint64_t file_size_or_zero(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

// A failure of the writing itself (or of the volume, or the archive past
// its cap): what is in the partial file cannot be resumed from.
class WriteFailure : public UpdateError {
 public:
  using UpdateError::UpdateError;
};

// One request of the download loop and what became of it.
struct Attempt {
  enum class Outcome { written, restart, failed_status } outcome = Outcome::written;
  long status = 0;
  std::string error_body;  // the first bytes of a failed reply
};

}  // namespace

std::chrono::milliseconds download_deadline(std::uint64_t bytes_to_come, bool size_is_signed,
                                            const DownloadLimits& limits) {
  const std::uint64_t rate = std::max<std::uint64_t>(limits.floor_bytes_per_second, 1);
  const std::uint64_t seconds = bytes_to_come / rate;
  const std::uint64_t rest_ms = ((bytes_to_come % rate) * 1000 + rate - 1) / rate;
  // Clamped far beyond any transfer: a size from outside may be anything.
  constexpr std::uint64_t MAX_MS = std::uint64_t{1} << 40;
  const std::uint64_t ms = seconds >= MAX_MS / 1000 ? MAX_MS : seconds * 1000 + rest_ms;
  const auto deadline = limits.deadline_allowance + std::chrono::milliseconds(static_cast<std::int64_t>(ms));
  return size_is_signed ? deadline : std::min(deadline, limits.unsigned_deadline_cap);
}

void _download_file(const std::string& url, const fs::path& output_path, std::uint64_t expected_size,
                    const ProgressCallback& progress_callback, const StatusCallback& status_callback,
                    const DownloadContext& context) {
  auto progress = [&](double value) {
    if (progress_callback) progress_callback(value);
  };
  auto status = [&](const std::string& text) {
    if (status_callback) status_callback(text);
  };
  fs::path partial = output_path;
  partial += ".partial";
  // Neither name is looked at, measured or written through unless it is a
  // regular file of ours: the cache folder may be writable by others.
  _refuse_foreign_cache_file(output_path);
  _refuse_foreign_cache_file(partial);

  std::error_code ec;
  if (fs::exists(output_path, ec)) {
    if (expected_size == 0 || file_size_or_zero(output_path) == expected_size) {
      progress(1.0);
      return;
    }
    fs::remove(output_path, ec);
  }

  const fs::path folder = output_path.parent_path();
  std::uint64_t partial_length = fs::exists(partial, ec) ? file_size_or_zero(partial) : 0;
  if (expected_size > 0 && partial_length > expected_size) {
    fs::remove(partial, ec);
    partial_length = 0;
  } else if (expected_size > 0 && partial_length == expected_size) {
    fs::rename(partial, output_path, ec);
    if (ec) throw UpdateError(std::string(DOWNLOAD_FAILED) + "\n" + ec.message());
    progress(1.0);
    return;
  }

  if (expected_size > 0) _ensure_free_space(folder, expected_size - partial_length, context.free_bytes);
  // Without an announced size the archive may grow to the cap, no further.
  const std::uint64_t size_limit = expected_size > 0 ? expected_size : context.limits.unknown_size_cap_bytes;

  try {
    while (true) {
      const bool resuming = partial_length > 0;
      std::vector<std::string> headers{"User-Agent: " + context.user_agent};
      if (resuming) {
        headers.push_back("Range: bytes=" + std::to_string(partial_length) + "-");
        status("途中からダウンロードを再開しています...");
      }
      TransportOptions transport;
      transport.connect_timeout = context.limits.connect_timeout;
      transport.read_timeout = context.limits.read_timeout;
      transport.deadline = download_deadline(size_limit - std::min(size_limit, partial_length),
                                             context.size_is_signed && expected_size > 0, context.limits);
      transport.minimum_rate = {context.limits.floor_bytes_per_second, context.limits.rate_window};
      transport.cancel = context.cancel;
      transport.trusted_ca_file = context.trusted_ca_file;

      Attempt attempt;
      std::optional<platform::PrivateFile> out;
      std::vector<char> block;
      block.reserve(DOWNLOAD_BLOCK_BYTES);
      std::uint64_t received = partial_length;
      std::uint64_t total = 0;
      auto report = [&] {
        if (total > 0) progress(std::min(0.99, static_cast<double>(received) / static_cast<double>(total)));
      };
      auto flush = [&] {
        if (block.empty()) return;
        try {
          _ensure_free_space(folder, block.size(), context.free_bytes);
        } catch (const UpdateError& full) {
          throw WriteFailure(full.what());
        }
        std::string error;
        if (!out->write(std::string_view(block.data(), block.size()), &error))
          throw WriteFailure(std::string(DOWNLOAD_FAILED) + "\ncannot write " + path_text(partial) + ": " + error);
        received += block.size();
        block.clear();
        report();
      };
      // The partial file, never through a link: appended to only while it
      // is still the regular file of ours that was measured, else made anew
      // and exclusively.
      auto open_partial = [&] {
        std::string error;
        if (resuming) {
          out = platform::PrivateFile::open(partial, platform::PrivateFile::Mode::append_existing, &error);
          if (out && out->size() != partial_length) {
            out.reset();
            error = "changed while it was being resumed";
          }
        } else {
          fs::remove(partial, ec);
          out = platform::PrivateFile::open(partial, platform::PrivateFile::Mode::create_new, &error);
        }
        if (!out) {
          _refuse_foreign_cache_file(partial);
          throw UpdateError(std::string(DOWNLOAD_FAILED) + "\n" + path_text(partial) + ": " + error);
        }
      };

      StreamHandler handler;
      handler.on_response = [&](long code, const HttpHeaders& reply_headers) {
        attempt.status = code;
        if (resuming) {
          const std::string* range = find_header(reply_headers, "content-range");
          const std::string expected_range = "bytes " + std::to_string(partial_length) + "-";
          // Only a 206 that continues exactly where the file ends may be
          // appended. Anything else (the range ignored, refused, another
          // range, a server error) starts again from zero.
          if (code != 206 || !range || !range->starts_with(expected_range)) {
            attempt.outcome = Attempt::Outcome::restart;
            return false;
          }
        } else if (code != 200) {
          attempt.outcome = Attempt::Outcome::failed_status;
          return true;  // read the start of the body for the message
        }
        std::uint64_t content_length = 0;
        if (const std::string* length = find_header(reply_headers, "content-length"))
          content_length = std::strtoull(length->c_str(), nullptr, 10);
        total = expected_size > 0 ? expected_size : partial_length + std::min(content_length, size_limit);
        open_partial();
        report();
        return true;
      };
      handler.on_data = [&](std::string_view data) {
        if (attempt.outcome == Attempt::Outcome::failed_status) {
          attempt.error_body.append(data.substr(0, std::min<std::size_t>(data.size(), 1200)));
          return attempt.error_body.size() < 1200;
        }
        // Never more than the announced size: the checksum decides about
        // what arrived, and a server that keeps sending cannot fill the disk.
        const std::uint64_t room = size_limit - std::min(size_limit, received + block.size());
        bool keep_going = true;
        if (data.size() > room) {
          if (expected_size == 0)
            throw WriteFailure(std::string(DOWNLOAD_FAILED) + "\nno size was announced and the archive is larger than " +
                               _format_bytes(size_limit));
          data = data.substr(0, room);
          keep_going = false;
        }
        while (!data.empty()) {
          const std::size_t take = std::min(data.size(), DOWNLOAD_BLOCK_BYTES - block.size());
          block.insert(block.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
          data.remove_prefix(take);
          if (block.size() == DOWNLOAD_BLOCK_BYTES) flush();
        }
        return keep_going;
      };

      try {
        stream_get(url, headers, handler, transport);
      } catch (const TransportError& error) {
        // What arrived before the break is kept for the next attempt to resume.
        if (out) flush();
        if (dynamic_cast<const TransferCancelled*>(&error)) throw UpdateError(UPDATE_CANCELLED);
        throw;
      }
      if (attempt.outcome == Attempt::Outcome::restart) {
        // Once: the next request has no range, so it cannot come back here.
        fs::remove(partial, ec);
        partial_length = 0;
        status("更新ファイルを最初からダウンロードしています...");
        continue;
      }
      if (attempt.outcome == Attempt::Outcome::failed_status)
        throw UpdateError(std::string(DOWNLOAD_FAILED) + "\nHTTP " + std::to_string(attempt.status) + ": " +
                          first_characters(attempt.error_body, 300));
      flush();
      std::string error;
      if (out && !out->close(&error))
        throw WriteFailure(std::string(DOWNLOAD_FAILED) + "\ncannot write " + path_text(partial) + ": " + error);
      break;
    }
  } catch (const WriteFailure&) {
    // The file is closed by now; a full disk must not stay full.
    fs::remove(partial, ec);
    throw;
  } catch (const UpdateError&) {
    throw;
  } catch (const std::exception& error) {
    throw UpdateError(std::string(DOWNLOAD_FAILED) + "\n" + error.what());
  }

  if (expected_size > 0 && file_size_or_zero(partial) != expected_size)
    throw UpdateError("更新ファイルのダウンロードが途中で中断されました。");
  fs::rename(partial, output_path, ec);
  if (ec) throw UpdateError(std::string(DOWNLOAD_FAILED) + "\n" + ec.message());
}

void _verify_download(const fs::path& path, std::uint64_t expected_size, const std::string& expected_sha256) {
  const std::uint64_t actual_size = file_size_or_zero(path);
  if (expected_size > 0 && actual_size != expected_size)
    throw UpdateError("更新ファイルのサイズが一致しません。\nexpected=" + std::to_string(expected_size) +
                      ", actual=" + std::to_string(actual_size));
  if (expected_sha256.empty()) return;
  const std::string actual = _compute_sha256(path);
  const std::string expected = lower_ascii(expected_sha256);
  if (actual != expected)
    throw UpdateError("更新ファイルのSHA-256が一致しません。\nexpected=" + expected + "\nactual=" + actual);
}

std::string _compute_sha256(const fs::path& path) {
  if (sodium_init() < 0) throw UpdateError("SHA-256: libsodium could not start");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UpdateError("SHA-256: cannot read " + path.string());
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> buffer(DOWNLOAD_BLOCK_BYTES);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize n = in.gcount();
    if (n > 0) crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                         static_cast<unsigned long long>(n));
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return hex(digest, sizeof digest);
}

std::string sha256_hex(std::string_view bytes) {
  if (sodium_init() < 0) throw UpdateError("SHA-256: libsodium could not start");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex(digest, sizeof digest);
}

}  // namespace vistrel::update
