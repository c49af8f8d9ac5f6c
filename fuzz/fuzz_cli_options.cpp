// vistrel-cli's command line as anyone may type it: the input is split into
// arguments at NUL bytes. Parsing gives the run's options or a usage error;
// a crash, an exception escaping or a sanitizer report is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  if (size > 0) {
    arguments.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] == '\0') arguments.emplace_back();
      else arguments.back().push_back(static_cast<char>(data[i]));
    }
  }

  const vistrel::cli::ParseOutcome outcome = vistrel::cli::parse_command_line(arguments);
  if (!outcome.options) {
    FUZZ_REQUIRE(!outcome.error.empty());
    return 0;
  }
  const vistrel::cli::CliOptions& options = *outcome.options;
  FUZZ_REQUIRE(outcome.error.empty());
  // A run needs something to work on; only the actions that end at once do without.
  if (!options.show_help && !options.show_version && !options.check_update)
    FUZZ_REQUIRE(!options.settings.video_paths.empty() && !options.settings.output_folder.empty());
  if (options.crop) {
    const vistrel::CropInfo& crop = *options.crop;
    for (double part : {crop.top, crop.bottom, crop.left, crop.right}) FUZZ_REQUIRE(part >= 0 && part < 1);
    FUZZ_REQUIRE(crop.top + crop.bottom < 1 && crop.left + crop.right < 1);
  }
  return 0;
}
