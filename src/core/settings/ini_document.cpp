/*
 * Parses settings text into ordered sections of key and value pairs, looks them up and writes them
 * back as text. Parsing stops at the first broken rule and returns nothing, so a caller never sees
 * a half-read document. Sections and entries are kept in vectors, which preserves their order but
 * means that adding one can invalidate pointers and references handed out earlier.
 */
#include "core/settings/ini_document.h"

#include <unordered_set>

#include "core/text/strings.h"

namespace vistrel {
namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

bool is_comment(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == '#' || trimmed.front() == ';');
}

// A value never spans lines in the file; a line break typed into a value would
// otherwise make the next read reject the whole file.
std::string single_line(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

// Null means the key is absent; a key with no text after its separator gives a pointer to an empty
// string.
const std::string* IniSection::get(std::string_view key) const {
  const std::string lowered = ascii_lower(key);
  for (const auto& [k, v] : entries_)
    if (k == lowered) return &v;
  return nullptr;
}

void IniSection::set(std::string_view key, std::string value) {
  // Replacing a value in place keeps the entry's position and prevents a duplicate key, which
  // would make the next parse fail.
  const std::string lowered = ascii_lower(key);
  for (auto& [k, v] : entries_) {
    if (k == lowered) {
      v = std::move(value);
      return;
    }
  }
  entries_.emplace_back(lowered, std::move(value));
}

std::optional<IniDocument> IniDocument::parse(std::string_view text) {
  // The mark has to go first, or the opening "[General]" line would not start with a bracket and
  // would be rejected as text outside a section.
  if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());
  if (!is_valid_utf8(text)) return std::nullopt;

  IniDocument doc;
  IniSection* current = nullptr;
  std::unordered_set<std::string> section_names;
  std::unordered_set<std::string> keys_in_section;
  for (std::string_view raw : split_lines(text)) {
    const std::string_view line = trim(raw);
    if (line.empty() || is_comment(line)) continue;

    if (line.front() == '[') {
      const auto close = line.rfind(']');
      // The last bracket closes the name, so "[a]b]" names the section "a]b" and text after that
      // bracket is ignored. An empty "[]" or a line without a closing bracket falls through and is
      // read as a key line.
      if (close != std::string_view::npos && close > 1) {
        std::string name(line.substr(1, close - 1));
        if (!section_names.insert(name).second) return std::nullopt;
        doc.sections_.emplace_back(std::move(name));
        // Taken again after each append, because growing the vector may move the sections.
        // Clearing the key set lets the same key appear in different sections.
        current = &doc.sections_.back();
        keys_in_section.clear();
        continue;
      }
    }
    if (!current) return std::nullopt;

    // The first separator of either kind splits the line, so "dir = C:/x" gives the key "dir" and
    // the value "C:/x".
    const auto separator = line.find_first_of("=:");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string key = ascii_lower(trim(line.substr(0, separator)));
    if (key.empty()) return std::nullopt;
    if (!keys_in_section.insert(key).second) return std::nullopt;
    current->entries_.emplace_back(key, std::string(trim(line.substr(separator + 1))));
  }
  return doc;
}

const IniSection* IniDocument::section(std::string_view name) const {
  for (const auto& s : sections_)
    if (s.name() == name) return &s;
  return nullptr;
}

// The returned reference lasts until a later call appends another section.
IniSection& IniDocument::ensure_section(std::string_view name) {
  for (auto& s : sections_)
    if (s.name() == name) return s;
  sections_.emplace_back(std::string(name));
  return sections_.back();
}

std::string IniDocument::serialize() const {
  std::string out;
  for (const auto& s : sections_) {
    out += '[';
    out += s.name();
    out += "]\n";
    for (const auto& [key, value] : s.entries()) {
      out += key;
      out += " = ";
      // Values are cleaned here, on writing, so the copy in memory keeps its line breaks. Blanks
      // at either end are written out but trimmed by the next parse.
      out += single_line(value);
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

}  // namespace vistrel
