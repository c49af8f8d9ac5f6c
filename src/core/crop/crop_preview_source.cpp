/*
 * Turns the choice of a still into a valid index and sets the limits of the number box. Both
 * functions treat a count under 1 as 1 and clamp the number, so out-of-range input ends at the
 * nearest end. They keep no state.
 */
#include "core/crop/crop_preview_source.h"

#include <algorithm>

namespace vistrel {

std::string crop_preview_source_label(const CropPreviewSourceChoice& choice, const Translator& translator) {
  return translator.tr(choice.label_key, choice.label);
}

int pick_preview_index(CropPreviewSource source, int count, long long number) {
  const int n = std::max(count, 1);
  long long index = n / 2;
  switch (source) {
    case CropPreviewSource::first: index = 0; break;
    case CropPreviewSource::middle: index = n / 2; break;
    case CropPreviewSource::last: index = n - 1; break;
    case CropPreviewSource::frame: index = number; break;
    // Image 3 is index 2. Both 0 and 1 give index 0, and the clamp below lifts a negative result
    // to 0.
    case CropPreviewSource::image: index = (number == 0 ? 1 : number) - 1; break;
  }
  return static_cast<int>(std::clamp<long long>(index, 0, n - 1));
}

CropSourceControls crop_source_controls(InputMode kind, int count, std::optional<CropPreviewSource> chosen,
                                        long long number) {
  CropSourceControls c;
  if (kind == InputMode::images) {
    c.source = CropPreviewSource::image;
    c.image_number = true;
    c.minimum = 1;
    c.maximum = std::max(count, 1);
    c.number_enabled = true;
  } else {
    // A leftover image choice is not valid for a video or animation, so it falls back to the
    // middle frame just as no choice does.
    c.source = chosen && *chosen != CropPreviewSource::image ? *chosen : CropPreviewSource::middle;
    c.minimum = 0;
    c.maximum = std::max(count - 1, 0);
    c.number_enabled = c.source == CropPreviewSource::frame;
  }
  // The minimum never exceeds the maximum in either branch, as std::clamp requires.
  c.number = std::clamp(number, c.minimum, c.maximum);
  return c;
}

}  // namespace vistrel
