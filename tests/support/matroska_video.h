// A Matroska video written byte by byte, with Motion JPEG frames at the
// presentation times the test chooses: a variable frame rate that no
// encoder of OpenCV's writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

namespace vistrel::testing {

namespace matroska {

using Bytes = std::vector<std::uint8_t>;

// Skips leading zero bytes and writes the rest high byte first, because an ID carries its own
// length marker: 0x4286 becomes 42 86, and 0xE7 a single byte. Zero bytes after the first written
// one are kept.
inline void put_id(Bytes& out, std::uint32_t id) {
  bool started = false;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<std::uint8_t>(id >> shift);
    if (byte || started) out.push_back(byte), started = true;
  }
}

// An element: its ID, its size as an 8-byte number, its content.
inline Bytes element(std::uint32_t id, const Bytes& content) {
  Bytes out;
  put_id(out, id);
  // This first byte announces an 8-byte size, leaving seven bytes for the value: 5 bytes of
  // content give 01 00 00 00 00 00 00 05.
  out.push_back(0x01);
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(content.size() >> shift));
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// Writes the fewest bytes that hold the value, high byte first: 1000 becomes 03 E8. The shift == 0
// case gives zero one byte instead of empty content.
inline Bytes uint_element(std::uint32_t id, std::uint64_t value) {
  Bytes content;
  for (int shift = 56; shift >= 0; shift -= 8)
    if ((value >> shift) || !content.empty() || shift == 0) content.push_back(static_cast<std::uint8_t>(value >> shift));
  return element(id, content);
}

inline Bytes float_element(std::uint32_t id, double value) {
  std::uint64_t bits;
  // Copies the bit pattern; the shifts below then write it high byte first whatever the host's
  // byte order.
  std::memcpy(&bits, &value, sizeof bits);
  Bytes content;
  for (int shift = 56; shift >= 0; shift -= 8) content.push_back(static_cast<std::uint8_t>(bits >> shift));
  return element(id, content);
}

inline Bytes text_element(std::uint32_t id, const std::string& text) { return element(id, Bytes(text.begin(), text.end())); }

inline Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace matroska

// Writes `frames[i]` (8-bit BGR, all of one size) shown from `times_ms[i]`
// (ascending, from 0); the video lasts until `length_ms`.
inline void write_matroska_mjpeg(const std::filesystem::path& path, const std::vector<cv::Mat>& frames,
                                 const std::vector<int>& times_ms, int length_ms) {
  using namespace matroska;
  // Guards frames[0] below as well as the pairing of frames with times.
  if (frames.empty() || frames.size() != times_ms.size()) throw std::invalid_argument("one time per frame");
  const Bytes header = element(0x1A45DFA3, joined({uint_element(0x4286, 1), uint_element(0x42F7, 1),
                                                   uint_element(0x42F2, 4), uint_element(0x42F3, 8),
                                                   text_element(0x4282, "matroska"), uint_element(0x4287, 4),
                                                   uint_element(0x4285, 2)}));
  // A tick of 1'000'000 nanoseconds is one millisecond, so length_ms and times_ms are stored
  // unconverted.
  const Bytes info = element(0x1549A966, joined({uint_element(0x2AD7B1, 1'000'000), text_element(0x4D80, "test"),
                                                 text_element(0x5741, "test"), float_element(0x4489, length_ms)}));
  // Taken from the first frame alone; nothing checks that the others have the same size.
  const Bytes video = element(0xE0, joined({uint_element(0xB0, static_cast<std::uint64_t>(frames[0].cols)),
                                            uint_element(0xBA, static_cast<std::uint64_t>(frames[0].rows))}));
  // The track number 1 here must agree with the one in each block's first byte, or the frames
  // would belong to no declared track.
  const Bytes tracks = element(0x1654AE6B, element(0xAE, joined({uint_element(0xD7, 1), uint_element(0x73C5, 1),
                                                                 uint_element(0x83, 1),
                                                                 text_element(0x86, "V_MJPEG"), video})));
  // One cluster per frame keeps every block's relative time at 0.
  Bytes clusters;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::vector<std::uint8_t> jpeg;
    if (!cv::imencode(".jpg", frames[i], jpeg, {cv::IMWRITE_JPEG_QUALITY, 95})) throw std::runtime_error("imencode");
    Bytes block{0x81, 0x00, 0x00, 0x80};  // track 1, relative time 0, a keyframe
    block.insert(block.end(), jpeg.begin(), jpeg.end());
    // The frame's time goes into the cluster as a full integer. A block's own time is a signed
    // 16-bit offset, which could not reach past 32767 ms.
    const Bytes cluster = element(0x1F43B675, joined({uint_element(0xE7, static_cast<std::uint64_t>(times_ms[i])),
                                                      element(0xA3, block)}));
    clusters.insert(clusters.end(), cluster.begin(), cluster.end());
  }
  // Each element's size precedes its content, so the file is built from the inside out, and the
  // outer element comes last, once all clusters exist.
  const Bytes file = joined({header, element(0x18538067, joined({info, tracks, clusters}))});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Also catches a path that could not be opened, since the failed state persists through the
  // write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace vistrel::testing
