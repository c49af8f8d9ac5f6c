// Automatic letterbox detection for the three kinds of input: samples up to
// `sample_frames` frames spread over the input (read through its
// FrameSampler), measures their bars and agrees on one crop
// (letterbox_consensus.h). Never fails: an input that cannot be read, or
// yields no measurable frame, gives four zeros.
#pragma once

#include <vector>

#include "core/analysis/frame_sampler.h"
#include "core/records/crop_info.h"
#include "core/analysis/letterbox_consensus.h"
#include "core/dispatch/reporter.h"

namespace vistrel {

// Video positions: spread from 5 % to 95 % of the frames (0 to 100 % for
// 10 frames or fewer), the middle one when a single sample is taken.
std::vector<int> _letterbox_video_positions(int frame_count, int sample_frames);
// Animation frames or sequence images: spread evenly from first to last,
// rounded half to even; the middle one when a single sample is taken.
std::vector<int> _letterbox_sample_indices(int frame_count, int sample_frames);

// A video: reads each position and its two neighbours on both sides, since
// seeking a video is not frame-exact.
CropInfo detect_letterbox(FrameSampler& video, Reporter& reporter, int sample_frames = LETTERBOX_SAMPLE_FRAMES,
                          int black_threshold = LETTERBOX_BLACK_THRESHOLD);
// An animation's frames, composited over white; the sampler reports a frame that fails.
CropInfo detect_letterbox_from_gif_webp(FrameSampler& animation, Reporter& reporter,
                                        int sample_frames = LETTERBOX_SAMPLE_FRAMES,
                                        int black_threshold = LETTERBOX_BLACK_THRESHOLD);
// An image sequence's images in natural order, as the input list keeps them;
// the sampler reports an image that fails.
CropInfo detect_letterbox_from_images(FrameSampler& images, Reporter& reporter,
                                      int sample_frames = LETTERBOX_SAMPLE_FRAMES,
                                      int black_threshold = LETTERBOX_BLACK_THRESHOLD);

}  // namespace vistrel
