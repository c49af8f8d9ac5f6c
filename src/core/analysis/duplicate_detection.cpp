// Duplicate keys and the keep-or-drop decision.
#include "core/analysis/duplicate_detection.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/imaging/alpha.h"
#include "core/imaging/image_file.h"

namespace vistrel {
namespace {

// The name becomes part of the hashed header, so changing a spelling changes the digests. A depth
// outside the list throws, which ends the hashing before a key exists.
const char* element_type_name(int depth) {
  switch (depth) {
    case CV_8U: return "uint8";
    case CV_8S: return "int8";
    case CV_16U: return "uint16";
    case CV_16S: return "int16";
    case CV_32S: return "int32";
    case CV_32F: return "float32";
    case CV_64F: return "float64";
    default: throw std::invalid_argument("unsupported element type");
  }
}

// Picks which store of the context is in use: exact_hashes at 0 or below, phash_tree from 1 up. A
// key of the other kind is refused in _register_duplicate_key.
bool exact_mode(const DuplicateContext& context) { return context.threshold <= 0; }

}  // namespace

int _get_duplicate_threshold(const ProcessingSettings& settings) { return std::max(0, settings.similarity_threshold); }

DuplicateContext _create_duplicate_context(int threshold) {
  DuplicateContext context;
  context.threshold = std::max(0, threshold);
  return context;
}

DuplicateContext _create_duplicate_context(const ProcessingSettings& settings) {
  return _create_duplicate_context(_get_duplicate_threshold(settings));
}

// The header keeps apart frames whose pixel bytes agree but whose shape does not: a 1080 by 1920
// BGR frame starts with "(1080, 1920, 3)|uint8", the transposed size with "(1920, 1080, 3)|uint8".
ExactKey _hash_exact_frame_array(const cv::Mat& frame) {
  if (frame.empty() || frame.dims != 2) throw std::invalid_argument("cannot hash an empty frame");
  std::string header = "(";
  header += std::to_string(frame.rows);
  header += ", ";
  header += std::to_string(frame.cols);
  if (frame.channels() > 1) header += ", " + std::to_string(frame.channels());
  header += ")|";
  header += element_type_name(frame.depth());

  // Runs once per process, on the first hash. sodium_init gives 1 when the library was already
  // started, so only a negative result is a failure, and that failure is remembered for later
  // calls.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not start");
  crypto_generichash_state state;
  ExactKey key{};
  crypto_generichash_init(&state, nullptr, 0, key.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(header.data()), header.size());
  // Row by row, which is the same byte stream as a contiguous copy.
  const std::size_t row_bytes = static_cast<std::size_t>(frame.cols) * frame.elemSize();
  // A cropped view keeps the row stride of its parent, so reading past row_bytes would mix in
  // pixels outside the view.
  for (int y = 0; y < frame.rows; ++y) crypto_generichash_update(&state, frame.ptr<unsigned char>(y), row_bytes);
  crypto_generichash_final(&state, key.data(), key.size());
  return key;
}

cv::Mat image_for_perceptual_hash(const cv::Mat& image) { return composite_onto_background(image); }

bool _register_duplicate_key(DuplicateContext& context, const DuplicateKey& key) {
  if (exact_mode(context)) {
    const auto* exact = std::get_if<ExactKey>(&key);
    if (!exact) throw std::invalid_argument("a perceptual key in exact mode");
    // One insert both tests and stores: second is false when the digest was already there.
    if (!context.exact_hashes.insert(*exact).second) {
      ++context.removed;
      return true;
    }
    return false;
  }
  const auto* hash = std::get_if<PerceptualHash>(&key);
  if (!hash) throw std::invalid_argument("an exact key in perceptual mode");
  // Only kept hashes enter the tree, so near-duplicates do not chain. With threshold 5, a frame 4
  // away from A is dropped, and a later one 8 away from A is kept even if it is 4 away from the
  // dropped frame.
  if (_bk_tree_contains_within(context.phash_tree, *hash, context.threshold)) {
    ++context.removed;
    return true;
  }
  _bk_tree_add(context.phash_tree, *hash);
  return false;
}

bool _register_duplicate_frame_bgr(const cv::Mat& frame, DuplicateContext& context) {
  // Exact mode hashes the frame as it comes, alpha included; flattening belongs to the perceptual
  // path.
  if (exact_mode(context)) return _register_duplicate_key(context, _hash_exact_frame_array(frame));
  return _register_duplicate_key(context, compute_phash(_flatten_cv_alpha_to_bgr(frame)));
}

bool _register_duplicate_image(const cv::Mat& image, DuplicateContext& context) {
  if (exact_mode(context)) return _register_duplicate_key(context, _hash_exact_frame_array(image));
  return _register_duplicate_key(context, compute_phash(image_for_perceptual_hash(image)));
}

bool _register_duplicate_image_path(const std::filesystem::path& path, DuplicateContext& context) {
  return _register_duplicate_image(read_image_file(path), context);
}

bool is_inline_duplicate(const cv::Mat& frame, AlphaFlattening flattening, DuplicateContext& context,
                         Reporter& reporter, const std::string& input_name) {
  try {
    // The choice of flattening matters in perceptual mode only, since in exact mode both functions
    // hash the same raw bytes.
    return flattening == AlphaFlattening::integer_over ? _register_duplicate_image(frame, context)
                                                       : _register_duplicate_frame_bgr(frame, context);
  } catch (const std::exception& e) {
    reporter.log_message("log.duplicate_check_error", "警告: 重複チェックエラー {name} - {error}",
                         {{"name", input_name}, {"error", e.what()}});
    return false;
  }
}

}  // namespace vistrel
