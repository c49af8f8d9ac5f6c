// A video read frame by frame in presentation order, on the stream's own
// clock: a frame's time counts from the stream's first frame, whatever the
// container's timestamps start at (a broadcast capture at 1.4 s, a file cut
// with an offset of 10 s), as ffmpeg's -ss after -i counts it. Reading goes
// on to the end of the stream; what the container says of its frame count
// and length is only an estimate (for progress), since a variable frame rate,
// a missing duration or frames that do not decode all make it wrong.
//
// It can also start far into the video: seek to the keyframe before a time,
// then decode forward to the first frame whose presentation time is at or
// after it. On the way there the decoder skips the frames no other frame
// refers to, which a player's seek never shows either, so reaching minute 4
// costs a part of a keyframe interval rather than four minutes of decoding.
// The last frame is found the same way, from a keyframe near the end.
//
// Frames come out as 8-bit BGR exactly as OpenCV's reader converts them,
// turned upright as the stream's display matrix says (as OpenCV does).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <opencv2/core.hpp>

#include "core/records/input_range.h"

namespace vistrel {

// What the container says of the video stream before any frame is decoded.
struct VideoStreamFacts {
  // The stream's average rate, else its base rate: what players and OpenCV report.
  std::optional<double> fps;
  // The container's frame count, else its length times the rate; an estimate.
  std::optional<long long> frame_count;
  // The container's length in seconds; an estimate.
  std::optional<double> length_seconds;
};

// What a pass over the stream's packets, without decoding, finds.
struct VideoStreamScan {
  long long frame_count = 0;  // packets that become frames shown (not marked to be dropped, not before the start)
  double end_seconds = 0;     // where the last of them ends, on the stream's clock
};

class SeekingVideoReader {
 public:
  SeekingVideoReader();
  ~SeekingVideoReader();
  SeekingVideoReader(const SeekingVideoReader&) = delete;
  SeekingVideoReader& operator=(const SeekingVideoReader&) = delete;

  // False when the file has no video stream that decodes.
  bool open(const std::filesystem::path& path);
  const VideoStreamFacts& facts() const { return facts_; }

  // Leaves the reader before the first frame at or after `seconds` (within
  // `tolerance`), so that the next grab() decodes it; frames before it are
  // never handed out. False when the video ends before it.
  bool seek_to(double seconds, double tolerance);
  // The next frame in presentation order; false at the end of the stream.
  bool grab();
  // Yes when the stream ended on an error of the file (cut short, unreadable)
  // rather than at its end.
  bool ended_on_error() const { return ended_on_error_; }
  // The grabbed frame's presentation time in seconds on the stream's clock.
  double frame_seconds() const { return frame_seconds_; }
  // How long the container says the grabbed frame is shown; 0 when it does
  // not say. A track-wide default (Matroska's) may be wrong for a variable rate.
  double frame_duration_seconds() const;
  // The grabbed frame as 8-bit BGR, a buffer of its own.
  bool retrieve(cv::Mat& frame);
  // How far into the file reading has got, from 0 to 1; 0 when its size is unknown.
  double read_fraction() const;

  // Grabs the last frame of the stream that decodes: from a keyframe near
  // the end (by the container's length, else by its bytes), reading from the
  // start only when seeking finds nothing. False when no frame decodes.
  bool grab_last();
  // After grab_last(): frames that the stream shows after the grabbed one but
  // that did not decode (a frame cut short at the end of the file).
  long long frames_lost_after_last() const { return frames_lost_after_last_; }

  // Reads every packet of the stream once, without decoding: the exact
  // number of frames (those inside `range`, when given) when the
  // container's count cannot be trusted. Nothing when the file does not open.
  static std::optional<VideoStreamScan> scan(const std::filesystem::path& path, const InputRange* range = nullptr);
  // Whether some frame of the stream stands inside `range`, by the times of
  // its packets, without decoding: a seek to before the start, then packets
  // up to the end. Nothing when the file has no video stream.
  static std::optional<bool> holds_frames_in(const std::filesystem::path& path, const InputRange& range);

 private:
  struct Decoder;
  // Decodes until a frame comes out; false at the end or on an error.
  bool decode_next();
  void restart_at(double seconds);
  bool restart_at_byte(std::int64_t position);
  // Decodes to the end of the stream keeping the last frame; false when none
  // came. After a seek into the middle only frames after a keyframe count.
  bool keep_last_until_end(bool from_start);

  std::filesystem::path path_;
  std::unique_ptr<Decoder> decoder_;
  VideoStreamFacts facts_;
  double frame_seconds_ = 0;
  bool ended_on_error_ = false;
  long long frames_lost_after_last_ = 0;
  // Packets before this time may skip the frames nothing refers to.
  std::optional<double> skip_before_seconds_;
  std::optional<double> pending_seconds_;  // a frame decoded while seeking, not yet handed out
};

}  // namespace vistrel
