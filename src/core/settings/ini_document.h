// The INI text of settings.ini: sections in file order, keys in lower case.
//
// Reading is strict on purpose: a duplicate section or key, text outside any
// section, a line without "=" or ":", or bytes that are not UTF-8 make the
// whole file unreadable, and the caller then treats it as empty. Comments are
// read and dropped; unknown sections and keys are kept so that writing the
// document back loses nothing the user put there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistrel {

class IniSection {
 public:
  explicit IniSection(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Keys are matched without regard to case.
  const std::string* get(std::string_view key) const;
  void set(std::string_view key, std::string value);
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  friend class IniDocument;
  std::string name_;
  std::vector<std::pair<std::string, std::string>> entries_;  // keys stored lower-cased
};

class IniDocument {
 public:
  // Nothing when the text breaks one of the rules above.
  static std::optional<IniDocument> parse(std::string_view text);

  // Section names are matched exactly.
  const IniSection* section(std::string_view name) const;
  IniSection& ensure_section(std::string_view name);
  const std::vector<IniSection>& sections() const { return sections_; }

  // "[name]" lines, "key = value" lines, a blank line after each section.
  std::string serialize() const;

 private:
  std::vector<IniSection> sections_;
};

}  // namespace vistrel
