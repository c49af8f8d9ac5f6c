// The command line of vistrel-cli, turned into the settings of one run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/crop_info.h"
#include "core/records/processing_settings.h"
#include "core/text/language.h"

namespace vistrel::cli {

struct CliOptions {
  ProcessingSettings settings;  // inputs as named, output folder and every option of the run, resolved
  std::optional<CropInfo> crop;  // --crop, assigned once the inputs are resolved
  std::optional<Language> language;
  bool json = false;
  bool quiet = false;
  bool progress = true;
  bool pause = false;
  bool show_help = false;
  bool show_version = false;
};

struct ParseOutcome {
  std::optional<CliOptions> options;
  std::string error;  // a usage error, when options is absent
};

ParseOutcome parse_command_line(const std::vector<std::string>& arguments);

// --help: the option table's flags and the tool's own, with their help.
std::string usage_text();

}  // namespace vistrel::cli
