/*
 * Turns the service's HTTP reply into a check result in two steps. decode_version_reply reports a
 * bad status or bad JSON as text in its return value, while evaluate_version_document throws for
 * fields of the wrong type and returns a status for a missing or malformed version. The size, hash
 * and notes are read before the versions are compared, so a wrong type in one of them fails the
 * check even when the program is up to date.
 */
#include "core/update/version_reply.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/update/server_text.h"
#include "core/update/version_rule.h"

namespace vistrel::update {
namespace {

bool is_empty_document(const nlohmann::json& document) {
  return document.is_null() || ((document.is_object() || document.is_array()) && document.empty());
}

// Null when the key is absent. A key that is present with a JSON null gives a pointer to that
// null, which text_field and size_field then read as empty or 0. The pointer lives only as long as
// the document.
const nlohmann::json* field(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

VersionReplyDocument decode_version_reply(long http_status, std::string_view body) {
  if (http_status != 200) return {std::nullopt, "HTTP " + std::to_string(http_status)};
  try {
    nlohmann::json document = nlohmann::json::parse(body);
    // null, {} and [] leave both members unset, so a caller has to handle a reply with neither
    // document nor error.
    if (is_empty_document(document)) return {};
    return {std::move(document), std::nullopt};
  } catch (const nlohmann::json::exception& error) {
    // The decoder quotes the byte it stopped at: from a page that is not
    // UTF-8 (a captive portal's Latin-1, UTF-16), a byte no UTF-8 text may
    // hold, and this text is shown and put in JSON.
    return {std::nullopt, printable_line(error.what())};
  }
}

std::string text_field(const nlohmann::json& value, std::string_view name) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  // The JSON number 1.50 comes out as "1.5", which still compares equal to the text "1.50" because
  // missing parts count as zero.
  if (value.is_number() || value.is_boolean()) return value.dump();
  throw std::runtime_error(std::string(name) + " is not text");
}

std::uint64_t size_field(const nlohmann::json& value, std::string_view name) {
  if (value.is_null()) return 0;
  // Must come before the signed test, which also accepts unsigned values: a size above the signed
  // 64-bit maximum would otherwise turn negative.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < 0) throw std::runtime_error(std::string(name) + " is negative");
    return static_cast<std::uint64_t>(n);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The bound is 2^64, one more than the largest result; casting a double outside the range is
    // undefined. A size written as 1e6 arrives here and gives 1000000.
    if (!std::isfinite(d) || d < 0 || d >= 18446744073709551616.0)
      throw std::runtime_error(std::string(name) + " is not a size");
    return static_cast<std::uint64_t>(d);
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    std::uint64_t n = 0;
    // from_chars skips no white space and takes no plus sign, and the end check refuses trailing
    // text: "1024" passes, "1024 KB" and a number above 64 bits fall through to the throw.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc{} && end == text.data() + text.size() && !text.empty()) return n;
  }
  throw std::runtime_error(std::string(name) + " is not a number");
}

CheckResult evaluate_version_document(const nlohmann::json& document, std::string_view current_version,
                                      const std::function<bool(const std::string&)>& should_notify) {
  if (!document.is_object()) throw std::runtime_error("reply is not a JSON object");
  CheckResult result;
  result.checked = true;

  const nlohmann::json* latest_field = field(document, "latest_version");
  const std::string latest = latest_field ? text_field(*latest_field, "latest_version") : std::string();
  if (latest.empty()) {
    result.status = CheckStatus::invalid_payload;
    result.error = "latest_version not found";
    return result;
  }
  // Anything else would be compared, shown and made into a cache folder's
  // name: a text of any length or form is a malformed reply, not a version.
  if (!is_version_text(latest)) {
    result.status = CheckStatus::invalid_payload;
    result.error = "latest_version is not a version number (digits and dots, at most " +
                   std::to_string(MAX_VERSION_CHARS) + " characters)";
    return result;
  }

  std::string notes;
  if (const auto* n = field(document, "notes")) notes = text_field(*n, "notes");
  else if (const auto* r = field(document, "release_notes")) notes = text_field(*r, "release_notes");

  const nlohmann::json* file = field(document, "file");
  if (file && !file->is_object() && !file->is_null()) throw std::runtime_error("file is not an object");
  const bool has_file = file && file->is_object();

  std::uint64_t size = 0;
  if (const auto* s = field(document, "size")) size = size_field(*s, "size");
  // Zero stands for unknown, so a top-level size that is missing, null or 0 gives way to the one
  // in "file".
  if (size == 0 && has_file)
    if (const auto* s = field(*file, "size")) size = size_field(*s, "file.size");

  std::string sha256;
  if (const auto* h = field(document, "sha256")) sha256 = text_field(*h, "sha256");
  if (sha256.empty() && has_file)
    if (const auto* h = field(*file, "sha256")) sha256 = text_field(*h, "file.sha256");

  // An equal version, or a current_version that cannot be read, also ends here as up_to_date.
  if (!_is_newer_version(strip_leading_v(latest), current_version)) {
    result.status = CheckStatus::up_to_date;
    return result;
  }
  if (should_notify && !should_notify(latest)) {
    result.status = CheckStatus::snoozed;
    return result;
  }
  result.status = CheckStatus::update_available;
  result.has_update = true;
  result.should_show = true;
  result.version = latest;
  // The date and the URL are read only once an update is to be offered, so a wrong type in them
  // does not disturb the other outcomes.
  if (const auto* d = field(document, "release_date")) result.release_date = text_field(*d, "release_date");
  if (const auto* u = field(document, "download_url")) result.download_url = text_field(*u, "download_url");
  result.release_notes = std::move(notes);
  result.size = size;
  result.sha256 = std::move(sha256);
  return result;
}

}  // namespace vistrel::update
