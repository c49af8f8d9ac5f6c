// The update service's version reply as anyone on the network path could
// shape it: decoding and evaluating it never fails badly, and the check
// result always tells the same story in its fields.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "core/update/version_reply.h"
#include "core/update/version_rule.h"

using namespace vistrel::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the postponement answer; the rest is the body.
  const bool notify = (data[0] & 1) != 0;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const VersionReplyDocument reply = decode_version_reply(200, body);
  if (!reply.document) return 0;
  CheckResult result;
  try {
    result = evaluate_version_document(*reply.document, "1.50", [notify](const std::string&) { return notify; });
  } catch (const std::exception&) {
    return 0;  // becomes fetch_failed in the checker
  }
  if (!result.checked) std::abort();
  const bool available = result.status == CheckStatus::update_available;
  if (result.has_update != available || result.should_show != available) std::abort();
  if (result.status == CheckStatus::invalid_payload && !result.error) std::abort();
  if (available) {
    if (result.version.empty() || !notify) std::abort();
    if (!_is_newer_version(strip_leading_v(result.version), "1.50")) std::abort();
    // Newer than the running version means the running one is not newer.
    if (_is_newer_version("1.50", strip_leading_v(result.version))) std::abort();
  } else if (!result.version.empty() || result.size != 0 || !result.sha256.empty()) {
    std::abort();
  }
  return 0;
}
