/*
 * Gathers the frame limits that apply to one input, lets the smallest one bind, and carries the
 * outcome into the log and the metadata record. _determine_frame_limit fills a FrameLimitDecision,
 * whose sources, limit and binding labels belong together. The other functions take those results
 * as they are and decide nothing anew, so a change to how a limit is chosen belongs in that one
 * function.
 */
#include "core/pipeline/frame_limit.h"

#include <algorithm>

#include "core/dispatch/reporter.h"
#include "core/sites/site_presets.h"
#include "core/text/strings.h"

namespace vistrel {

FrameLimitDecision _determine_frame_limit(bool is_animation_output, const ProcessingSettings& settings,
                                          const Translator& translator, Reporter* run_reporter) {
  // Outside site optimize mode site_settings stays empty, which also rules out the site limit and
  // the start cap below. A null run_reporter only drops the notice about ignored manual limits;
  // the decision comes out the same.
  FrameLimitDecision decision;
  if (is_site_optimize_mode(settings.fps_mode)) {
    decision.site_settings = _get_active_site_settings(settings.site_selection(), translator);
    if (run_reporter && decision.site_settings && decision.site_settings->site_preset_key == MANUAL_SITE_PRESET_KEY)
      report_ignored_manual_limits(settings.manual_limits, *run_reporter);
  }

  if (decision.site_settings) {
    const auto site_limit = decision.site_settings->frame_limit_for(is_animation_output);
    // A site limit of zero or less counts as no limit. An animation then gets the start cap in its
    // place, while a still output gets no source here at all.
    if (site_limit && *site_limit > 0) {
      decision.limit_sources.push_back(
          {translator.tr("limit.label_site", "サイト制限"), *site_limit, LimitSource::Kind::site});
    } else if (is_animation_output) {
      decision.limit_sources.push_back({translator.tr("limit.label_site_start_cap", "サイト最適化開始上限"),
                                        SITE_OPTIMIZE_DEFAULT_ANIMATION_FRAME_LIMIT, LimitSource::Kind::site_start_cap});
    }
  }
  if (is_animation_output)
    decision.limit_sources.push_back(
        {translator.tr("limit.label_soft", "ソフト上限"), SOFT_FRAME_LIMIT, LimitSource::Kind::soft});

  // The emptiness check has to come first, since min_element on an empty list returns end(), which
  // must not be dereferenced. With sources of 120 and 300 the limit becomes 120; with no source
  // frame_limit stays unset.
  if (!decision.limit_sources.empty()) {
    const int smallest = std::min_element(decision.limit_sources.begin(), decision.limit_sources.end(),
                                          [](const auto& a, const auto& b) { return a.value < b.value; })
                             ->value;
    if (smallest > 0) decision.frame_limit = smallest;
  }
  if (decision.frame_limit) {
    // Ties are kept: when two sources both hold the smallest value, both labels are binding and
    // binding_label_text joins them.
    for (const auto& source : decision.limit_sources)
      if (source.value == *decision.frame_limit) decision.binding_labels.push_back(source.label);
  }
  return decision;
}

void _log_limit_summary(Reporter& reporter, const std::vector<LimitSource>& limit_sources,
                        std::optional<int> frame_limit) {
  if (limit_sources.empty() || !frame_limit) return;
  // The soft limit alone is the ordinary case of every animation; not worth a line.
  if (limit_sources.size() == 1 && limit_sources[0].kind == LimitSource::Kind::soft &&
      limit_sources[0].value == SOFT_FRAME_LIMIT)
    return;
  std::string summary;
  // Sources that did not bind are listed too, so the line shows what the applied limit was chosen
  // from, in the form "A: 120 / B: 300".
  for (const auto& source : limit_sources) {
    if (!summary.empty()) summary += " / ";
    summary += source.label + ": " + std::to_string(source.value);
  }
  reporter.log_message("log.limit_summary", "フレーム上限設定: {summary} → 適用 {limit}枚",
                       {{"summary", summary}, {"limit", *frame_limit}});
}

std::string binding_label_text(const std::vector<std::string>& binding_labels, const Translator& translator) {
  if (binding_labels.empty()) return translator.tr("summary.limit_default_label", "フレーム上限");
  std::string text;
  for (const auto& label : binding_labels) {
    if (!text.empty()) text += " / ";
    text += label;
  }
  return text;
}

InputMetadata _build_metadata(ExtractionFacts inputs, const FrameLimitDecision& decision,
                              const ProcessingSettings& settings) {
  InputMetadata record;
  // Assigns only the ExtractionFacts base of the record; the fields that InputMetadata adds are
  // filled one by one below.
  static_cast<ExtractionFacts&>(record) = std::move(inputs);
  record.frame_limit = decision.frame_limit;
  record.limit_sources = decision.limit_sources;
  record.binding_limit_labels = decision.binding_labels;
  record.output_format = settings.output_format;

  if (const auto& site = decision.site_settings) {
    record.site_optimize_mode = true;
    record.site_preset_key = site->site_preset_key;
    record.site_preset_label = site->site_preset_label;
    record.pixiv_mode = site->site_preset_key == DEFAULT_SITE_PRESET_KEY;
    // This is the site's own value, without the test for a positive number made in
    // _determine_frame_limit, so it can hold a limit that never became a source.
    record.explicit_frame_limit = site->frame_limit_for(inputs.is_animation_output);
    static_cast<SiteLimits&>(record) = *site;
    record.size_limit_mb = site->size_limit_mb_for(inputs.is_animation_output);
  }
  return record;
}

}  // namespace vistrel
