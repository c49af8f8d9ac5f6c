// The English message catalogue: one text for every message key the program uses.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vistrel {

struct CatalogueEntry {
  std::string_view key;
  std::string_view text;
};

std::span<const CatalogueEntry> english_catalogue();
std::optional<std::string_view> english_text(std::string_view key);

}  // namespace vistrel
