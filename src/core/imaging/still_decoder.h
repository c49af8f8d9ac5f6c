// Decoding a still image (PNG, JPEG) from its bytes.
//
// OpenCV's decoders leave libpng and libjpeg with their default handlers,
// which print to the console ("libpng warning: iCCP: known incorrect sRGB
// profile", "Corrupt JPEG data: 1 extraneous bytes before marker 0xd9") and
// keep the reason a file failed from the caller. PNG and JPEG are therefore
// decoded here through the two libraries with handlers of our own: warnings
// about a file that still decodes go to the decoder's log (see
// decoder_log.h), and the reason for a failure comes back to be put in our
// own log line. The pixels are those OpenCV's imdecode(IMREAD_UNCHANGED)
// gives for the same bytes. A WebP, BMP or TIFF under a still's name goes to
// OpenCV as before; any other content is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vistrel {

struct DecodedStill {
  // As stored: 8 or 16 bits per channel, gray, BGR or BGRA; empty on failure.
  cv::Mat image;
  // Why there is no image, in the decoder's words ("IDAT: CRC error").
  std::string error;
};

DecodedStill decode_still(const std::vector<std::uint8_t>& bytes);

}  // namespace vistrel
