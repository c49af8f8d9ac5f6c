/*
 * Remembers, for each key, the sizes of the frames stored and, within a byte budget, their
 * compressed data. Frame 0 must be stored first for a key, because the later frames' palettes are
 * compared with its own. Sizes outlive the data: after make_room drops a key's frames,
 * record_bytes still answers while frame returns null. One mutex guards store and the lookups, and
 * make_room relies on store holding it.
 */
#include "core/encoding/gif_frame_cache.h"

#include <stdexcept>

namespace vistrel {
void GifFrameCache::store(const Key& key, std::size_t index, std::shared_ptr<const EncodedGifFrame> frame) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[key];
  // Only storing counts as use; the lookups leave the eviction order alone.
  entry.last_use = ++uses_;
  if (index == 0) entry.global_table = frame->palette;
  else if (entry.global_table.empty()) throw std::logic_error("frame 0 must be stored first");
  // A frame whose palette equals the global table is charged for no table of its own.
  const bool global = index == 0 || frame->palette == entry.global_table;
  entry.known[index] = {static_cast<std::uint32_t>(frame->data.size()),
                        static_cast<std::uint16_t>(frame->palette.size()), global};
  last_record_bytes_[index] = static_cast<std::uint32_t>(
      gif_frame_record_bytes(frame->data.size(), global ? 0 : frame->palette.size()));
  // Storing an index again updates its sizes but keeps the data already held, so its bytes are not
  // counted twice.
  if (entry.frames.count(index)) return;
  // Each palette entry counts as 3 bytes: 1000 bytes of data with 256 colours make 1768.
  const std::size_t bytes = frame->data.size() + 3 * frame->palette.size();
  make_room(key, bytes);
  // Still too large when this key's own frames fill the budget; the sizes recorded above remain.
  if (bytes_kept_ + bytes > byte_budget_) return;
  entry.frames.emplace(index, std::move(frame));
  entry.frame_bytes += bytes;
  bytes_kept_ += bytes;
}

// Frees the frames of the keys used longest ago; the sizes stay.
void GifFrameCache::make_room(const Key& keep, std::size_t bytes) {
  while (bytes_kept_ + bytes > byte_budget_) {
    Entry* oldest = nullptr;
    for (auto& [key, entry] : entries_)
      if (entry.frame_bytes > 0 && key != keep &&
          (!oldest || entry.last_use < oldest->last_use))
        oldest = &entry;
    if (!oldest) return;
    // A key loses all its frames at once, and its total leaves bytes_kept_ before being zeroed.
    // Callers still holding a frame's shared pointer keep that frame alive.
    bytes_kept_ -= oldest->frame_bytes;
    oldest->frame_bytes = 0;
    oldest->frames.clear();
  }
}

std::optional<std::uint64_t> GifFrameCache::record_bytes(const Key& key, std::size_t index) const {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(key);
  if (entry == entries_.end()) return std::nullopt;
  const auto known = entry->second.known.find(index);
  if (known == entry->second.known.end()) return std::nullopt;
  return gif_frame_record_bytes(known->second.data_bytes, known->second.uses_global_table ? 0 : known->second.table_entries);
}

std::optional<std::uint64_t> GifFrameCache::overhead_bytes(const Key& key) const {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(key);
  // A key whose first store was refused for not being frame 0 has an entry but no table.
  if (entry == entries_.end() || entry->second.global_table.empty()) return std::nullopt;
  return gif_file_overhead_bytes(entry->second.global_table.size());
}

std::uint64_t GifFrameCache::last_record_bytes(std::size_t index) const {
  std::lock_guard lock(mutex_);
  const auto known = last_record_bytes_.find(index);
  return known == last_record_bytes_.end() ? 0 : known->second;
}

std::shared_ptr<const EncodedGifFrame> GifFrameCache::frame(const Key& key, std::size_t index) const {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(key);
  if (entry == entries_.end()) return nullptr;
  const auto frame = entry->second.frames.find(index);
  return frame == entry->second.frames.end() ? nullptr : frame->second;
}

std::size_t GifFrameCache::bytes_kept() const {
  std::lock_guard lock(mutex_);
  return bytes_kept_;
}

}  // namespace vistrel
