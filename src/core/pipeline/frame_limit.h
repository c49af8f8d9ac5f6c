// The frame limit of one input and the metadata record built when its frames
// have been extracted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/input_metadata.h"
#include "core/records/processing_settings.h"
#include "core/sites/site_settings.h"
#include "core/text/tr.h"

namespace vistrel {

class Reporter;

struct FrameLimitDecision {
  std::optional<int> frame_limit;
  std::vector<LimitSource> limit_sources;
  std::vector<std::string> binding_labels;
  std::optional<SiteSettings> site_settings;
};

// Decides how many frames this input may give, from the site's limit, the
// start cap of fitted animations and the soft limit of every animation.
FrameLimitDecision _determine_frame_limit(bool is_animation_output, const ProcessingSettings& settings,
                                          const Translator& translator, Reporter* run_reporter);

// One "Frame limit: ..." line, except when nothing or only the ordinary soft limit applies.
void _log_limit_summary(Reporter& reporter, const std::vector<LimitSource>& limit_sources,
                        std::optional<int> frame_limit);

// The binding labels joined by " / ", or the generic "Frame limit" label.
std::string binding_label_text(const std::vector<std::string>& binding_labels, const Translator& translator);

InputMetadata _build_metadata(ExtractionFacts inputs, const FrameLimitDecision& decision,
                              const ProcessingSettings& settings);

}  // namespace vistrel
