/*
 * Picks the text for a message and fills it; outside Japanese the catalogue text wins if the key
 * has one, else the default or the key itself stays.
 */
#include "core/text/tr.h"

#include "core/text/catalogue.h"
#include "core/text/format.h"

namespace vistrel {

std::string fill_or_keep(std::string_view text, const TextArgs& args) {
  // Without values the text is not scanned, so doubled braces stay doubled.
  if (args.empty()) return std::string(text);
  if (auto filled = format_named(text, args)) return std::move(*filled);
  return std::string(text);
}

std::string tr(Language language, std::string_view key, std::string_view default_text,
               const TextArgs& args) {
  std::string_view text = default_text.empty() ? key : default_text;
  if (language != Language::ja) {
    if (auto english = english_text(key)) text = *english;
  }
  return fill_or_keep(text, args);
}

}  // namespace vistrel
