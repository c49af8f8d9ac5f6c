/*
 * Manages the folder an update archive is downloaded into: its name, creation, lock, free space
 * and later removal. Taking the lock first makes the folder and checks the lock file's name, and
 * the caller holds the returned lock until it is released. An entry that fails the ownership check
 * ends in an UpdateError, while the cleanup helpers ignore failures. The last functions turn sizes
 * and local times into text and read such times back.
 */
#include "core/update/download_cache.h"

#include <cstdio>
#include <ctime>

#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/text/utf8.h"
#include "core/update/update_constants.h"
#include "core/update/update_error.h"

namespace fs = std::filesystem;

namespace vistrel::update {
namespace {

// Letters and digits beyond ASCII: everything but white space and the blocks
// of punctuation and symbols, which is what version texts and checksums meet.
bool is_letter_or_digit(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  // U+FFFD is the replacement character for undecodable text, so it counts as neither letter nor
  // digit.
  if (is_unicode_space(c) || c == 0xFFFD) return false;
  // The multiplication and division signs sit among the accented Latin letters and have to be
  // named one by one.
  if ((c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;             // punctuation, arrows, maths, boxes
  // The gap from 0x3005 to 0x3007 keeps the ideographic iteration mark and zero, which occur
  // inside Japanese words and numbers.
  if ((c >= 0x3000 && c <= 0x3004) || (c >= 0x3008 && c <= 0x3020) || c == 0x30FB) return false;
  // The holes between these ranges keep full-width digits and letters, and half-width katakana
  // from 0xFF66 on.
  if ((c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
      (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65))
    return false;
  return true;
}

constexpr const char* LOCK_BUSY = "別のアップデートダウンロードが実行中です。しばらく待ってから再度お試しください。";
constexpr const char* DOWNLOAD_FAILED = "更新ファイルのダウンロードに失敗しました。";

constexpr const char* CACHE_ENTRY_REMOVED =
    "更新ファイルのキャッシュにあった、このアプリのものではないファイルを削除しました。もう一度お試しください。";
constexpr const char* CACHE_ENTRY_REFUSED = "更新ファイルのキャッシュに、このアプリのものではないファイルがあります。";

[[noreturn]] void refuse_cache_entry(const fs::path& path, const std::string& reason) {
  // Removing a symbolic link or one name of a hard-linked file touches only
  // that name; a real folder (another user's, or one where a file belongs)
  // is left for its owner.
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link to a folder is not taken for a real folder
  // and only the link is removed.
  const bool real_folder = fs::is_directory(fs::symlink_status(path, ec));
  const bool removed = !real_folder && fs::remove(path, ec);
  throw UpdateError(std::string(removed ? CACHE_ENTRY_REMOVED : CACHE_ENTRY_REFUSED) + "\n" + path_text(path) + ": " +
                    reason);
}

// An unreadable time counts as not old, so a folder in doubt is kept; so is one dated in the
// future, whose age is negative.
bool older_than(const fs::path& path, std::chrono::hours age) {
  std::error_code ec;
  const auto modified = fs::last_write_time(path, ec);
  if (ec) return false;
  return fs::file_time_type::clock::now() - modified >= age;
}

}  // namespace

// Uses the space available to an ordinary user, not all free space. No value means unknown, which
// _ensure_free_space lets pass.
std::optional<std::uint64_t> volume_free_bytes(const fs::path& folder) {
  std::error_code ec;
  const fs::space_info info = fs::space(folder, ec);
  if (ec) return std::nullopt;
  return static_cast<std::uint64_t>(info.available);
}

// Makes one path component from any text: other characters become '_', then dots and underscores
// are trimmed from both ends. "../v1 2." turns into ".._v1_2." and then "v1_2", so the result can
// never be ".." or empty.
std::string _safe_path_part(std::string_view value) {
  std::string out;
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(value, pos);
    if (c == '-' || c == '_' || c == '.' || is_letter_or_digit(c)) out.append(value.substr(start, pos - start));
    else out += '_';
  }
  const auto first = out.find_first_not_of("._");
  if (first == std::string::npos) return "unknown";
  const auto last = out.find_last_not_of("._");
  return out.substr(first, last - first + 1);
}

// The checksum part separates archives that share a version. Version "2.1.0" without a checksum
// gives the product id followed by "-2.1.0-unknown".
fs::path _get_update_cache_dir(const fs::path& cache_parent, std::string_view version, std::string_view sha256) {
  const std::string safe_version = _safe_path_part(version.empty() ? "unknown" : version);
  const std::string safe_sha = _safe_path_part(sha256.empty() ? std::string_view("unknown") : sha256.substr(0, 16));
  return cache_parent / path_from_text(std::string(PRODUCT_ID) + "-" + safe_version + "-" + safe_sha);
}

void _make_update_cache_dir(const fs::path& cache_dir) {
  std::error_code ec;
  fs::create_directories(cache_dir.parent_path().parent_path(), ec);
  // Parent first: the inner folder is examined and made only once the one holding it has passed.
  for (const fs::path& folder : {cache_dir.parent_path(), cache_dir}) {
    if (const auto reason = platform::foreign_entry_reason(folder, platform::EntryKind::folder))
      refuse_cache_entry(folder, *reason);
    std::string error;
    if (!platform::make_private_folder(folder, &error))
      throw UpdateError(std::string(DOWNLOAD_FAILED) + "\n" + path_text(folder) + ": " + error);
  }
}

void _refuse_foreign_cache_file(const fs::path& path) {
  if (const auto reason = platform::foreign_entry_reason(path, platform::EntryKind::file))
    refuse_cache_entry(path, *reason);
}

// Every real folder beside the active one is a candidate whatever its name, so the parent must
// hold nothing but update caches.
void _cleanup_old_update_caches(const fs::path& active_cache_dir) {
  const fs::path parent = active_cache_dir.parent_path();
  std::error_code ec;
  if (!fs::is_directory(parent, ec)) return;
  for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // is_directory follows links, so links need their own test to be skipped.
    if (!it->is_directory(entry_ec) || it->is_symlink(entry_ec)) continue;
    if (fs::equivalent(it->path(), active_cache_dir, entry_ec)) continue;
    if (older_than(it->path(), UPDATE_CACHE_RETENTION)) _remove_dir_quietly(it->path());
  }
}

platform::FileLock _acquire_download_lock(const fs::path& cache_dir, int process_id) {
  _make_update_cache_dir(cache_dir);
  _refuse_foreign_cache_file(cache_dir / DOWNLOAD_LOCK_NAME);
  std::string error;
  // Opened without following a link, so one put in its place since the look
  // above fails here rather than being written through.
  std::optional<platform::FileLock> lock = platform::FileLock::try_acquire(cache_dir / DOWNLOAD_LOCK_NAME, &error);
  // No lock with an empty error means another download holds it; a non-empty error means the file
  // could not be opened or locked.
  if (!lock) throw UpdateError(error.empty() ? std::string(LOCK_BUSY) : std::string(DOWNLOAD_FAILED) + "\n" + error);
  // Informative only: who holds the lock, since when.
  lock->write("pid=" + std::to_string(process_id) + "\ncreated_at=" +
              local_iso_text(std::chrono::system_clock::now()) + "\n");
  return std::move(*lock);
}

void _release_download_lock(platform::FileLock& lock) { lock.remove_and_release(); }

// _download_file calls this for the whole remainder and again before each block, since other
// programs may use up the volume meanwhile.
void _ensure_free_space(const fs::path& target_dir, std::uint64_t required_bytes, const FreeSpaceQuery& free_bytes) {
  if (required_bytes == 0) return;
  std::error_code ec;
  fs::create_directories(target_dir, ec);
  const std::optional<std::uint64_t> free = free_bytes ? free_bytes(target_dir) : volume_free_bytes(target_dir);
  if (!free) return;
  // A size from outside may be anything: one the reserve would carry past
  // 2^64 is more than any volume has.
  const std::uint64_t needed = required_bytes > UINT64_MAX - MIN_FREE_SPACE_BUFFER
                                   ? UINT64_MAX
                                   : required_bytes + MIN_FREE_SPACE_BUFFER;
  // Exactly the needed amount, reserve included, is enough.
  if (*free < needed)
    throw UpdateError("更新ファイル用の空き容量が不足しています。\n必要容量: " + _format_bytes(needed) +
                      "\n空き容量: " + _format_bytes(*free));
}

// Acts on real folders only: a link to a folder is left alone, and its target is never emptied.
void _remove_dir_quietly(const fs::path& path) {
  if (path.empty()) return;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(path, ec))) fs::remove_all(path, ec);
}

void _remove_file_quietly(const fs::path& path) {
  if (path.empty()) return;
  std::error_code ec;
  fs::remove(path, ec);
}

// Divides by 1024 per unit and stops at GB: 1536 gives "1.5 KB", and 5 TB gives "5120.0 GB".
std::string _format_bytes(std::uint64_t size) {
  static constexpr const char* UNITS[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(size);
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(UNITS)) {
    value /= 1024;
    ++unit;
  }
  char text[64];
  if (unit == 0) std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(size));
  else std::snprintf(text, sizeof text, "%.1f %s", value, UNITS[unit]);
  return text;
}

std::string local_iso_text(std::chrono::system_clock::time_point time) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
  long fraction = static_cast<long>(micros % 1'000'000);
  // Division truncates toward zero, so times before 1970 leave a negative remainder: -1
  // microsecond becomes second -1 with fraction 999999.
  if (fraction < 0) {
    fraction += 1'000'000;
    --seconds;
  }
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[48];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out = text;
  // Whole seconds are written without a fraction; parse_local_iso reads both forms.
  if (fraction != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%06ld", fraction);
    out += digits;
  }
  return out;
}

// Accepts a date alone, or with HH:MM, HH:MM:SS, or seconds plus 3 or 6 decimals, all in local
// time. Anything else gives no value.
std::optional<std::chrono::system_clock::time_point> parse_local_iso(std::string_view text) {
  auto number = [&](std::size_t at, std::size_t digits) -> std::optional<int> {
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
  // The digit checks come first: a day read at 8 proves ten characters, so indexing 4 and 7 stays
  // in bounds.
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  long micros = 0;
  std::size_t pos = 10;
  if (text.size() > 10) {
    if (text[10] != 'T' && text[10] != ' ') return std::nullopt;
    const auto h = number(11, 2), m = number(14, 2);
    if (!h || !m || text.size() < 16 || text[13] != ':') return std::nullopt;
    hour = *h;
    minute = *m;
    pos = 16;
    if (text.size() > 16) {
      const auto s = number(17, 2);
      if (text[16] != ':' || !s) return std::nullopt;
      second = *s;
      pos = 19;
      if (text.size() > 19) {
        if (text[19] != '.') return std::nullopt;
        const std::size_t digits = text.size() - 20;
        if (digits != 3 && digits != 6) return std::nullopt;
        const auto f = number(20, digits);
        if (!f) return std::nullopt;
        // Three digits are milliseconds: ".250" becomes 250000 microseconds.
        micros = digits == 3 ? *f * 1000L : *f;
        pos = text.size();
      }
    }
  }
  if (pos != text.size()) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  std::tm local{};
  local.tm_year = *year - 1900;
  local.tm_mon = *month - 1;
  local.tm_mday = *day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Lets mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  // mktime normalises its argument, turning 31 February 2023 into 3 March, so the copy is needed
  // to notice the shift. The hour is not compared, as a clock change may move it.
  const std::tm asked = local;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1) || local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon)
    return std::nullopt;  // 31 February and the like
  return std::chrono::system_clock::from_time_t(seconds) + std::chrono::microseconds(micros);
}

}  // namespace vistrel::update
