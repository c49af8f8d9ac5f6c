/*
 * Holds the command line's options in one list and derives parsing, help text and documentation
 * data from it. entries() joins the rows of the processing option table with the tool's own
 * options; option_docs and usage_text describe that list, and parse_command_line looks arguments
 * up in it. Values of table rows collect in an OptionSettings, while most own options write
 * straight to CliOptions. After the last argument the range is resolved, conflicts are checked and
 * the collected values become the final ProcessingSettings. Errors travel as short texts, with an
 * empty optional meaning success.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <functional>
#include <variant>

#include "core/platform/paths.h"
#include "core/settings/processing_capture.h"
#include "core/sites/site_presets.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"
#include "core/text/time_text.h"

namespace vistrel::cli {
namespace {

// Options of the command line itself: inputs, output folder, crop, language
// and how the tool talks. The processing options come from the option table.
struct OwnOption {
  CliFlag flag;
  // Takes the value (absent for flags); answers a short reason when it is not acceptable.
  std::function<std::optional<std::string>(CliOptions&, OptionSettings&, const std::string&)> apply;
};

// Each fraction must lie in 0 to below 1, and top plus bottom, like left plus right, must leave
// something over: "0.1,0.2,0,0" passes, while "0.5,0.5,0,0" fails because the first pair reaches
// 1.
std::optional<CropInfo> parse_crop(const std::string& value) {
  std::vector<double> parts;
  std::size_t start = 0;
  // With <= a trailing comma still produces a last, empty part, so "0,0,0,0," is not taken for
  // four values.
  while (start <= value.size()) {
    const auto comma = value.find(',', start);
    const auto part = parse_real_number(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!part || *part < 0 || *part >= 1) return std::nullopt;
    parts.push_back(*part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 4 || parts[0] + parts[1] >= 1 || parts[2] + parts[3] >= 1) return std::nullopt;
  return CropInfo{parts[0], parts[1], parts[2], parts[3]};
}

using Result = std::optional<std::string>;

// A time, or with --images an image number (or count) from 1.
std::optional<double> range_value(const std::string& text, bool images) {
  if (!images) return parse_time_text(text);
  const auto number = parse_whole_number(text);
  // Zero and numbers above 100,000,000 count as unreadable; what is left converts to double
  // exactly.
  if (!number || *number < 1 || *number > 100'000'000) return std::nullopt;
  return static_cast<double>(*number);
}

std::string shown(double value, bool images) {
  return images ? std::to_string(static_cast<long long>(value)) : format_time_text(value);
}

// The range every input gets, or the usage error.
std::optional<InputRange> resolve_range(const CliOptions::RangeTexts& texts, bool images, std::string& error) {
  const char* expected = images ? "expects an image number from 1" : "expects seconds or h:mm:ss.mmm";
  std::optional<double> start, end, duration;
  // Index i picks from both arrays, so their order must stay the same. The pointers let one loop
  // fill all three values, and an option that was not given leaves its value empty.
  const std::pair<const std::optional<std::string>*, std::optional<double>*> values[] = {
      {&texts.start, &start}, {&texts.end, &end}, {&texts.duration, &duration}};
  const char* names[] = {"--start", "--end", "--duration"};
  for (int i = 0; i < 3; ++i) {
    if (!*values[i].first) continue;
    *values[i].second = range_value(**values[i].first, images);
    if (!*values[i].second) {
      error = std::string(names[i]) + " " + expected;
      return std::nullopt;
    }
  }
  // Each text has been parsed by now, so an unreadable value is reported before this conflict.
  if (end && duration) {
    error = "--end and --duration cannot be used together";
    return std::nullopt;
  }
  // Image numbers from 1, the last one kept; on the range's axis image n stands at n - 1.
  InputRange range;
  // The end on the axis is exclusive. Images 3 to 5 become start 2 and end 5, which covers
  // positions 2, 3 and 4; --start 3 with --duration 2 becomes 2 to 4, images 3 and 4.
  const double first = start.value_or(images ? 1.0 : 0.0);
  range.start = images ? first - 1 : first;
  if (duration) {
    // Only a time can fail here, because range_value already refuses image counts below 1.
    if (*duration <= 0) {
      error = "--duration expects a time above 0";
      return std::nullopt;
    }
    range.end = *range.start + *duration;
  } else if (end) {
    // An end equal to the start still keeps one image, but for times it would leave an empty span,
    // so only images may have both the same.
    if (images ? *end < first : *end <= first) {
      error = images ? "--end (image " + shown(*end, true) + ") must not be before --start (image " +
                           shown(first, true) + ")"
                     : "--end (" + shown(*end, false) + ") must be after " +
                           (texts.start ? "--start (" + shown(first, false) + ")" : std::string("the start"));
      return std::nullopt;
    }
    range.end = *end;
  }
  // Returning nothing with error left empty means that no range was asked for; the caller tells
  // this from a failure by looking at error.
  if (!range.limits()) return std::nullopt;
  return range;
}

// The list is built on the first call and lives as long as the process, which keeps the pointers
// that Entry holds into it valid.
const std::vector<OwnOption>& own_options() {
  static const std::vector<OwnOption> options = {
      {{"--output", "-o", "DIR", "base output folder (default ./output)", {}},
       [](CliOptions& o, OptionSettings&, const std::string& v) -> Result {
         if (v.empty()) return "expects a folder";
         o.settings.output_folder = path_from_text(v);
         return std::nullopt;
       }},
      {{"--crop", "", "T,B,L,R", "crop these fractions of every input (top, bottom, left, right)", {}},
       [](CliOptions& o, OptionSettings&, const std::string& v) -> Result {
         o.crop = parse_crop(v);
         if (!o.crop) return "expects four fractions T,B,L,R from 0 to below 1, each pair summing below 1";
         return std::nullopt;
       }},
      {{"--start", "", "TIME", "take every input from TIME on: seconds or h:mm:ss.mmm (with --images, from this image number)", {}},
       [](CliOptions& o, OptionSettings&, const std::string& v) -> Result { return o.range_texts.start = v, std::nullopt; }},
      {{"--end", "", "TIME", "take every input up to TIME, a frame at TIME left out (with --images, up to this image number)", {}},
       [](CliOptions& o, OptionSettings&, const std::string& v) -> Result { return o.range_texts.end = v, std::nullopt; }},
      {{"--duration", "", "TIME", "take TIME from the start, instead of --end (with --images, this many images)", {}},
       [](CliOptions& o, OptionSettings&, const std::string& v) -> Result { return o.range_texts.duration = v, std::nullopt; }},
      {{"--fps", "", "auto|N", "frame rate of a GIF or WebP (1-50, default auto)", {}},
       [](CliOptions&, OptionSettings& s, const std::string& v) -> Result {
         // The one option sets GIF and WebP alike, whichever format is chosen, and the word is
         // matched without regard to case or surrounding blanks.
         if (iequals(trim(v), "auto")) {
           s.gif_fps_mode = s.webp_fps_mode = "auto";
           return std::nullopt;
         }
         const auto rate = parse_whole_number(v);
         if (!rate || *rate < ANIMATION_FPS_RANGE.minimum || *rate > ANIMATION_FPS_RANGE.maximum)
           return "expects auto or a whole number from 1 to " + std::to_string(ANIMATION_FPS_RANGE.maximum);
         // The mode "custom" is also what parse_command_line looks for when it refuses --fps N
         // together with --keep-length.
         s.gif_fps_mode = s.webp_fps_mode = "custom";
         s.gif_fps_value = s.webp_fps_value = static_cast<int>(*rate);
         return std::nullopt;
       }},
      {{"--allow-unreadable-images", "", "", "an image of a sequence that cannot be read is left out without "
                                             "making the exit status 3", {}},
       [](CliOptions& o, OptionSettings&, const std::string&) -> Result {
         // The comma operator makes the assignment first and then yields nullopt, which stands for
         // an accepted option; the other one-line handlers work the same way.
         return o.allow_unreadable_images = true, std::nullopt;
       }},
      {{"--images", "", "", "all inputs form one image sequence", {}},
       [](CliOptions& o, OptionSettings&, const std::string&) -> Result {
         // This may come after --start or --end on the line, so those options only store their
         // text, and resolve_range reads it once the mode is settled.
         o.settings.input_mode = InputMode::images;
         return std::nullopt;
       }},
      {{"--lang", "", "ja|en", "language of messages (default: as the application detects it)",
        {{"ja", "ja"}, {"en", "en"}}},
       [](CliOptions& o, OptionSettings&, const std::string& v) -> Result {
         o.language = parse_language(v);
         if (!o.language) return "expects ja or en";
         return std::nullopt;
       }},
      {{"--json", "", "", "print one JSON summary on stdout (log lines go to stderr)", {}},
       [](CliOptions& o, OptionSettings&, const std::string&) -> Result { return o.json = true, std::nullopt; }},
      {{"--quiet", "", "", "no log lines", {}},
       [](CliOptions& o, OptionSettings&, const std::string&) -> Result { return o.quiet = true, std::nullopt; }},
      {{"--no-progress", "", "", "no progress bar", {}},
       [](CliOptions& o, OptionSettings&, const std::string&) -> Result { return o.progress = false, std::nullopt; }},
      {{"--check-update", "", "", "ask the update service once for a newer version, whenever the last check was, "
                                  "and print the status (with --json the whole result)", {}},
       [](CliOptions& o, OptionSettings&, const std::string&) -> Result { return o.check_update = true, std::nullopt; }},
      {{"--version", "", "", "print the version", {}},
       [](CliOptions& o, OptionSettings&, const std::string&) -> Result { return o.show_version = true, std::nullopt; }},
      {{"--help", "-h", "", "print this help", {}},
       [](CliOptions& o, OptionSettings&, const std::string&) -> Result { return o.show_help = true, std::nullopt; }},
  };
  return options;
}

// One entry per option of the command line: the table's rows that have a
// flag, then the tool's own.
struct Entry {
  // Points into whichever of the two below is set. Exactly one of them is non-null, and the parser
  // chooses by testing row.
  const CliFlag* flag;
  const OptionRow* row;     // set for processing options
  const OwnOption* own;     // set for the tool's own options
};

// The order here is the order of the help text and of option_docs. The parser takes the first
// match, so a table row would win over an own option of the same name.
std::vector<Entry> entries() {
  std::vector<Entry> list;
  for (const OptionRow& row : option_rows())
    if (!row.cli.long_name.empty()) list.push_back({&row.cli, &row, nullptr});
  for (const OwnOption& own : own_options()) list.push_back({&own.flag, nullptr, &own});
  return list;
}

// The words a value may be: the table's command-line words, else its choices.
std::vector<std::string> value_words(const Entry& entry) {
  std::vector<std::string> words;
  for (const auto& [word, stored] : entry.flag->words) words.emplace_back(word);
  // The rule is consulted only when the flag lists no words itself. A choice gives its allowed
  // values, a yes/no option gives words only if it takes a value, and other rules give none.
  if (words.empty() && entry.row) {
    if (const auto* choice = std::get_if<ChoiceRule>(&entry.row->rule))
      for (std::string_view allowed : choice->allowed) words.emplace_back(allowed);
    // A yes/no option that is on by default takes its value on the command line.
    if (std::holds_alternative<FlagRule>(entry.row->rule) && !entry.flag->value_name.empty()) words = {"yes", "no"};
  }
  return words;
}

// `text` broken into lines of at most `width` characters at blanks.
std::string wrapped(std::string_view text, std::size_t width, std::string_view indent) {
  // Lines are filled greedily. The width does not include the indent, so callers subtract it
  // themselves, and an empty text gives an empty result.
  std::string out;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // The 1 counts the blank before the word: at width 10, a line of 4 and a word of 5 just fit. A
    // word longer than the width is never split and gets a line to itself.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += std::string(indent) + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    start = end + 1;
  }
  if (!line.empty()) out += std::string(indent) + line + "\n";
  return out;
}

}  // namespace

// The words of a value are worked out here, so help, manual page and completion all see the same
// ones.
std::vector<OptionDoc> option_docs() {
  std::vector<OptionDoc> docs;
  for (const Entry& entry : entries()) {
    const CliFlag& flag = *entry.flag;
    docs.push_back({std::string(flag.long_name), std::string(flag.short_name), std::string(flag.value_name),
                    std::string(flag.help), value_words(entry)});
  }
  return docs;
}

std::string usage_text() {
  constexpr std::size_t help_column = 26;
  std::string text = "Usage: vistrel-cli [OPTIONS] INPUT...\n" + std::string(CLI_SUMMARY) + "\n" +
                     wrapped(CLI_DESCRIPTION, 95, "") + "\nOptions:\n";
  for (const OptionDoc& doc : option_docs()) {
    // The four blanks take the place of "-o, ", which keeps the long names in one column.
    std::string left = "  " + (doc.short_name.empty() ? std::string("    ") : doc.short_name + ", ") + doc.long_name;
    if (!doc.value_name.empty()) left += " " + doc.value_name;
    // "  -o, --output DIR" has 18 characters and gets 8 blanks to reach column 26. A left part of
    // 26 or more, such as the one for --allow-unreadable-images, sends its help to the next line,
    // indented to that column.
    left += left.size() < help_column ? std::string(help_column - left.size(), ' ')
                                      : "\n" + std::string(help_column, ' ');
    text += left + doc.help + "\n";
    // The site keys are too many for the help line: they follow on lines of their own.
    if (doc.long_name == "--site") {
      std::string keys;
      for (const std::string& key : doc.values) keys += (keys.empty() ? "" : " ") + key;
      // The indent takes 26 of the 80 columns, leaving 54 for the keys.
      text += wrapped(keys, 80 - help_column, std::string(help_column, ' '));
    }
  }
  text += "\n" + wrapped("Range: " + std::string(CLI_RANGE), 80, "");
  text += "\n" + wrapped("Exit status: " + std::string(CLI_EXIT_STATUS), 80, "");
  return text;
}

// Stops at the first error and returns its text without options. On success the text is empty, and
// the settings are complete unless help, version or the update check was asked for.
ParseOutcome parse_command_line(const std::vector<std::string>& arguments) {
  CliOptions options;
  OptionSettings values;
  options.settings.output_folder = "output";
  options.settings.input_mode = InputMode::media;
  std::vector<std::string> inputs;
  const std::vector<Entry> known = entries();

  bool only_inputs = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string arg = arguments[i];
    // A lone "-" and an empty argument count as inputs, as does everything after "--", so a file
    // whose name begins with a dash can still be given.
    if (only_inputs || arg.empty() || arg[0] != '-' || arg == "-") {
      inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_inputs = true;
      continue;
    }
    std::optional<std::string> inline_value;
    // Only long options are split, and only at the first "=": "--output=a=b" gives the value
    // "a=b", while "-o=a" stays whole and matches no short name.
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Names must match in full; abbreviated long options and bundled short ones are not
    // recognised.
    const auto entry = std::find_if(known.begin(), known.end(), [&](const Entry& e) {
      return e.flag->long_name == arg || (!e.flag->short_name.empty() && e.flag->short_name == arg);
    });
    if (entry == known.end()) {
      // The long form repeats the argument as it was typed, with any "=value" that arg has lost by
      // now.
      if (arg.rfind("--", 0) == 0) return {std::nullopt, "unrecognized option '" + arguments[i] + "'"};
      return {std::nullopt, "invalid option -- '" + arg.substr(1) + "'"};
    }
    const CliFlag& flag = *entry->flag;
    const std::string name(flag.long_name);
    const bool takes_value = !flag.value_name.empty();
    if (!takes_value) {
      if (inline_value) return {std::nullopt, "option '" + arg + "' doesn't allow an argument"};
      // A processing option without a value is stored as if "yes" had been written, so it goes
      // through the same row rule as one with a value.
      if (entry->row) set_option_from_text(*entry->row, values, "yes");
      else entry->own->apply(options, values, {});
      continue;
    }
    if (!inline_value) {
      if (i + 1 >= arguments.size()) return {std::nullopt, "option '" + arg + "' requires an argument"};
      // The following argument is taken even when it begins with a dash, and advancing i keeps the
      // loop from reading it again as an option or input.
      inline_value = arguments[++i];
    }
    const auto error = entry->row ? set_option_from_text(*entry->row, values, *inline_value)
                                  : entry->own->apply(options, values, *inline_value);
    // The reason is a fragment such as "expects a folder"; the long name goes before it even when
    // the short one was typed.
    if (error) return {std::nullopt, name + " " + *error};
  }
  // These requests need no inputs, so they leave before the checks below, with the settings not
  // yet resolved. The loop has finished by then, so a bad option anywhere on the line is still an
  // error.
  if (options.show_help || options.show_version || options.check_update) return {options, {}};
  if (inputs.empty()) return {std::nullopt, "missing input operand"};
  std::string range_error;
  options.range = resolve_range(options.range_texts, options.settings.input_mode == InputMode::images, range_error);
  if (!range_error.empty()) return {std::nullopt, range_error};
  // Tested after the loop, so the order of the two options does not matter; --fps auto is
  // compatible with --keep-length.
  if (values.keep_clip_length && (values.gif_fps_mode == "custom" || values.webp_fps_mode == "custom"))
    return {std::nullopt, "--keep-length and --fps N cannot be used together: the clip's length sets the rate"};

  // This builds a new settings object from the collected values. The output folder and input mode
  // were written to options.settings during the loop, so they must be carried over before that
  // object is replaced below.
  ProcessingSettings resolved = resolve_processing_settings(values, DEFAULT_LANGUAGE);
  resolved.output_folder = std::move(options.settings.output_folder);
  resolved.input_mode = options.settings.input_mode;
  for (const std::string& input : inputs) resolved.video_paths.push_back(path_from_text(input));
  // Read before the move on the next line, after which resolved should no longer be used.
  options.pause = resolved.pause_after_animation;
  options.settings = std::move(resolved);
  return {options, {}};
}

}  // namespace vistrel::cli
