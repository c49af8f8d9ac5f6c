// Automatic letterbox detection for the three kinds of input: samples up to
// `sample_frames` frames spread over the input, measures their bars and
// agrees on one crop (letterbox_consensus.h). Never fails: an input that
// cannot be read, or yields no measurable frame, gives four zeros.
#pragma once

#include <filesystem>
#include <vector>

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

// Reads each position and its two neighbours on both sides with OpenCV.
CropInfo detect_letterbox(const std::filesystem::path& video_path, Reporter& reporter,
                          int sample_frames = LETTERBOX_SAMPLE_FRAMES,
                          int black_threshold = LETTERBOX_BLACK_THRESHOLD);
// Frames composited over white; a frame that fails logs log.frame_processing_error.
CropInfo detect_letterbox_from_gif_webp(const std::filesystem::path& path, Reporter& reporter,
                                        int sample_frames = LETTERBOX_SAMPLE_FRAMES,
                                        int black_threshold = LETTERBOX_BLACK_THRESHOLD);
// `image_paths` in natural order, as the input list keeps an image sequence;
// an image that fails logs log.image_sequence_load_error.
CropInfo detect_letterbox_from_images(const std::vector<std::filesystem::path>& image_paths, Reporter& reporter,
                                      int sample_frames = LETTERBOX_SAMPLE_FRAMES,
                                      int black_threshold = LETTERBOX_BLACK_THRESHOLD);

}  // namespace vistrel
