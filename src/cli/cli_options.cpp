#include "cli/cli_options.h"

#include <algorithm>
#include <functional>
#include <map>

#include "core/sites/site_presets.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"

namespace vistrel::cli {

const char* const USAGE =
    "Usage: vistrel-cli [OPTIONS] INPUT...\n"
    "Turns videos and animations into numbered still images or size-fitted GIF/WebP animations.\n"
    "Each input gets a fresh folder of its own in the output folder. A folder as INPUT stands for\n"
    "the videos and animations directly inside it, or for its images with --images.\n"
    "\n"
    "  -o, --output DIR        base output folder (default ./output)\n"
    "  -f, --format FMT        jpg | png | gif | webp (default jpg)\n"
    "  -m, --method M          normal | site | final (default normal)\n"
    "      --unit U            frame | time (default frame)\n"
    "  -i, --interval TEXT     take every N frames or every N seconds (default 1)\n"
    "      --site KEY          posting-site preset for --method site (default pixiv_ugoira):\n"
    "                          pixiv_ugoira x_twitter note mastodon threads zenn qiita tumblr manual\n"
    "      --max-frames N --max-size MB --max-width N --max-height N\n"
    "                          limits of the manual preset\n"
    "      --dedup             remove duplicate frames; --threshold N sets the similarity (0-64, default 5)\n"
    "      --letterbox         remove letterbox bars automatically\n"
    "      --crop T,B,L,R      crop these fractions of every input (top, bottom, left, right)\n"
    "      --use-input-name    name output files after the input\n"
    "      --jpg-quality N     50-100 (default 95)      --png-compression N   0-9 (default 3)\n"
    "      --gif-colors auto|N 2-256                    --webp-quality auto|N 50-100\n"
    "      --fps auto|N        frame rate of the animation (1-50)\n"
    "      --alpha-threshold N alpha at or below which a GIF pixel is transparent (0-254)\n"
    "      --images            all inputs form one image sequence\n"
    "      --pause             wait for Enter after writing intermediate frames of an animation\n"
    "      --lang ja|en        language of messages (default: as the application detects it)\n"
    "      --json              print one JSON summary on stdout (log lines go to stderr)\n"
    "      --quiet             no log lines\n"
    "      --no-progress       no progress bar\n"
    "      --version           print the version\n"
    "  -h, --help              print this help\n"
    "\n"
    "Exit status: 0 every input succeeded, 1 an input failed, 2 usage error, 130 stopped (Ctrl+C).\n";

namespace {

bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

std::optional<std::string> check_int(const std::string& value, long long minimum, long long maximum) {
  const auto number = parse_whole_number(value);
  if (!number || *number < minimum || *number > maximum)
    return "expects a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
  return std::nullopt;
}

std::optional<std::string> check_auto_or_int(const std::string& value, long long minimum, long long maximum) {
  if (iequals(trim(value), "auto") || !check_int(value, minimum, maximum)) return std::nullopt;
  return "expects auto or a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
}

std::optional<std::string> check_positive(const std::string& value) {
  const auto number = parse_real_number(value);
  if (!number || *number <= 0) return std::string("expects a positive number");
  return std::nullopt;
}

std::optional<CropInfo> parse_crop(const std::string& value) {
  std::vector<double> parts;
  std::size_t start = 0;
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

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& arguments) {
  CliOptions options;
  ProcessingSettings& s = options.settings;
  s.output_folder = "output";
  s.input_mode = InputMode::media;
  s.gif_color_choice = "auto";
  s.webp_quality_choice = "auto";
  std::optional<CropInfo>& crop = options.crop;
  std::vector<std::string> inputs;

  // Options that take a value: how each one stores it, after checking it.
  using Setter = std::function<std::optional<std::string>(const std::string&)>;
  const std::map<std::string, Setter> valued = {
      {"--output", [&](const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "expects a folder";
         s.output_folder = v;
         return std::nullopt;
       }},
      {"--format", [&](const std::string& v) -> std::optional<std::string> {
         const std::string f = ascii_lower(v);
         if (!one_of(f, {"jpg", "png", "gif", "webp"})) return "expects jpg, png, gif or webp";
         s.output_format = f;
         return std::nullopt;
       }},
      {"--method", [&](const std::string& v) -> std::optional<std::string> {
         if (v == "normal") s.fps_mode = FPS_MODE_NORMAL;
         else if (v == "site") s.fps_mode = FPS_MODE_SITE_OPTIMIZE;
         else if (v == "final") s.fps_mode = FPS_MODE_FINAL_FRAME;
         else return "expects normal, site or final";
         return std::nullopt;
       }},
      {"--unit", [&](const std::string& v) -> std::optional<std::string> {
         if (!one_of(v, {"frame", "time"})) return "expects frame or time";
         s.interval_unit = v;
         return std::nullopt;
       }},
      {"--interval", [&](const std::string& v) -> std::optional<std::string> {
         s.frame_interval_value = v;  // as typed: the run warns about a bad interval itself
         return std::nullopt;
       }},
      {"--site", [&](const std::string& v) -> std::optional<std::string> {
         if (!find_site_preset(v)) return "expects one of the preset keys listed in --help";
         s.site_preset_key = v;
         return std::nullopt;
       }},
      {"--max-frames", [&](const std::string& v) { auto e = check_int(v, 1, 1'000'000); if (!e) s.manual_frame_limit = v; return e; }},
      {"--max-size", [&](const std::string& v) { auto e = check_positive(v); if (!e) s.manual_size_limit = v; return e; }},
      {"--max-width", [&](const std::string& v) { auto e = check_int(v, 1, 1'000'000); if (!e) s.manual_max_width = v; return e; }},
      {"--max-height", [&](const std::string& v) { auto e = check_int(v, 1, 1'000'000); if (!e) s.manual_max_height = v; return e; }},
      {"--threshold", [&](const std::string& v) {
         auto e = check_int(v, 0, 64);
         if (!e) s.similarity_threshold = static_cast<int>(*parse_whole_number(v));
         return e;
       }},
      {"--crop", [&](const std::string& v) -> std::optional<std::string> {
         crop = parse_crop(v);
         if (!crop) return "expects four fractions T,B,L,R from 0 to below 1, each pair summing below 1";
         return std::nullopt;
       }},
      {"--jpg-quality", [&](const std::string& v) { auto e = check_int(v, 1, 100); if (!e) s.jpg_quality_value = v; return e; }},
      {"--png-compression", [&](const std::string& v) { auto e = check_int(v, 0, 9); if (!e) s.png_compression_value = v; return e; }},
      {"--gif-colors", [&](const std::string& v) { auto e = check_auto_or_int(v, 2, 256); if (!e) s.gif_color_choice = v; return e; }},
      {"--webp-quality", [&](const std::string& v) { auto e = check_auto_or_int(v, 50, 100); if (!e) s.webp_quality_choice = v; return e; }},
      {"--fps", [&](const std::string& v) -> std::optional<std::string> {
         if (iequals(trim(v), "auto")) {
           s.gif_fps_mode = s.webp_fps_mode = "auto";
           return std::nullopt;
         }
         if (check_int(v, 1, 50)) return "expects auto or a whole number from 1 to 50";
         s.gif_fps_mode = s.webp_fps_mode = "custom";
         s.gif_fps_value = s.webp_fps_value = static_cast<int>(*parse_whole_number(v));
         return std::nullopt;
       }},
      {"--alpha-threshold", [&](const std::string& v) {
         auto e = check_int(v, 0, 254);
         if (!e) s.gif_alpha_threshold = static_cast<int>(*parse_whole_number(v));
         return e;
       }},
      {"--lang", [&](const std::string& v) -> std::optional<std::string> {
         options.language = parse_language(v);
         if (!options.language) return "expects ja or en";
         return std::nullopt;
       }},
  };
  const std::map<std::string, std::string> short_names = {
      {"-o", "--output"}, {"-f", "--format"}, {"-m", "--method"}, {"-i", "--interval"}, {"-h", "--help"}};
  const std::map<std::string, std::function<void()>> flags = {
      {"--dedup", [&] { s.remove_duplicates_var = true; }},
      {"--letterbox", [&] { s.auto_crop_letterbox = true; }},
      {"--use-input-name", [&] { s.use_video_name = true; }},
      {"--images", [&] { s.input_mode = InputMode::images; }},
      {"--pause", [&] { options.pause = s.pause_after_animation = true; }},
      {"--json", [&] { options.json = true; }},
      {"--quiet", [&] { options.quiet = true; }},
      {"--no-progress", [&] { options.progress = false; }},
      {"--version", [&] { options.show_version = true; }},
      {"--help", [&] { options.show_help = true; }},
  };

  bool only_inputs = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string arg = arguments[i];
    if (only_inputs || arg.empty() || arg[0] != '-' || arg == "-") {
      inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_inputs = true;
      continue;
    }
    std::optional<std::string> inline_value;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    if (auto it = short_names.find(arg); it != short_names.end()) arg = it->second;
    if (auto flag = flags.find(arg); flag != flags.end() && !inline_value) {
      flag->second();
      continue;
    }
    auto setter = valued.find(arg);
    if (setter == valued.end()) return {std::nullopt, "unknown option " + arguments[i]};
    if (!inline_value) {
      if (i + 1 >= arguments.size()) return {std::nullopt, arg + " needs a value"};
      inline_value = arguments[++i];
    }
    if (auto error = setter->second(*inline_value)) return {std::nullopt, arg + " " + *error};
  }
  if (options.show_help || options.show_version) return {options, {}};
  if (inputs.empty()) return {std::nullopt, "no input given"};
  s.video_paths = inputs;
  return {options, {}};
}

}  // namespace vistrel::cli
