/*
 * Supplies the images of a sequence to the extraction loop through IndexedFrameSource, which calls
 * back for loading, checking and reporting single images. open() narrows the source to the asked
 * range, and accept() holds later images to the size of the first one accepted. Indexes into
 * images_ count the whole list, whereas frame_count() covers only the range, so positions inside
 * the range must be converted before a file is looked up.
 */
#include "core/pipeline/image_sequence_source.h"

#include "core/analysis/letterbox_detectors.h"
#include "core/dispatch/reporter.h"
#include "core/imaging/alpha.h"
#include "core/imaging/image_file.h"
#include "core/pipeline/range_messages.h"
#include "core/platform/paths.h"

namespace vistrel {
namespace {

// The sequence becomes one animation: all of it or nothing, its limit told
// before it is read, frames named after the sequence.
FrameSourceRules sequence_rules() {
  FrameSourceRules rules;
  rules.duplicate_flattening = AlphaFlattening::integer_over;
  rules.always_makes_animation = true;
  rules.frame_stem = "image_sequence";
  rules.has_last_frame = false;
  rules.states_limit_before_crop = true;
  rules.limit_counts_written_frames = true;
  // announce_limit already tells how many images are left out before reading starts, so a second
  // message at the stop would repeat it.
  rules.announces_limit_stop = false;
  rules.keeps_partial_frames = false;
  rules.warns_when_nothing_written = false;
  return rules;
}

}  // namespace

ImageSequenceSource::ImageSequenceSource(Reporter& reporter, std::vector<std::filesystem::path> images,
                                         std::optional<InputRange> range)
    : IndexedFrameSource(reporter, sequence_rules(), std::move(range)), images_(std::move(images)) {}

bool ImageSequenceSource::open() {
  if (const auto& range = asked_range()) {
    // The range is applied to the full image count, and the span is set only once the range is
    // known to hold an image. Image i stands at position i, so the input's length in positions
    // equals its number of images.
    const FrameSpan images = images_inside(input_frame_count(), *range);
    if (!announce_image_range(reporter_, *range, input_frame_count(), images)) return false;
    set_span(images, static_cast<double>(input_frame_count()));
  }
  return true;
}

std::optional<RangeUsed> ImageSequenceSource::range_used() const {
  std::optional<RangeUsed> used = IndexedFrameSource::range_used();
  if (used) used->image_sequence = true;
  return used;
}

CropInfo ImageSequenceSource::detect_letterbox_bars() { return detect_letterbox_from_images(*this, reporter_); }

void ImageSequenceSource::announce_limit(const FrameLimitDecision& decision) {
  // Counted inside the range: with 120 images there and a limit of 100, the message speaks of the
  // first 100 used and 20 left out. A count equal to the limit says nothing.
  const long long count = frame_count();
  if (decision.frame_limit && count > *decision.frame_limit)
    reporter_.log_message("log.image_sequence_limit_reached",
                          "{label}: フレーム上限 {limit}枚のため、先頭 {limit}枚を使用し、残り {skipped}枚は使用しません。",
                          {{"label", binding_label_text(decision.binding_labels, reporter_.translator())},
                           {"limit", *decision.frame_limit}, {"skipped", count - *decision.frame_limit}});
}

void ImageSequenceSource::report_encoding_failure(const FrameEncodingFailure& failure) {
  // The failure carries a position inside the range, which input_index turns into an index of the
  // whole list so that the right file is named. A failure without an exception gets a fixed text.
  report_load_error(input_index(failure.source_index), failure.error ? failure.error->what() : "PNG encoding failed");
}

cv::Mat ImageSequenceSource::load(long long index) {
  return read_image_file(images_[static_cast<std::size_t>(index)]);
}

void ImageSequenceSource::report_unreadable(long long index, const std::exception& error) {
  report_load_error(index, error.what());
}

FrameRead ImageSequenceSource::accept(long long index, cv::Mat loaded, cv::Mat& frame) {
  // The reference size comes from the first image that loaded, so unreadable images ahead of it do
  // not matter. It stays fixed from then on.
  if (!expected_size_) expected_size_ = loaded.size();
  if (loaded.size() != *expected_size_) {
    reporter_.log_message("log.image_sequence_size_mismatch",
                          "警告: 画像サイズが一致しません {name} ({width}x{height}) / 基準 {expected_width}x{expected_height}",
                          {{"name", file_name(index)}, {"width", loaded.cols}, {"height", loaded.rows},
                           {"expected_width", expected_size_->width}, {"expected_height", expected_size_->height}});
    return FrameRead::refused;
  }
  // Converting to BGRA gives the frames one channel layout even when the files mix images with and
  // without alpha.
  frame = to_bgra(loaded);
  return FrameRead::frame;
}

std::string ImageSequenceSource::file_name(long long index) const {
  return path_text(images_[static_cast<std::size_t>(index)].filename());
}

void ImageSequenceSource::report_load_error(long long index, const std::string& error) {
  // Load and encoding failures both pass through here, so images_skipped() counts the two kinds
  // together.
  ++images_skipped_;
  reporter_.log_message("log.image_sequence_load_error", "警告: 画像シーケンス読み込みエラー {name} - {error}",
                        {{"name", file_name(index)}, {"error", error}});
}

}  // namespace vistrel
