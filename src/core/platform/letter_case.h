// Letter case as Windows file systems see it, where "Readme.txt" and
// "README.TXT" name one file. The update archive is installed there, so its
// names are compared this way on every system.
#pragma once

namespace vistrel::platform {

// The upper-case form of one character by the system's Unicode tables; the
// character itself when it has none.
char32_t upper_case_letter(char32_t code_point);

}  // namespace vistrel::platform
