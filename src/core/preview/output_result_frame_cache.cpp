/*
 * Keeps fitted frames in a map by index, with a list of the same indices from least to most
 * recently used. Each map slot holds its place in that list, so a hit or a removal needs no search
 * through it. The map, the list and the byte total must change together, which is why single
 * removals go through one method.
 */
#include "core/preview/output_result_frame_cache.h"

#include <algorithm>

namespace vistrel {

std::size_t OutputResultFrameCache::_estimate_output_result_cache_bytes(cv::Size picture) {
  // Widened before multiplying, so large sides do not overflow int.
  return static_cast<std::size_t>(std::max(picture.width, 1)) * static_cast<std::size_t>(std::max(picture.height, 1)) *
         4;
}

void OutputResultFrameCache::reset() {
  entries_.clear();
  order_.clear();
  bytes_ = 0;
  canvas_size_.reset();
}

void OutputResultFrameCache::ensure_size(cv::Size canvas) {
  if (canvas_size_ == canvas) return;
  reset();
  canvas_size_ = canvas;
}

void OutputResultFrameCache::remove(std::unordered_map<int, Slot>::iterator it) {
  bytes_ -= it->second.entry.bytes;
  // The list node goes first, because erasing the map entry invalidates the iterator that leads to
  // it.
  order_.erase(it->second.position);
  entries_.erase(it);
}

void OutputResultFrameCache::insert(int index, cv::Mat image, int duration_ms, cv::Size canvas) {
  ensure_size(canvas);
  // Removing the old entry first keeps its bytes from being counted twice.
  if (auto it = entries_.find(index); it != entries_.end()) remove(it);
  const std::size_t bytes = _estimate_output_result_cache_bytes(image.size());
  order_.push_back(index);
  entries_.emplace(index, Slot{{std::move(image), duration_ms, bytes}, std::prev(order_.end())});
  bytes_ += bytes;
  trim();
}

void OutputResultFrameCache::trim() {
  auto over = [this] {
    return (limit_bytes_ > 0 && bytes_ > limit_bytes_) || (max_frames_ > 0 && entries_.size() > max_frames_);
  };
  while (!order_.empty() && over()) remove(entries_.find(order_.front()));
}

const OutputResultFrameCache::Entry* OutputResultFrameCache::find(int index, cv::Size canvas) {
  if (canvas_size_ != canvas) {
    reset();
    canvas_size_ = canvas;
    return nullptr;
  }
  auto it = entries_.find(index);
  if (it == entries_.end()) return nullptr;
  // Splicing moves the node without invalidating the slot's stored position.
  order_.splice(order_.end(), order_, it->second.position);
  return &it->second.entry;
}

}  // namespace vistrel
