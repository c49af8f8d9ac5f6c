// What this run wrote into one frame file: enough to tell later whether the
// file still holds exactly those bytes. Such a file decodes as it did when it
// was written, so the animation driver need not decode it to learn that it
// loads; a file the user edited during the pause, or replaced, no longer
// matches and is decoded as any other.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace vistrel {

using FrameDigest = std::array<unsigned char, 16>;

struct WrittenFrame {
  std::uint64_t size_bytes = 0;
  FrameDigest digest{};
  int width = 0;  // of the frame the bytes decode to
  int height = 0;
  // The share of its pixels that differ visibly from the frame written
  // before it (1 for the first): what a GIF that draws only changes pays
  // for it, as an estimate.
  double changed_share = 1.0;
};

// By path, as the record's `paths` spell it.
using WrittenFrames = std::map<std::string, WrittenFrame>;

// An unkeyed BLAKE2b digest of the bytes: a change of any byte changes it.
FrameDigest digest_of_frame_bytes(std::span<const unsigned char> bytes);

}  // namespace vistrel
