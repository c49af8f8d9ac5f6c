// vistrel-cli-docs: writes the manual page or the bash completion of
// vistrel-cli at build time, from the same option list as its --help.
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/cli_docs.h"

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "man" && what != "bash-completion") {
    std::fputs("Usage: vistrel-cli-docs man|bash-completion OUTPUT\n", stderr);
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << (what == "man" ? vistrel::cli::man_page() : vistrel::cli::bash_completion());
  out.close();
  if (!out) {
    std::fprintf(stderr, "vistrel-cli-docs: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
