// Reading a video from a time far into it: seek to the keyframe before the
// time, then decode forward to the first frame whose presentation time is at
// or after it. On the way there the decoder skips the frames no other frame
// refers to, which a player's seek never shows either, so reaching minute 4
// costs a part of a keyframe interval rather than four minutes of decoding.
// Frames come out as 8-bit BGR exactly as OpenCV's reader converts them, so a
// frame reads the same with or without a range.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <opencv2/core.hpp>

namespace vistrel {

class SeekingVideoReader {
 public:
  SeekingVideoReader();
  ~SeekingVideoReader();
  SeekingVideoReader(const SeekingVideoReader&) = delete;
  SeekingVideoReader& operator=(const SeekingVideoReader&) = delete;

  // False when the file has no video stream that decodes.
  bool open(const std::filesystem::path& path);
  // Leaves the reader before the first frame at or after `seconds` (within
  // `tolerance`), so that the next grab() decodes it; frames before it are
  // never handed out. False when the video ends before it.
  bool seek_to(double seconds, double tolerance);
  // The next frame in presentation order; false at the end of the video or
  // when it cannot be decoded.
  bool grab();
  // The grabbed frame's presentation time in seconds from the video's start.
  double frame_seconds() const { return frame_seconds_; }
  // The grabbed frame as 8-bit BGR, a buffer of its own.
  bool retrieve(cv::Mat& frame);

 private:
  struct Decoder;
  // Decodes until a frame comes out; false at the end or on an error.
  bool decode_next();
  void restart_at(double seconds);

  std::unique_ptr<Decoder> decoder_;
  double frame_seconds_ = 0;
  // Packets before this time may skip the frames nothing refers to.
  std::optional<double> skip_before_seconds_;
  std::optional<double> pending_seconds_;  // a frame decoded while seeking, not yet handed out
};

}  // namespace vistrel
