// Windows side of letter_case.h: the system's own upper-case table, the one
// its file systems compare names with. It maps UTF-16 units, so characters
// beyond the basic plane have no other case there.
#include <windows.h>

#include "core/platform/letter_case.h"

namespace vistrel::platform {

char32_t upper_case_letter(char32_t code_point) {
  if (code_point > 0xFFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return code_point;
  WCHAR unit = static_cast<WCHAR>(code_point);
  CharUpperBuffW(&unit, 1);
  return unit;
}

}  // namespace vistrel::platform
