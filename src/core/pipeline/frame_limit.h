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

struct MetadataInputs {
  std::vector<std::string> paths;
  std::optional<double> source_fps;
  std::optional<long long> total_frames;
  std::optional<long long> frame_interval;
  int extracted = 0;
  std::optional<long long> estimated;
  std::optional<double> duration;
  bool is_animation_output = false;
};

InputMetadata _build_metadata(MetadataInputs inputs, const FrameLimitDecision& decision,
                              const ProcessingSettings& settings);

}  // namespace vistrel
