#include "core/trim/range_assignments.h"

#include "core/crop/manual_crop_assignments.h"

namespace vistrel {

std::optional<InputRange> range_for_key(const InputRangeMap& ranges, const std::string& key) {
  const auto it = ranges.find(key);
  if (it == ranges.end() || !it->second.limits()) return std::nullopt;
  return it->second;
}

std::optional<InputRange> range_for_media(const InputRangeMap& ranges, std::string_view path) {
  return range_for_key(ranges, _manual_crop_key_for_media(path));
}

std::optional<InputRange> range_for_images(const InputRangeMap& ranges, const std::vector<std::string>& images) {
  return range_for_key(ranges, _manual_crop_key_for_images(images));
}

}  // namespace vistrel
