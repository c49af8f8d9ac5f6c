// settings.ini as anyone may have left it: parsing never fails badly, what we
// write reads back as the same document, and the settings settle after one
// save: what a second start loads, a third start loads again unchanged. (The
// first save may still change what the file says: values are trimmed when
// read, so a folder made absolute from "= /" ends in a blank that the next
// read cuts off.) A text that cannot be read is kept as it was before the
// first save replaces it. The file lives in a private folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/platform/file_bytes.h"
#include "core/settings/app_settings.h"
#include "core/settings/ini_document.h"
#include "fuzz_require.h"
#include "private_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& private_folder() {
  static const vistrel::fuzz::PrivateFolder folder("vistrel-fuzz-ini-");
  return folder.path();
}

bool same_settings(const vistrel::AppSettings& a, const vistrel::AppSettings& b) {
  if (a.output_folder != b.output_folder || a.last_output_dir != b.last_output_dir ||
      a.last_video_dir != b.last_video_dir || a.last_image_dir != b.last_image_dir)
    return false;
  for (const vistrel::OptionRow& row : vistrel::option_rows())
    if (vistrel::option_value_text(row, a) != vistrel::option_value_text(row, b)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto doc = IniDocument::parse(text)) {
    const std::string written = doc->serialize();
    auto again = IniDocument::parse(written);
    FUZZ_REQUIRE(again && again->serialize() == written);
  }

  const fs::path settings = private_folder() / "settings.ini";
  const fs::path default_output = private_folder() / "output";
  std::ofstream(settings, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
  const SaveState state{Language::en, std::nullopt, std::nullopt};
  const AppSettings first = load_app_settings(settings, default_output, Language::en);
  FUZZ_REQUIRE(save_app_settings(settings, first, state));
  // An unreadable text is kept, byte for byte, before the save replaces it;
  // the copy goes at once, or copies would pile up input after input.
  const fs::path kept = private_folder() / "settings.ini.bad";
  if (!IniDocument::parse(text)) {
    const auto copy = read_file_bytes(kept);
    FUZZ_REQUIRE(copy && std::string_view(reinterpret_cast<const char*>(copy->data()), copy->size()) == text);
    fs::remove(kept);
  }
  const AppSettings second = load_app_settings(settings, default_output, Language::en);
  FUZZ_REQUIRE(save_app_settings(settings, second, state));
  FUZZ_REQUIRE(same_settings(load_app_settings(settings, default_output, Language::en), second));
  return 0;
}
