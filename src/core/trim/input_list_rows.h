// The rows of the window's input list: each file's name with the marks of
// its crop and range, the tooltip that gives its full path and what is set
// for it, and for an image sequence with a range which images it leaves out.
// A sequence is one input: its crop is marked on its first row, as the crop
// status counts it, and its range by the images it keeps, not by a mark on
// an image it may leave out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/crop_info.h"
#include "core/records/input_mode.h"
#include "core/records/input_range.h"
#include "core/text/tr.h"

namespace vistrel {

struct InputListRow {
  std::string text;
  std::string tooltip;
  bool left_out = false;  // an image outside its sequence's range
};

// One row per listed path, in the list's order (a sequence's images are kept
// in natural order, so row i is image i + 1).
std::vector<InputListRow> input_list_rows(const std::vector<std::string>& paths, std::optional<InputMode> mode,
                                          const ManualCropMap& crops, const InputRangeMap& ranges,
                                          const Translator& translator);

}  // namespace vistrel
