#include "cli/cli_docs.h"

#include "cli/cli_options.h"
#include "core/platform/app_identity.h"

namespace vistrel::cli {
namespace {

// Text as roff reads it: backslashes and hyphens escaped, and no line that
// would start with a control character.
std::string roff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
    line_start = c == '\n';
  }
  return out;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : std::string(separator)) + word;
  return out;
}

}  // namespace

std::string man_page() {
  std::string page;
  page += ".\\\" Made by vistrel-cli-docs from the option table of vistrel-cli; do not edit.\n";
  page += ".TH VISTREL\\-CLI 1 \"" + std::string(APP_RELEASE_DATE) + "\" \"" + std::string(APP_NAME) + " " +
          std::string(APP_VERSION) + "\" \"User Commands\"\n";
  page += ".SH NAME\nvistrel\\-cli \\- turn videos and animations into stills or size\\-fitted GIF/WebP animations\n";
  page += ".SH SYNOPSIS\n.B vistrel\\-cli\n[\\fIOPTIONS\\fR] \\fIINPUT\\fR...\n";
  page += ".SH DESCRIPTION\n" + roff(CLI_SUMMARY) + "\n" + roff(CLI_DESCRIPTION) + "\n";
  page += ".PP\nIt runs the same processing as the desktop application,\n.BR vistrel (1),\nwithout a window.\n";
  page += ".SH OPTIONS\n";
  for (const OptionDoc& doc : option_docs()) {
    page += ".TP\n";
    std::string head = doc.short_name.empty() ? "" : "\\fB" + roff(doc.short_name) + "\\fR, ";
    head += "\\fB" + roff(doc.long_name) + "\\fR";
    if (!doc.value_name.empty()) head += " \\fI" + roff(doc.value_name) + "\\fR";
    page += head + "\n" + roff(doc.help) + "\n";
    if (doc.long_name == "--site") page += "One of: " + roff(joined(doc.values, ", ")) + ".\n";
  }
  page += ".SH RANGE\n" + roff(CLI_RANGE) + "\n";
  page += ".SH EXIT STATUS\n" + roff(CLI_EXIT_STATUS) + "\n";
  page += ".SH FILES\n.TP\n.I $XDG_CONFIG_HOME/vistrel/settings.ini\n"
          "The settings of the desktop application; vistrel\\-cli reads the interface language from it "
          "(by default \\fI~/.config/vistrel/settings.ini\\fR).\n";
  page += ".SH EXAMPLES\n.nf\n"
          "vistrel\\-cli clip.mp4\n"
          "vistrel\\-cli \\-i 1 \\-\\-unit time \\-f png a.mp4 b.mkv\n"
          "vistrel\\-cli \\-f gif \\-m site \\-\\-site x_twitter clip.mp4\n"
          "vistrel\\-cli \\-\\-images \\-f webp frames/\n"
          "vistrel\\-cli \\-\\-start 4:00 \\-\\-duration 3 \\-f gif \\-m site \\-\\-site x_twitter talk.mp4\n"
          ".fi\n";
  page += ".SH SEE ALSO\n.BR vistrel (1)\n";
  return page;
}

std::string bash_completion() {
  std::vector<std::string> all_flags;
  std::string value_cases;
  for (const OptionDoc& doc : option_docs()) {
    all_flags.push_back(doc.long_name);
    if (!doc.short_name.empty()) all_flags.push_back(doc.short_name);
    if (doc.value_name.empty()) continue;
    const std::string pattern = doc.short_name.empty() ? doc.long_name : doc.short_name + "|" + doc.long_name;
    std::string action;
    if (!doc.values.empty()) action = "COMPREPLY=($(compgen -W \"" + joined(doc.values, " ") + "\" -- \"$cur\"))";
    else if (doc.value_name == "DIR") action = "COMPREPLY=($(compgen -d -- \"$cur\"))";
    else action = "COMPREPLY=()";
    value_cases += "    " + pattern + ")\n      " + action + "\n      return ;;\n";
  }
  return "# bash completion for vistrel-cli, made by vistrel-cli-docs from its option table.\n"
         "_vistrel_cli() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  local prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  case $prev in\n" +
         value_cases +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" + joined(all_flags, " ") + "\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "}\n"
         "complete -o filenames -o bashdefault -F _vistrel_cli vistrel-cli\n";
}

}  // namespace vistrel::cli
