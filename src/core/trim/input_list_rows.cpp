/*
 * Builds the input list's rows from the paths and the stored crops and ranges. An image sequence
 * has one key made from all its paths, so its crop and range are looked up once before the loop
 * and repeated in each row's tooltip. Other inputs are looked up one by one under their own keys.
 * Each tooltip is gathered as separate lines, path first, and joined at the end of the row.
 */
#include "core/trim/input_list_rows.h"

#include "core/crop/manual_crop.h"
#include "core/crop/manual_crop_assignments.h"
#include "core/platform/paths.h"
#include "core/text/time_text.h"
#include "core/trim/range_assignments.h"

namespace vistrel {
namespace {

std::string crop_line(const CropInfo& c, const Translator& translator) {
  return translator.tr("label.input_tooltip_crop", "クロップ: 上{top:.1%}, 下{bottom:.1%}, 左{left:.1%}, 右{right:.1%}",
                       {{"top", c.top}, {"bottom", c.bottom}, {"left", c.left}, {"right", c.right}});
}

std::string time_range_line(const InputRange& range, const Translator& translator) {
  // A range with only an end still shows a start, counted from 0.
  const std::string start = format_time_text(range.start.value_or(0.0));
  if (!range.end) return translator.tr("label.input_tooltip_trim_to_end", "トリム: {start}～最後", {{"start", start}});
  return translator.tr("label.input_tooltip_trim", "トリム: {start}～{end}",
                       {{"start", start}, {"end", format_time_text(*range.end)}});
}

}  // namespace

std::vector<InputListRow> input_list_rows(const std::vector<std::string>& paths, std::optional<InputMode> mode,
                                          const ManualCropMap& crops, const InputRangeMap& ranges,
                                          const Translator& translator) {
  std::vector<InputListRow> rows;
  rows.reserve(paths.size());
  // An unset mode compares unequal to `images`, so its rows are built as separate media inputs.
  const bool images = mode == InputMode::images;
  const std::string sequence_key = images ? _manual_crop_key_for_images(paths) : std::string();
  // What a sequence's rows share: its crop and its range.
  std::optional<CropInfo> sequence_crop;
  std::optional<InputRange> sequence_range;
  if (images) {
    sequence_crop = _get_manual_crop_for_key(crops, sequence_key);
    sequence_range = range_for_key(ranges, sequence_key);
  }
  const auto count = static_cast<long long>(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::string name = path_text(path_from_text(path).filename());
    InputListRow row;
    std::vector<std::string> lines{path};
    if (images) {
      // The mark goes on the first row alone because the crop belongs to the whole sequence; the
      // other rows still tell of it in their tooltips.
      row.text = i == 0 ? _format_manual_crop_label(name, sequence_key, crops, translator) : name;
      if (sequence_crop) lines.push_back(crop_line(*sequence_crop, translator));
      if (sequence_range) {
        // With 5 images and a range from 2 to 4, the images at 2 and 3 are kept, shown as numbers
        // 3 to 4; rows 0, 1 and 4 are then left out.
        const ImageNumbers kept = image_numbers_kept(*sequence_range, count);
        lines.push_back(translator.tr("label.input_tooltip_trim_images", "トリム: 画像 {first}～{last}",
                                      {{"first", kept.first}, {"last", kept.last}}));
        // Places count from 0, so the row index is tested as it is, unlike the numbers in the text
        // above.
        row.left_out = !sequence_range->contains(static_cast<double>(i));
        if (row.left_out)
          lines.push_back(translator.tr("label.input_tooltip_left_out", "この画像はトリム範囲外のため使われません。"));
      }
    } else {
      const std::string key = _manual_crop_key_for_media(path);
      // The crop label is made first and passed on as the base of the range label, so the range
      // mark comes last.
      row.text = format_range_label(_format_manual_crop_label(name, key, crops, translator), key, ranges, translator);
      if (const auto crop = _get_manual_crop_for_key(crops, key)) lines.push_back(crop_line(*crop, translator));
      if (const auto range = range_for_key(ranges, key)) lines.push_back(time_range_line(*range, translator));
    }
    for (const std::string& line : lines) row.tooltip += (row.tooltip.empty() ? "" : "\n") + line;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vistrel
