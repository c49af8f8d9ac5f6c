// Looking up user-visible texts by message key.
//
// Every caller passes its Japanese text as the default; the English catalogue
// replaces it in English mode. Named values fill the text's placeholders; a
// text that cannot be filled is returned unfilled, so tr() never fails.
#pragma once

#include <string>
#include <string_view>

#include "core/text/language.h"
#include "core/text/text_value.h"

namespace vistrel {

std::string tr(Language language, std::string_view key, std::string_view default_text,
               const TextArgs& args = {});

// Fills a text with named values; when that fails the text comes back unchanged.
std::string fill_or_keep(std::string_view text, const TextArgs& args);

// The language of one program run, fixed at start-up; cheap to copy into workers.
class Translator {
 public:
  explicit Translator(Language language = DEFAULT_LANGUAGE) : language_(language) {}
  Language language() const { return language_; }
  std::string tr(std::string_view key, std::string_view default_text, const TextArgs& args = {}) const {
    return vistrel::tr(language_, key, default_text, args);
  }

 private:
  Language language_;
};

}  // namespace vistrel
