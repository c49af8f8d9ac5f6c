/*
 * Hashes a frame file's bytes with libsodium into the 16-byte FrameDigest.
 */
#include "core/records/written_frame.h"

#include <sodium.h>

#include <stdexcept>

namespace vistrel {

FrameDigest digest_of_frame_bytes(std::span<const unsigned char> bytes) {
  // sodium_init gives 1 when already initialised, so just a negative result means failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not start");
  FrameDigest digest{};
  crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
  return digest;
}

}  // namespace vistrel
