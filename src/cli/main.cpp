// vistrel-cli: the processing run from a terminal, over the same core as the window.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/platform/app_identity.h"

namespace {

constexpr const char* USAGE =
    "Usage: vistrel-cli [OPTIONS] INPUT...\n"
    "Turns videos and animations into numbered still images or size-fitted animations.\n"
    "\n"
    "Options:\n"
    "  --version   print the version and exit\n"
    "  --help      print this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", vistrel::APP_NAME.data(), vistrel::APP_VERSION.data());
      return 0;
    }
    std::fprintf(stderr, "vistrel-cli: unknown option or input: %s\n%s", argv[i], USAGE);
    return 2;
  }
  std::fputs(USAGE, stderr);
  return 2;
}
