// The update service's answer to the version query, from the HTTP reply to
// the check result. Kept apart from the transport so that every reply shape
// can be tried without a server.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/update/check_result.h"

namespace vistrel::update {

struct VersionReplyDocument {
  std::optional<nlohmann::json> document;  // absent: no reply (also an empty object or null)
  std::optional<std::string> error;        // why there is none, when there is a reason
};

// Status 200 and a JSON body give the document; another status gives
// "HTTP <status>", a body that is not JSON the decoder's message.
VersionReplyDocument decode_version_reply(long http_status, std::string_view body);

// Compares the document's latest_version with the running version.
// `should_notify` is asked (with the version as sent) only for a newer
// version. The result is invalid_payload without latest_version or with
// one that is not of the documented form (is_version_text), else
// snoozed, update_available or up_to_date; `checked` is set. A document of
// an unexpected shape (not an object, a size that is not a number) throws
// std::runtime_error, which the caller reports as fetch_failed.
CheckResult evaluate_version_document(const nlohmann::json& document, std::string_view current_version,
                                      const std::function<bool(const std::string&)>& should_notify);

// The archive size as the service may write it: a whole number (or a number
// text); throws std::runtime_error for anything else, or a negative number.
std::uint64_t size_field(const nlohmann::json& value, std::string_view name);
// A text field: strings as sent, null as empty, numbers and booleans as
// written in JSON; throws std::runtime_error for objects and arrays.
std::string text_field(const nlohmann::json& value, std::string_view name);

}  // namespace vistrel::update
