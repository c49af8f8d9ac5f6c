// Dropped paths delivered as one text: blank-separated, with paths that hold
// blanks enclosed in braces ({C:/My Videos/a.mp4}) or double quotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// Scans left to right; at each place the first that fits wins: a brace group,
// a double-quoted group, a run of non-blank characters. The path is the
// group's content. Empty braces or quotes form no group and are read as part
// of a plain run.
std::vector<std::string> parse_drop_data(std::string_view data);

}  // namespace vistrel
