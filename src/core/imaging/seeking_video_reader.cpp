#include "core/imaging/seeking_video_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "core/platform/paths.h"

namespace vistrel {
namespace {

// The first seek aims this far before the time: a keyframe found by its
// decoding time may show a little later than it is decoded.
constexpr double FIRST_SEEK_LEAD_SECONDS = 0.1;
// A seek that lands past the time tries again from this much further back, doubling.
constexpr double BACK_OFF_SECONDS = 1.0;
// The last frame is looked for from this far before the stated end first,
// as `ffmpeg -sseof -1` looks for it.
constexpr double LAST_FRAME_LEAD_SECONDS = 1.0;
// Without a stated length, from this many bytes before the end of the file.
constexpr std::int64_t LAST_FRAME_LEAD_BYTES = 4 << 20;
// Decoding errors one after the other that end reading: the data is no video any more.
constexpr int MAX_DECODE_ERRORS_IN_A_ROW = 100;
// Times closer than this are the same time.
constexpr double SAME_TIME_SECONDS = 1e-6;

struct CloseInput {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputHandle = std::unique_ptr<AVFormatContext, CloseInput>;

// Opens `path` and finds its video stream's index; nothing when there is none.
InputHandle open_input(const std::filesystem::path& path, int& stream_index, const AVCodec** codec) {
  AVFormatContext* raw = nullptr;
  // FFmpeg takes file names as UTF-8 on every system.
  if (avformat_open_input(&raw, path_text(path).c_str(), nullptr, nullptr) < 0) return nullptr;
  InputHandle input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
  stream_index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, codec, 0);
  if (stream_index < 0) return nullptr;
  return input;
}

double rate_of(AVRational rate) { return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0; }

// The turn that the stream's display matrix asks for, in degrees clockwise,
// as OpenCV's reader reads it.
int rotation_degrees(const AVStream* stream) {
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
  const AVPacketSideData* side = av_packet_side_data_get(stream->codecpar->coded_side_data,
                                                         stream->codecpar->nb_coded_side_data,
                                                         AV_PKT_DATA_DISPLAYMATRIX);
  const auto* matrix = side ? reinterpret_cast<const std::int32_t*>(side->data) : nullptr;
#else
  const auto* matrix =
      reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
#endif
  if (!matrix) return 0;
  const double turn = av_display_rotation_get(matrix);
  if (!std::isfinite(turn)) return 0;
  int degrees = -static_cast<int>(std::lround(turn));
  if (degrees < 0) degrees += 360;
  return degrees;
}

}  // namespace

struct SeekingVideoReader::Decoder {
  InputHandle format;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* kept = nullptr;  // the last frame while reading to the end
  AVFrame* bgr = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  double time_base = 0;
  std::int64_t start_pts = 0;
  bool start_known = true;  // else the first frame decoded sets it
  double frame_period = 1.0 / 25;  // for frames that come without a time
  int rotation = 0;
  bool draining = false;
  bool undecoded_since_frame = false;  // a packet failed to decode after the last frame that came out
  // While reading to the end: when each packet sent shows, and whether a keyframe came out.
  std::vector<double>* sent_seconds = nullptr;
  bool keyframe_seen = false;

  ~Decoder() {
    sws_freeContext(scaler);
    av_frame_free(&bgr);
    av_frame_free(&kept);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }

  double seconds_of(std::int64_t pts) const { return static_cast<double>(pts - start_pts) * time_base; }
};

SeekingVideoReader::SeekingVideoReader() = default;
SeekingVideoReader::~SeekingVideoReader() = default;

bool SeekingVideoReader::open(const std::filesystem::path& path) {
  auto decoder = std::make_unique<Decoder>();
  const AVCodec* codec = nullptr;
  path_ = path;
  decoder->format = open_input(path, decoder->stream, &codec);
  if (!decoder->format || !codec) return false;
  AVFormatContext* format = decoder->format.get();
  const AVStream* stream = format->streams[decoder->stream];
  decoder->codec = avcodec_alloc_context3(codec);
  if (!decoder->codec || avcodec_parameters_to_context(decoder->codec, stream->codecpar) < 0) return false;
  decoder->codec->pkt_timebase = stream->time_base;
  // One decoding thread per core, as OpenCV's reader has: libavcodec's own
  // choice (one more than the cores) only crowds the encoders of the frames.
  decoder->codec->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  if (avcodec_open2(decoder->codec, codec, nullptr) < 0) return false;
  decoder->packet = av_packet_alloc();
  decoder->frame = av_frame_alloc();
  decoder->kept = av_frame_alloc();
  decoder->bgr = av_frame_alloc();
  if (!decoder->packet || !decoder->frame || !decoder->kept || !decoder->bgr) return false;
  decoder->time_base = av_q2d(stream->time_base);
  decoder->start_known = stream->start_time != AV_NOPTS_VALUE;
  decoder->start_pts = decoder->start_known ? stream->start_time : 0;
  decoder->rotation = rotation_degrees(stream);

  // What OpenCV reports: the average rate, else the base rate; the
  // container's count, else its length times that rate.
  VideoStreamFacts facts;
  const double rate = rate_of(stream->avg_frame_rate) > 0 ? rate_of(stream->avg_frame_rate) : rate_of(stream->r_frame_rate);
  if (rate > 0 && std::isfinite(rate)) {
    facts.fps = rate;
    decoder->frame_period = 1.0 / rate;
  }
  if (format->duration > 0) facts.length_seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  else if (stream->duration > 0) facts.length_seconds = static_cast<double>(stream->duration) * decoder->time_base;
  if (stream->nb_frames > 0) facts.frame_count = stream->nb_frames;
  else if (facts.length_seconds && facts.fps) facts.frame_count = std::llround(*facts.length_seconds * *facts.fps);
  facts_ = facts;
  decoder_ = std::move(decoder);
  return true;
}

bool SeekingVideoReader::decode_next() {
  Decoder& d = *decoder_;
  int errors_in_a_row = 0;
  while (true) {
    const int received = avcodec_receive_frame(d.codec, d.frame);
    if (received == 0) {
      const std::int64_t pts = d.frame->best_effort_timestamp;
      if (!d.start_known && pts != AV_NOPTS_VALUE) {
        d.start_pts = pts;
        d.start_known = true;
      }
      frame_seconds_ = pts == AV_NOPTS_VALUE ? frame_seconds_ + d.frame_period : d.seconds_of(pts);
#ifdef AV_FRAME_FLAG_KEY
      if (d.frame->flags & AV_FRAME_FLAG_KEY) d.keyframe_seen = true;
#else
      if (d.frame->key_frame) d.keyframe_seen = true;
#endif
      d.undecoded_since_frame = false;
      return true;
    }
    if (received == AVERROR_EOF) {
      // Frames that did not decode after the last one that did: the file
      // ends in broken data (cut short), not as a stream ends.
      if (d.undecoded_since_frame) ended_on_error_ = true;
      return false;
    }
    if (received != AVERROR(EAGAIN)) {
      // A picture that does not decode is passed over, as a player would;
      // the decoder goes on with the next one.
      d.undecoded_since_frame = true;
      if (++errors_in_a_row > MAX_DECODE_ERRORS_IN_A_ROW) {
        ended_on_error_ = true;
        return false;
      }
      continue;
    }
    if (d.draining) return false;
    const int read = av_read_frame(d.format.get(), d.packet);
    if (read < 0) {
      // The end of the file, or of what of it can be read: what the decoder
      // still holds comes out next.
      if (read != AVERROR_EOF) ended_on_error_ = true;
      avcodec_send_packet(d.codec, nullptr);
      d.draining = true;
      continue;
    }
    if (d.packet->stream_index == d.stream) {
      // A frame that lies before the time and that no other frame refers to
      // is never shown: the decoder may leave it undecoded.
      const std::int64_t pts = d.packet->pts;
      const bool before = skip_before_seconds_ && pts != AV_NOPTS_VALUE && d.seconds_of(pts) < *skip_before_seconds_;
      d.codec->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
      if (d.sent_seconds && pts != AV_NOPTS_VALUE && !(d.packet->flags & AV_PKT_FLAG_DISCARD))
        d.sent_seconds->push_back(d.seconds_of(pts));
      if (avcodec_send_packet(d.codec, d.packet) < 0 && !before) d.undecoded_since_frame = true;
    }
    av_packet_unref(d.packet);
  }
}

void SeekingVideoReader::restart_at(double seconds) {
  Decoder& d = *decoder_;
  const auto timestamp = d.start_pts + static_cast<std::int64_t>(seconds / d.time_base);
  // Back to the beginning the file is opened anew: a seek by timestamps
  // (a transport stream's search among its packets) may fail there or land
  // past the first frames, and reading from the start must read them all.
  if (seconds <= 0 || av_seek_frame(d.format.get(), d.stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0) {
    int stream = -1;
    if (InputHandle reopened = open_input(path_, stream, nullptr); reopened && stream == d.stream)
      d.format = std::move(reopened);
  }
  avcodec_flush_buffers(d.codec);
  d.draining = false;
  d.undecoded_since_frame = false;
  ended_on_error_ = false;
  pending_seconds_.reset();
}

bool SeekingVideoReader::restart_at_byte(std::int64_t position) {
  Decoder& d = *decoder_;
  if (av_seek_frame(d.format.get(), -1, std::max<std::int64_t>(0, position), AVSEEK_FLAG_BYTE) < 0) return false;
  avcodec_flush_buffers(d.codec);
  d.draining = false;
  d.undecoded_since_frame = false;
  ended_on_error_ = false;
  pending_seconds_.reset();
  return true;
}

bool SeekingVideoReader::seek_to(double seconds, double tolerance) {
  if (!decoder_) return false;
  skip_before_seconds_ = seconds - tolerance;
  double lead = FIRST_SEEK_LEAD_SECONDS;
  while (true) {
    const double target = seconds - lead;
    restart_at(target);
    if (!decode_next()) {
      if (target <= 0) return false;
      lead += BACK_OFF_SECONDS;
      continue;
    }
    // Landed past the time: frames between it and the landing are unknown,
    // unless this is the video's beginning.
    if (target > 0 && frame_seconds_ > seconds + tolerance) {
      lead = lead * 2 + BACK_OFF_SECONDS;
      continue;
    }
    while (frame_seconds_ < seconds - tolerance)
      if (!decode_next()) return false;
    pending_seconds_ = frame_seconds_;
    return true;
  }
}

bool SeekingVideoReader::grab() {
  if (!decoder_) return false;
  if (pending_seconds_) {
    pending_seconds_.reset();
    return true;
  }
  return decode_next();
}

double SeekingVideoReader::frame_duration_seconds() const {
  if (!decoder_) return 0;
  const Decoder& d = *decoder_;
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
  const std::int64_t duration = d.frame->duration;
#else
  const std::int64_t duration = d.frame->pkt_duration;
#endif
  return duration > 0 ? static_cast<double>(duration) * d.time_base : 0.0;
}

bool SeekingVideoReader::keep_last_until_end(bool from_start) {
  Decoder& d = *decoder_;
  std::vector<double> sent;
  d.sent_seconds = &sent;
  d.keyframe_seen = false;
  skip_before_seconds_.reset();
  bool found = false;
  double kept_seconds = 0;
  while (decode_next()) {
    // A frame decoded before any keyframe since the seek may rest on
    // pictures that were never decoded: it is not taken for the last one.
    if (!d.keyframe_seen && !from_start) continue;
    av_frame_unref(d.kept);
    av_frame_move_ref(d.kept, d.frame);
    kept_seconds = frame_seconds_;
    found = true;
  }
  d.sent_seconds = nullptr;
  if (!found) return false;
  av_frame_unref(d.frame);
  av_frame_move_ref(d.frame, d.kept);
  frame_seconds_ = kept_seconds;
  frames_lost_after_last_ = std::count_if(sent.begin(), sent.end(),
                                          [&](double at) { return at > kept_seconds + SAME_TIME_SECONDS; });
  return true;
}

bool SeekingVideoReader::grab_last() {
  if (!decoder_) return false;
  frames_lost_after_last_ = 0;
  if (const auto length = facts_.length_seconds) {
    for (double lead = LAST_FRAME_LEAD_SECONDS; *length - lead > 0; lead = lead * 2 + BACK_OFF_SECONDS) {
      restart_at(*length - lead);
      if (keep_last_until_end(false)) return true;
    }
  } else if (const std::int64_t size = avio_size(decoder_->format->pb); size > 0) {
    for (std::int64_t back = LAST_FRAME_LEAD_BYTES; back < size; back *= 4) {
      if (!restart_at_byte(size - back)) break;
      if (keep_last_until_end(false)) return true;
    }
  }
  restart_at(0);
  return keep_last_until_end(true);
}

bool SeekingVideoReader::retrieve(cv::Mat& frame) {
  if (!decoder_) return false;
  Decoder& d = *decoder_;
  if (!d.frame->data[0]) return false;
  // Converted as OpenCV's own reader converts: the coded picture, bicubic,
  // into rows aligned to 32 bytes, of which the visible part is kept.
  const int width = d.codec->coded_width > 0 ? d.codec->coded_width : d.frame->width;
  const int height = d.codec->coded_height > 0 ? d.codec->coded_height : d.frame->height;
  d.scaler = sws_getCachedContext(d.scaler, width, height, static_cast<AVPixelFormat>(d.frame->format), width,
                                  height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!d.scaler) return false;
  const int visible_width = std::min(d.codec->width > 0 ? d.codec->width : width, width);
  const int visible_height = std::min(d.codec->height > 0 ? d.codec->height : height, height);
  if (width * 3 % 32 == 0) {
    // Rows already 32-byte aligned, as a frame of OpenCV's is: converted
    // straight into a picture of its own, which saves a copy of every frame.
    cv::Mat picture(height, width, CV_8UC3);
    std::uint8_t* rows[4] = {picture.data, nullptr, nullptr, nullptr};
    int steps[4] = {static_cast<int>(picture.step), 0, 0, 0};
    sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, height, rows, steps);
    frame = picture(cv::Rect(0, 0, visible_width, visible_height));
  } else {
    if (d.bgr->width != width || d.bgr->height != height) {
      av_frame_unref(d.bgr);
      d.bgr->format = AV_PIX_FMT_BGR24;
      d.bgr->width = width;
      d.bgr->height = height;
      if (av_frame_get_buffer(d.bgr, 32) != 0) return false;
    }
    sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, height, d.bgr->data, d.bgr->linesize);
    cv::Mat(visible_height, visible_width, CV_8UC3, d.bgr->data[0], static_cast<std::size_t>(d.bgr->linesize[0]))
        .copyTo(frame);
  }
  // Upright, as a phone that filmed it turned meant it to be seen.
  switch (d.rotation) {
    case 90: cv::rotate(frame, frame, cv::ROTATE_90_CLOCKWISE); break;
    case 180: cv::rotate(frame, frame, cv::ROTATE_180); break;
    case 270: cv::rotate(frame, frame, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: break;
  }
  return !frame.empty();
}

double SeekingVideoReader::read_fraction() const {
  if (!decoder_ || !decoder_->format->pb) return 0;
  const std::int64_t size = avio_size(decoder_->format->pb);
  if (size <= 0) return 0;
  return std::clamp(static_cast<double>(avio_tell(decoder_->format->pb)) / static_cast<double>(size), 0.0, 1.0);
}

std::optional<VideoStreamScan> SeekingVideoReader::scan(const std::filesystem::path& path, const InputRange* range) {
  int stream_index = -1;
  InputHandle input = open_input(path, stream_index, nullptr);
  if (!input) return std::nullopt;
  const AVStream* stream = input->streams[stream_index];
  const double time_base = av_q2d(stream->time_base);
  std::optional<std::int64_t> start;
  if (stream->start_time != AV_NOPTS_VALUE) start = stream->start_time;
  AVPacket* packet = av_packet_alloc();
  if (!packet) return std::nullopt;
  VideoStreamScan scan;
  std::optional<std::int64_t> end_pts;
  while (av_read_frame(input.get(), packet) >= 0) {
    // A packet marked to be dropped (before an edit list's start) or one
    // that shows before the stream's first frame (an open GOP's leading
    // pictures, cut from their reference) never becomes a frame shown.
    const std::int64_t pts = packet->pts;
    const bool shown = packet->stream_index == stream_index && !(packet->flags & AV_PKT_FLAG_DISCARD) &&
                       (pts == AV_NOPTS_VALUE || !start || pts >= *start);
    const bool inside = !range || pts == AV_NOPTS_VALUE ||
                        range->contains(static_cast<double>(pts - start.value_or(0)) * time_base);
    if (shown && inside) {
      ++scan.frame_count;
      if (pts != AV_NOPTS_VALUE) end_pts = std::max(end_pts.value_or(pts), pts + std::max<std::int64_t>(0, packet->duration));
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  if (end_pts) scan.end_seconds = static_cast<double>(*end_pts - start.value_or(0)) * time_base;
  return scan;
}

}  // namespace vistrel

namespace vistrel {

std::optional<bool> SeekingVideoReader::holds_frames_in(const std::filesystem::path& path, const InputRange& range) {
  int stream_index = -1;
  InputHandle input = open_input(path, stream_index, nullptr);
  if (!input) return std::nullopt;
  const AVStream* stream = input->streams[stream_index];
  const double time_base = av_q2d(stream->time_base);
  const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  const auto seconds_of = [&](std::int64_t ts) { return static_cast<double>(ts - start) * time_base; };
  AVPacket* packet = av_packet_alloc();
  if (!packet) return std::nullopt;
  // From the keyframe before the start: a seek that lands past the start
  // tries again from further back, down to the beginning.
  double lead = BACK_OFF_SECONDS;
  bool first = true;
  std::optional<bool> holds;
  const double from = range.start.value_or(0.0);
  if (from > 0) av_seek_frame(input.get(), stream_index, start + static_cast<std::int64_t>((from - lead) / time_base),
                              AVSEEK_FLAG_BACKWARD);
  while (!holds && av_read_frame(input.get(), packet) >= 0) {
    if (packet->stream_index == stream_index && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
      const std::int64_t pts = packet->pts;
      const std::int64_t decoded_at = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
      if (first && from > 0 && decoded_at != AV_NOPTS_VALUE && seconds_of(decoded_at) > from && from - lead > 0) {
        lead = lead * 2 + BACK_OFF_SECONDS;
        av_seek_frame(input.get(), stream_index, start + static_cast<std::int64_t>(std::max(0.0, from - lead) / time_base),
                      AVSEEK_FLAG_BACKWARD);
        av_packet_unref(packet);
        continue;
      }
      first = false;
      // Packets before the stream's first frame (an open GOP's leading
      // pictures) never become frames.
      if (pts != AV_NOPTS_VALUE && pts >= start && range.contains(seconds_of(pts))) holds = true;
      // Frames are decoded no later than shown: once packets are decoded
      // well past the end, none later shows inside.
      else if (range.end && decoded_at != AV_NOPTS_VALUE && seconds_of(decoded_at) > *range.end + BACK_OFF_SECONDS)
        holds = false;
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return holds.value_or(false);
}

}  // namespace vistrel
