/*
 * Wraps one video and its range in a frame source and hands it, with the naming, crop and
 * duplicate state, to extract_frames, whose result is returned unchanged.
 */
#include "core/pipeline/video_extraction.h"

#include "core/pipeline/frame_extraction.h"
#include "core/pipeline/run_context.h"
#include "core/pipeline/video_frame_source.h"
#include "core/platform/paths.h"
#include "core/trim/range_assignments.h"

namespace vistrel {

std::optional<InputMetadata> extract_frames_from_video(RunContext& context, const std::filesystem::path& video_path,
                                                       const std::string& base_name, const AppliedCrop& crop,
                                                       DuplicateContext* duplicates) {
  // The range is looked up by the path as given, not the bare file name. Constructing the source
  // opens nothing: an unreadable video shows only at its open().
  VideoFrameSource source(context.reporter, video_path, range_for_media(context.settings.input_ranges, path_text(video_path)));
  ExtractionParams params;
  params.base_name = base_name;
  params.input_name = path_text(video_path.filename());
  params.duplicates = duplicates;
  params.crop.otherwise = crop;
  return extract_frames(context, source, params);
}

}  // namespace vistrel
