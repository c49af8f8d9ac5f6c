/*
 * Describes a GIF or WebP input to the shared extraction loop: it builds the frame source with the
 * file's range, states the crop wishes and lets extract_frames do the reading and writing.
 */
#include "core/pipeline/gif_webp_extraction.h"

#include "core/pipeline/animated_image_source.h"
#include "core/pipeline/frame_extraction.h"
#include "core/pipeline/run_context.h"
#include "core/platform/paths.h"
#include "core/trim/range_assignments.h"

namespace vistrel {

std::optional<InputMetadata> extract_frames_from_gif_webp(RunContext& context, const std::filesystem::path& path,
                                                          const std::string& video_base_name,
                                                          DuplicateContext* duplicates,
                                                          const std::optional<CropInfo>& crop, bool manual_crop) {
  AnimatedImageSource source(context.reporter, path, range_for_media(context.settings.input_ranges, path_text(path)));
  ExtractionParams params;
  params.base_name = video_base_name;
  params.input_name = video_base_name;
  params.duplicates = duplicates;
  // A manual crop that crops nothing counts as none, so detection may still run.
  if (manual_crop && _has_crop_info(crop)) params.crop.manual = _normalize_crop_info(crop);
  // The given crop is also passed as the fallback whether or not manual_crop is set, so a crop
  // that is not the user's own still reaches the loop without being marked as manual.
  params.crop.detect_letterbox = context.settings.auto_crop_letterbox;
  params.crop.otherwise = _normalize_crop_info(crop);
  return extract_frames(context, source, params);
}

}  // namespace vistrel
