// The playback cache of the output result pane: frames already fitted to
// the canvas and laid over the checkerboard, so that a looping animation is
// decoded and resampled once per canvas size. Bounded by an estimated byte
// budget and a frame count, whichever binds first; the least recently used
// frame goes first. All its pictures are for one canvas size: a different
// size empties it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include <opencv2/core.hpp>

namespace vistrel {

class OutputResultFrameCache {
 public:
  static constexpr std::size_t DEFAULT_LIMIT_BYTES = 67108864;  // 64 MiB
  static constexpr std::size_t DEFAULT_MAX_FRAMES = 240;

  struct Entry {
    cv::Mat image;
    int duration_ms = 0;
    std::size_t bytes = 0;
  };

  // A limit of 0 means no limit of that kind.
  explicit OutputResultFrameCache(std::size_t limit_bytes = DEFAULT_LIMIT_BYTES,
                                  std::size_t max_frames = DEFAULT_MAX_FRAMES)
      : limit_bytes_(limit_bytes), max_frames_(max_frames) {}

  // width * height * 4, each side counted as at least 1.
  static std::size_t _estimate_output_result_cache_bytes(cv::Size picture);

  // Drops every entry and forgets the canvas size.
  void reset();
  // Empties the cache when it was made for another canvas size.
  void ensure_size(cv::Size canvas);
  // Stores the picture for `index` as the most recent entry (replacing an
  // earlier one for that index), then evicts from the least recent end until
  // both limits hold, so a picture larger than the whole budget does not stay.
  void insert(int index, cv::Mat image, int duration_ms, cv::Size canvas);
  // The entry for `index` made for this canvas size, now the most recent;
  // nothing on a miss. A different size empties the cache first.
  const Entry* find(int index, cv::Size canvas);

  std::size_t frame_count() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::optional<cv::Size> canvas_size() const { return canvas_size_; }
  // Cached indices from least to most recently used.
  std::vector<int> order() const { return {order_.begin(), order_.end()}; }

 private:
  struct Slot {
    Entry entry;
    std::list<int>::iterator position;
  };
  void remove(std::unordered_map<int, Slot>::iterator it);
  void trim();

  std::size_t limit_bytes_;
  std::size_t max_frames_;
  std::unordered_map<int, Slot> entries_;
  std::list<int> order_;
  std::size_t bytes_ = 0;
  std::optional<cv::Size> canvas_size_;
};

}  // namespace vistrel
