// Message texts with placeholders: filling never fails badly, whatever the text.
#include <cstdint>
#include <string_view>

#include "core/text/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vistrel::TextArgs args = {{"n", 3}, {"x", 0.125}, {"s", "text"}, {"big", 1e300}};
  (void)vistrel::format_named(text, args);
  return 0;
}
