// Which of two version texts is newer.
//
// "1.50" style versions carry their minor and patch numbers as two digits of
// one part, so "1.51" reads as 1, 5, 1 and is older than "1.6"; every other
// version is read part by part ("1.100" is 1, 100).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::update {

// The numbers of a version, each as decimal digits without leading zeros (so
// that numbers of any length compare exactly); nothing when the text is not a
// version: an empty part or a part with anything but the digits 0-9. White
// space around the text and leading "v"/"V" are ignored.
std::optional<std::vector<std::string>> _version_parts(std::string_view value);

// Newer when the first differing number (the shorter list padded with zeros)
// is greater; an unreadable side is never newer.
bool _is_newer_version(std::string_view latest, std::string_view current);

// The longest version text the service may send (white space and leading
// "v" included): far beyond any real version, and short enough for a folder
// name.
inline constexpr std::size_t MAX_VERSION_CHARS = 32;

// True when the text is a version of the documented form: decimal digits
// separated by single dots, with white space around it and leading "v"/"V"
// allowed, at most MAX_VERSION_CHARS long.
bool is_version_text(std::string_view value);

// The text without leading "v" characters, as the running version is kept.
std::string strip_leading_v(std::string_view version);

}  // namespace vistrel::update
