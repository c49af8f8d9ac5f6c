// settings.ini as anyone may have left it: parsing never fails badly, and what
// we write reads back as the same document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/settings/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = vistrel::IniDocument::parse(text);
  if (!doc) return 0;
  const std::string written = doc->serialize();
  auto again = vistrel::IniDocument::parse(written);
  if (!again || again->serialize() != written) std::abort();
  return 0;
}
