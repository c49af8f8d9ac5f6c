// Duplicate-frame detection for one input. With threshold 0 only frames with
// identical pixels, size and layout are duplicates (keyed by a BLAKE2b-128
// digest); with a threshold of 1 or more a frame is a duplicate when its
// perceptual hash lies within that Hamming distance of any frame kept so
// far. Frames found to be duplicates never become reference points.
//
// Inline use: the extractors register each sampled frame before writing it
// and skip duplicates. Post-pass: remove_duplicate_images over written files.
// A register call throws (std::exception) when the frame cannot be hashed;
// the frame is then not recorded and the caller keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <variant>
#include <vector>

#include <opencv2/core.hpp>

#include "core/analysis/bk_tree.h"
#include "core/analysis/phash.h"
#include "core/dispatch/reporter.h"
#include "core/records/processing_settings.h"

namespace vistrel {

using ExactKey = std::array<std::uint8_t, 16>;
struct ExactKeyHash {
  std::size_t operator()(const ExactKey& key) const {
    std::size_t h;
    std::memcpy(&h, key.data(), sizeof h);  // the key is already a uniform digest
    return h;
  }
};
using DuplicateKey = std::variant<ExactKey, PerceptualHash>;

// One per input (or per post-pass); never shared between inputs or threads.
struct DuplicateContext {
  int threshold = 0;  // 0: exact mode; 1 or more: perceptual mode
  std::unordered_set<ExactKey, ExactKeyHash> exact_hashes;
  BkTree phash_tree;
  int removed = 0;
};

// The similarity threshold of the settings, raised to 0 when negative.
int _get_duplicate_threshold(const ProcessingSettings& settings);
DuplicateContext _create_duplicate_context(int threshold);
DuplicateContext _create_duplicate_context(const ProcessingSettings& settings);

// BLAKE2b-128 of "(rows, cols[, channels])|<element type>" and the pixel
// bytes row by row: frames of another size, layout or type differ.
ExactKey _hash_exact_frame_array(const cv::Mat& frame);
// The BGR picture a decoded image is hashed as: composited over white when
// it has transparency, otherwise converted.
cv::Mat image_for_perceptual_hash(const cv::Mat& image);

// The decision on a ready key (of the context's kind); yes = duplicate.
bool _register_duplicate_key(DuplicateContext& context, const DuplicateKey& key);
// A frame, 8-bit BGR or BGRA (blended onto white for the perceptual hash); yes = duplicate.
bool _register_duplicate_frame_bgr(const cv::Mat& frame, DuplicateContext& context);
// A decoded image in its own layout (gray, BGR or BGRA); yes = duplicate.
bool _register_duplicate_image(const cv::Mat& image, DuplicateContext& context);
// An image file, decoded in its own layout; yes = duplicate.
bool _register_duplicate_image_path(const std::filesystem::path& path, DuplicateContext& context);

// How a frame's alpha is flattened onto white before its perceptual hash:
// blended in float (a decoded video frame, as _register_duplicate_frame_bgr)
// or composited with the integer "over" rule (an animation frame or image
// file, as _register_duplicate_image).
enum class AlphaFlattening { float_blend, integer_over };

// The inline check of the extractors: yes when `frame` duplicates a frame kept
// earlier. A frame that cannot be hashed is logged (naming `input_name`) and
// counts as new.
bool is_inline_duplicate(const cv::Mat& frame, AlphaFlattening flattening, DuplicateContext& context,
                         Reporter& reporter, const std::string& input_name);

// Sets the record's inline_duplicate_checked (whether a context was used)
// and inline_duplicate_removed (its removed count, 0 without one).
template <class Metadata>
Metadata& _attach_inline_duplicate_summary(Metadata& metadata, const DuplicateContext* context) {
  metadata.inline_duplicate_checked = context != nullptr;
  metadata.inline_duplicate_removed = context ? context->removed : 0;
  return metadata;
}

// The post-pass: walks the frame files in order with a fresh context of
// `threshold`, deletes the duplicates from disk and from `frame_paths`, and
// returns the number kept. A file that cannot be read or deleted is kept,
// with log.duplicate_check_error. Reports progress on the way. The caller
// copies the kept list into its metadata record (paths, extracted).
std::size_t remove_duplicate_images(std::vector<std::filesystem::path>& frame_paths, int threshold,
                                    Reporter& reporter);

}  // namespace vistrel
