// One range applied to every input of the trim dialog: the inputs it reaches
// take it as it stands, and those it holds no frame of (shorter inputs) keep
// what they had, so that no input is given a range the user did not choose.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/crop/manual_crop_assignments.h"
#include "core/records/input_range.h"
#include "core/text/tr.h"
#include "core/trim/input_extent.h"

namespace vistrel {

// An input the range holds no frame of.
struct RangeMiss {
  std::string label;
  double length = 0;  // seconds, or the number of images
  bool images = false;
};

struct RangeForAll {
  std::vector<std::string> keys;  // the inputs that take the range
  std::vector<RangeMiss> missed;  // left as they were
};

// How an input's extent is learnt; probe_media_range by default.
using MediaRangeProbe = std::function<std::optional<MediaExtent>(const std::filesystem::path&, const InputRange&)>;

// The whole input (no range) reaches every input. An input whose extent
// cannot be learnt from its header takes the range: the run decides by its
// frames, and says so when none lies inside.
RangeForAll range_for_all(const std::vector<ManualCropItem>& items, const std::optional<InputRange>& range,
                          const MediaRangeProbe& probe = probe_media_range);

// What the dialog says when some inputs were left out: how many took the
// range, and each one left out with its length. Empty when none was.
std::string range_for_all_notice(const RangeForAll& outcome, std::size_t total, const Translator& translator);

}  // namespace vistrel
