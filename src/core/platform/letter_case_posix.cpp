// POSIX side of letter_case.h: the C library's tables for UTF-8 text, which
// cover every script, not only the letters of the current locale.
#include <locale.h>
#include <wctype.h>

#include "core/platform/letter_case.h"

namespace vistrel::platform {

char32_t upper_case_letter(char32_t code_point) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8) return code_point >= 'a' && code_point <= 'z' ? code_point - 'a' + 'A' : code_point;
  return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(code_point), utf8));
}

}  // namespace vistrel::platform
