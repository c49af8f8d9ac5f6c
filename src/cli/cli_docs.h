// The manual page and the bash completion of vistrel-cli, both made from the
// same option list as --help (option_docs), so none of them can fall behind.
#pragma once

#include <string>

namespace vistrel::cli {

// vistrel-cli(1) in roff (man macros).
std::string man_page();

// A bash completion script: every option, the listed words after an option
// that takes one of them, folders after --output, files otherwise.
std::string bash_completion();

}  // namespace vistrel::cli
