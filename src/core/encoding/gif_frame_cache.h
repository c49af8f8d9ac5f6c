// What the frames of one GIF search compressed to, per (scale, colour count)
// and, for frames that draw only what changed, per attempt.
//
// Our GIF frames are quantised and compressed each on its own, so a frame's
// bytes at one scale and colour count are the same in every attempt that
// selects it (or, when they depend on the frames before them, in every
// step of its attempt), and an attempt's file size is the sum of its
// frames' records and a fixed overhead. The search reads that sum to decide
// an attempt before writing it, and writes the file it keeps from the bytes
// kept here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <compare>
#include <utility>
#include <vector>

#include "core/imaging/gif_writer.h"

namespace vistrel {

// Compressed frames kept for writing the kept file without compressing them
// again. A file that fits is no larger than the limit, and the frames of the
// step being measured are never dropped for others, so this covers the kept
// file for every preset; beyond it only the sizes are kept (a few bytes a
// frame) and a frame needed for the file is compressed again. Memory stays
// bounded whatever the frame count.
inline constexpr std::size_t GIF_FRAME_CACHE_BUDGET_BYTES = std::size_t{128} << 20;

class GifFrameCache {
 public:
  struct Key {
    double scale = 1.0;
    int colors = 256;
    // The attempt's frame count where a frame's bytes depend on the frames
    // shown before it; 0 where they do not.
    std::size_t attempt_frames = 0;
    auto operator<=>(const Key&) const = default;
  };

  explicit GifFrameCache(std::size_t byte_budget = GIF_FRAME_CACHE_BUDGET_BYTES) : byte_budget_(byte_budget) {}

  // Every selection begins with source frame 0, whose table becomes the
  // file's global one: it is stored first for each key, and the sizes below
  // are known only once it is.
  void store(const Key& key, std::size_t index, std::shared_ptr<const EncodedGifFrame> frame);
  // The bytes frame `index` takes in a file of that key.
  std::optional<std::uint64_t> record_bytes(const Key& key, std::size_t index) const;
  // The bytes of a file of that key besides its frames.
  std::optional<std::uint64_t> overhead_bytes(const Key& key) const;
  // What source frame `index` took in the file at the key it was last
  // stored for; 0 when never. A guess of its size at another key.
  std::uint64_t last_record_bytes(std::size_t index) const;
  // The compressed frame, when its bytes are still kept.
  std::shared_ptr<const EncodedGifFrame> frame(const Key& key, std::size_t index) const;

  std::size_t bytes_kept() const;

 private:
  struct Known {
    std::uint32_t data_bytes = 0;
    std::uint16_t table_entries = 0;
    bool uses_global_table = false;
  };
  struct Entry {
    std::vector<Rgb> global_table;
    std::unordered_map<std::size_t, Known> known;
    std::unordered_map<std::size_t, std::shared_ptr<const EncodedGifFrame>> frames;
    std::size_t frame_bytes = 0;
    std::uint64_t last_use = 0;
  };
  void make_room(const Key& keep, std::size_t bytes);

  std::size_t byte_budget_;
  mutable std::mutex mutex_;
  std::map<Key, Entry> entries_;
  std::unordered_map<std::size_t, std::uint32_t> last_record_bytes_;
  std::size_t bytes_kept_ = 0;
  std::uint64_t uses_ = 0;
};

}  // namespace vistrel
