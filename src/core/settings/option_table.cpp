/*
 * Builds the table of options and converts single options between text and their typed fields. A
 * text coming in may first be translated from a fixed word list, is then checked and normalised by
 * the row's rule, may have to meet a further range, and is stored last. Going out, the row's
 * member pointer selects the field and its type decides the text form. Loading and saving
 * settings.ini walk the same table, so a row describes its option for both uses.
 */
#include "core/settings/option_table.h"

#include <algorithm>

#include "core/sites/site_presets.h"
#include "core/text/numbers.h"
#include "core/text/strings.h"

namespace vistrel {
namespace {

// Merges lambdas into one visitor for std::visit, which then chooses by the type the variant
// holds; the guide below lets the lambda types be deduced.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

std::string whole_range_text(long long minimum, long long maximum) {
  return "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
}

// Writes a list for messages: two choices give "a or b", three give "a, b or c", and an empty list
// gives empty text.
std::string joined_choices(const std::vector<std::string_view>& allowed) {
  std::string text;
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    if (i > 0) text += i + 1 == allowed.size() ? " or " : ", ";
    text += allowed[i];
  }
  return text;
}

// The value a rule accepts from `text`, as the file stores it; or the reason it does not.
struct Accepted {
  // Present when the value was accepted. When absent, `reason` holds the words for the user.
  std::optional<std::string> text;
  std::string reason;
};

// Checks one text against a rule without storing anything. Unlike the settings readers, which fall
// back to a default, it reports why a value does not fit.
Accepted accept(const OptionRule& rule, std::string_view raw) {
  return std::visit(
      Overloaded{
          [&](const ChoiceRule& r) -> Accepted {
            const std::string value = ascii_lower(trim(raw));
            if (std::find(r.allowed.begin(), r.allowed.end(), value) != r.allowed.end()) return {value, {}};
            return {std::nullopt, "expects " + joined_choices(r.allowed)};
          },
          [&](const FlagRule&) -> Accepted {
            const std::string value = ascii_lower(trim(raw));
            // The accepted spellings collapse to "True" or "False", the same texts
            // bool_setting_text gives; set_option_from_text later compares with "True".
            if (value == "1" || value == "yes" || value == "true" || value == "on") return {"True", {}};
            if (value == "0" || value == "no" || value == "false" || value == "off") return {"False", {}};
            return {std::nullopt, "expects yes or no"};
          },
          [&](const WholeRule& r) -> Accepted {
            const auto number = parse_whole_number(raw);
            if (number && *number >= r.minimum && *number <= r.maximum) return {std::to_string(*number), {}};
            return {std::nullopt, "expects " + whole_range_text(r.minimum, r.maximum)};
          },
          [&](const NumberTextRule& r) -> Accepted {
            // Whole numbers and reals share one range check on a double, but differ in what is
            // kept: a whole number is rewritten plainly, so "+007" becomes "7", while a real keeps
            // its trimmed spelling.
            const bool whole = r.kind == NumberKind::integer;
            std::optional<double> number;
            if (!whole) number = parse_real_number(raw);
            else if (const auto n = parse_whole_number(raw)) number = static_cast<double>(*n);
            // Bounds are inclusive and an absent bound is open. Text that does not parse leaves
            // `number` empty and fails here too.
            const bool fits = number && (!r.minimum || *number >= *r.minimum) && (!r.maximum || *number <= *r.maximum);
            if (fits) return {whole ? std::to_string(static_cast<long long>(*number)) : std::string(trim(raw)), {}};
            // The exact range can be named just when both bounds exist; otherwise a general
            // message is used.
            if (whole && r.minimum && r.maximum)
              return {std::nullopt, "expects " + whole_range_text(static_cast<long long>(*r.minimum),
                                                                  static_cast<long long>(*r.maximum))};
            return {std::nullopt, whole ? "expects a positive whole number" : "expects a positive number"};
          },
          [&](const AutoChoiceRule& r) -> Accepted {
            // Matches "auto" in any case and stores it in lower case. The localised labels are not
            // accepted here, as they are a matter for the settings readers.
            if (iequals(trim(raw), "auto")) return {"auto", {}};
            const auto number = parse_whole_number(raw);
            if (number && *number >= r.range.minimum && *number <= r.range.maximum) return {std::to_string(*number), {}};
            return {std::nullopt, "expects auto or " + whole_range_text(r.range.minimum, r.range.maximum)};
          },
      },
      rule);
}

}  // namespace

// The keys are views into the preset records, not copies, so they rely on those records staying in
// place.
std::vector<std::string_view> site_preset_keys() {
  std::vector<std::string_view> keys;
  for (const auto& preset : site_presets()) keys.push_back(preset.key);
  return keys;
}

const std::vector<OptionRow>& option_rows() {
// Turns one entry of the option list into a row: the field gives both the name text and the member
// pointer. The type and default are unused in this expansion.
#define VISTREL_OPTION_ROW(field, type, default_value, section, key, rule, cli) \
  OptionRow{#field, &OptionSettings::field, section, key, OptionRule rule, CliFlag cli},
  // Built on the first call and kept for the rest of the run, so references to rows stay valid.
  static const std::vector<OptionRow> rows = {VISTREL_OPTIONS(VISTREL_OPTION_ROW)};
#undef VISTREL_OPTION_ROW
  return rows;
}

// Flags become "True" or "False" and ints plain digits, the forms the settings file holds.
std::string option_value_text(const OptionRow& row, const OptionSettings& values) {
  return std::visit(Overloaded{
                        [&](std::string OptionSettings::*m) { return values.*m; },
                        [&](int OptionSettings::*m) { return std::to_string(values.*m); },
                        [&](bool OptionSettings::*m) { return std::string(bool_setting_text(values.*m)); },
                    },
                    row.member);
}

// Returns nothing on success and the reason on failure. The field is assigned after the last
// check, so a rejected text leaves `values` unchanged.
std::optional<std::string> set_option_from_text(const OptionRow& row, OptionSettings& values, std::string_view text) {
  std::string raw(text);
  // A row with a word list accepts just those words, compared exactly and with case. The word's
  // paired text replaces it and still goes through the checks below.
  if (!row.cli.words.empty()) {
    const auto word = std::find_if(row.cli.words.begin(), row.cli.words.end(),
                                   [&](const auto& entry) { return entry.first == text; });
    if (word == row.cli.words.end()) {
      std::vector<std::string_view> names;
      for (const auto& entry : row.cli.words) names.push_back(entry.first);
      return "expects " + joined_choices(names);
    }
    raw = std::string(word->second);
  }
  std::string accepted = raw;
  // An as-typed option skips its rule, so the text is kept untrimmed and unchecked unless a run
  // range follows.
  if (!row.cli.as_typed) {
    Accepted result = accept(row.rule, raw);
    if (!result.text) return result.reason;
    accepted = *result.text;
  }
  // Applied on top of the rule, to the normalised text. Anything that is not a whole number,
  // "auto" included, fails this check.
  if (const auto& range = row.cli.run_range) {
    const auto number = parse_whole_number(accepted);
    if (!number || *number < range->minimum || *number > range->maximum)
      return "expects " + whole_range_text(range->minimum, range->maximum);
  }
  // An int field dereferences the parsed number without a test, so its row needs a rule or a run
  // range that has already ensured whole-number text within the range of int.
  std::visit(Overloaded{
                 [&](std::string OptionSettings::*m) { values.*m = accepted; },
                 [&](int OptionSettings::*m) { values.*m = static_cast<int>(*parse_whole_number(accepted)); },
                 [&](bool OptionSettings::*m) { values.*m = accepted == "True"; },
             },
             row.member);
  return std::nullopt;
}

}  // namespace vistrel
