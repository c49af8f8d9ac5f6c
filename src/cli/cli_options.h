// The command line of vistrel-cli, turned into the settings of one run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/crop_info.h"
#include "core/records/input_range.h"
#include "core/records/processing_settings.h"
#include "core/text/language.h"

namespace vistrel::cli {

struct CliOptions {
  ProcessingSettings settings;  // inputs as named, output folder and every option of the run, resolved
  std::optional<CropInfo> crop;  // --crop, assigned once the inputs are resolved
  std::optional<InputRange> range;  // --start, --end, --duration, likewise
  // Those three as typed: what they mean depends on --images, which may follow them.
  struct RangeTexts {
    std::optional<std::string> start;
    std::optional<std::string> end;
    std::optional<std::string> duration;
  } range_texts;
  std::optional<Language> language;
  bool json = false;
  bool quiet = false;
  bool progress = true;
  bool pause = false;
  // An image sequence that lost images (they could not be read) still ends the run with 0.
  bool allow_unreadable_images = false;
  bool show_help = false;
  bool show_version = false;
  bool check_update = false;  // an action: ask the update service once, then end
};

struct ParseOutcome {
  std::optional<CliOptions> options;
  std::string error;  // a usage error, when options is absent
};

// Errors follow the GNU wording ("unrecognized option '--x'"); main() puts
// the program name before them and the hint to --help after them.
ParseOutcome parse_command_line(const std::vector<std::string>& arguments);

// One option of the command line as --help, the manual page and the shell
// completion describe it: the option table's rows that have a flag, then the
// tool's own options. These three are all made from this one list.
struct OptionDoc {
  std::string long_name;
  std::string short_name;  // "-f", or empty
  std::string value_name;  // empty for a flag
  std::string help;
  std::vector<std::string> values;  // the words the value may be, when it is one of a list
};
std::vector<OptionDoc> option_docs();

// What the tool does, in the sentences --help and the manual page open with.
inline constexpr const char* CLI_SUMMARY =
    "Turns videos and animations into numbered still images or size-fitted GIF/WebP animations.";
inline constexpr const char* CLI_DESCRIPTION =
    "Each input gets a fresh folder of its own in the output folder. A folder as INPUT stands for "
    "the videos and animations directly inside it, or for its images with --images.";
inline constexpr const char* CLI_RANGE =
    "TIME is seconds (12.5) or h:mm:ss.mmm (0:04:00.000; m:ss also), on each video's own clock: from its first "
    "frame, as ffmpeg -ss after -i counts, whatever the container's timestamps start at. Every input keeps the "
    "frames whose presentation time is at or after --start and before --end; a start far into a video is "
    "reached by seeking to the keyframe before it, not by decoding from the beginning. With --images the values "
    "are image numbers from 1 in natural order, the --end image included. A range that holds no frame of any "
    "input is a usage error; an input it misses among others fails alone, with the reason in the log.";
inline constexpr const char* CLI_EXIT_STATUS =
    "0 every input succeeded, 1 an input failed or the output could not be written, 2 usage error (also a "
    "range that holds no frame of any input, whether it lies past the end or between two frames), "
    "3 every input gave its output but an image sequence left out images that could not be read (its --json "
    "status is \"warning\", with the count in images_skipped; --allow-unreadable-images makes this 0), "
    "130 stopped by Ctrl+C, 143 stopped by SIGTERM. An input without a video stream fails (1) before any range "
    "is checked. With --check-update: 0 when the check ran or was not due, 1 when it failed.";
// The status of a run that lost images of a sequence (see above).
inline constexpr int EXIT_IMAGES_SKIPPED = 3;

// --help: the synopsis, then every option with its help.
std::string usage_text();

}  // namespace vistrel::cli
