// Which still of an input the crop dialog shows: the first, middle or last
// frame or a frame number of a video or animation, or an image number of an
// image sequence; how the number box is limited for an item; and the
// signature that tells whether the shown preview is still the one asked for.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/input_mode.h"
#include "core/text/tr.h"

namespace vistrel {

enum class CropPreviewSource { first, middle, last, frame, image };

struct CropPreviewSourceChoice {
  CropPreviewSource source;
  std::string_view label_key;
  std::string_view label;  // Japanese
};
// What the source box offers for a video or animation, in order.
inline constexpr std::array<CropPreviewSourceChoice, 4> VIDEO_PREVIEW_SOURCES = {{
    {CropPreviewSource::first, "option.crop_source_first", "先頭"},
    {CropPreviewSource::middle, "option.crop_source_middle", "中央"},
    {CropPreviewSource::last, "option.crop_source_last", "最終"},
    {CropPreviewSource::frame, "option.crop_source_frame", "フレーム番号指定"},
}};
// The only source of an image sequence.
inline constexpr CropPreviewSourceChoice IMAGE_PREVIEW_SOURCE = {CropPreviewSource::image,
                                                                 "option.crop_source_image_number", "画像番号指定"};
std::string crop_preview_source_label(const CropPreviewSourceChoice& choice, const Translator& translator);

// The 0-based index a source picks among `count` frames or images (a count
// under 1 counts as 1): frame numbers are 0-based, image numbers 1-based.
int pick_preview_index(CropPreviewSource source, int count, long long number);

// The number box and source box as an item needs them.
struct CropSourceControls {
  CropPreviewSource source = CropPreviewSource::middle;  // image for a sequence
  long long minimum = 0;
  long long maximum = 0;
  long long number = 0;       // the box's value, corrected into the range
  bool number_enabled = false;
  bool image_number = false;  // the caption and the one source of a sequence
};
// `chosen` is the source box's choice (none when it shows something else:
// then the middle frame); `number` the box's value.
CropSourceControls crop_source_controls(InputMode kind, int count, std::optional<CropPreviewSource> chosen,
                                        long long number);

// (item key, source, corrected number) of a preview.
struct CropPreviewSignature {
  std::string item_key;
  CropPreviewSource source = CropPreviewSource::middle;
  long long number = 0;
  bool operator==(const CropPreviewSignature&) const = default;
};

}  // namespace vistrel
