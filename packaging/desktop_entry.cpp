// vistrel-desktop-entry: fills the MimeType line of the .desktop file at build
// time from the input list's own suffix list, so that "Open with Vistrel" is
// offered for exactly the videos and animations the window accepts.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/inputs/file_types.h"

namespace {

// The shared-mime-info type of each media suffix. A suffix added to the input
// list without a type here stops the build, rather than going unannounced.
const std::map<std::string_view, std::string_view> MIME_TYPE_OF_SUFFIX = {
    {".mp4", "video/mp4"},        {".avi", "video/x-msvideo"}, {".mov", "video/quicktime"},
    {".mkv", "video/x-matroska"}, {".wmv", "video/x-ms-wmv"},  {".flv", "video/x-flv"},
    {".webm", "video/webm"},      {".mpeg", "video/mpeg"},     {".mpg", "video/mpeg"},
    {".m4v", "video/x-m4v"},      {".ts", "video/mp2t"},       {".3gp", "video/3gpp"},
    {".ogv", "video/ogg"},        {".gif", "image/gif"},       {".webp", "image/webp"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("Usage: vistrel-desktop-entry TEMPLATE OUTPUT\n", stderr);
    return 2;
  }
  std::string types;
  for (std::string_view suffix : vistrel::_media_extensions()) {
    const auto found = MIME_TYPE_OF_SUFFIX.find(suffix);
    if (found == MIME_TYPE_OF_SUFFIX.end()) {
      std::fprintf(stderr, "vistrel-desktop-entry: no MIME type for %.*s\n", static_cast<int>(suffix.size()),
                   suffix.data());
      return 1;
    }
    const std::string type(found->second);
    if ((";" + types).find(";" + type + ";") == std::string::npos) types += type + ";";  // .mpeg and .mpg share one
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string entry = text.str();
  constexpr std::string_view placeholder = "@VISTREL_MIME_TYPES@";
  const auto at = entry.find(placeholder);
  if (!in || at == std::string::npos) {
    std::fprintf(stderr, "vistrel-desktop-entry: %s has no %s\n", argv[1], placeholder.data());
    return 1;
  }
  entry.replace(at, placeholder.size(), types);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << entry;
  out.close();
  return out ? 0 : 1;
}
