// Windows side of letter_case.h: the system's own upper-case table in the
// invariant locale (never a user's language: a Turkish "i" must still match
// "I", as the file system matches them). It maps UTF-16 units, so characters
// beyond the basic plane have no other case there.
#include <windows.h>

#include "core/platform/letter_case.h"

namespace vistrel::platform {

char32_t upper_case_letter(char32_t code_point) {
  if (code_point > 0xFFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return code_point;
  const WCHAR unit = static_cast<WCHAR>(code_point);
  WCHAR upper = unit;
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &upper, 1, nullptr, nullptr, 0) != 1)
    return code_point;
  return upper;
}

}  // namespace vistrel::platform
