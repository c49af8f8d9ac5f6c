// Clips made by the ffmpeg command-line tool the way phones, browsers and
// recorders make them (variable frame rates, timestamps that start far from
// zero, streams written to a pipe without a length, files cut without
// re-encoding), from pictures that show their own index (index_frame), and
// what ffmpeg's own tools say of them: ffprobe's frame times and the index
// of every frame ffmpeg decodes. That list is what a reading must match.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "support/synthetic_video.h"

namespace vistrel::testing {

// The standard output of a shell command; throws when it fails.
inline std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  if (::pclose(pipe.release()) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

inline const cv::Size CLIP_SIZE{96, 64};

// A run of frames at one rate: `count` frames shown `seconds` each.
struct FrameRun {
  int count = 0;
  double seconds = 0;
};

// Encodes index frames 0 .. n - 1, timed run after run (each frame's time
// the sum of the display times before it), into `output` with ffmpeg:
// `encoder` are the arguments between the input and the output (codec, muxer
// options). The output may be "- > file" for a stream written to a pipe.
inline void make_clip(const std::filesystem::path& folder, const std::vector<FrameRun>& runs,
                      const std::string& encoder, const std::string& output) {
  const auto pictures = folder / "pictures";
  std::filesystem::create_directories(pictures);
  // setpts='if(lt(N,n1),t0+(N-n0)*d0,if(lt(N,n2),...,tk+(N-nk)*dk))/TB', on a millisecond clock.
  std::ostringstream times;
  times.precision(17);
  int first = 0;
  double start = 0;
  std::string closing;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    for (int i = first; i < first + runs[k].count; ++i) {
      const auto picture = pictures / ("f" + std::to_string(i) + ".png");
      if (!std::filesystem::exists(picture)) cv::imwrite(picture.string(), index_frame(i, CLIP_SIZE));
    }
    const std::string value = "(" + std::to_string(start) + "+(N-" + std::to_string(first) + ")*" +
                              std::to_string(runs[k].seconds) + ")";
    if (k + 1 < runs.size()) {
      times << "if(lt(N," << first + runs[k].count << ")," << value << ",";
      closing += ")";
    } else {
      times << value;
    }
    first += runs[k].count;
    start += runs[k].count * runs[k].seconds;
  }
  command_output("ffmpeg -nostdin -loglevel error -y -framerate 25 -i " + quoted(pictures / "f%d.png") +
                 " -frames:v " + std::to_string(first) + " -vf \"settb=1/1000,setpts='" + times.str() + closing +
                 "/TB'\" -fps_mode vfr -enc_time_base 1:1000 " + encoder + " " + output);
}

// One frame as ffmpeg decodes and times it.
struct ProbedFrame {
  int index = 0;         // the picture it shows
  double seconds = 0;    // its presentation time from the stream's start
};

struct ProbedClip {
  std::vector<ProbedFrame> frames;
  double fps = 0;  // the stream's average rate, else its base rate
};

// ffprobe's frame times (from the video stream's start time) and ffmpeg's
// decoded pictures, frame by frame.
inline ProbedClip probe_clip(const std::filesystem::path& clip) {
  ProbedClip probed;
  std::istringstream stream(command_output(
      "ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate,r_frame_rate,start_time "
      "-of default=noprint_wrappers=1 " + quoted(clip)));
  double start = 0, average = 0, base = 0;
  const auto rate = [](const std::string& text) {
    const auto slash = text.find('/');
    const double den = slash == std::string::npos ? 1.0 : std::stod(text.substr(slash + 1));
    return den > 0 ? std::stod(text.substr(0, slash)) / den : 0.0;
  };
  for (std::string line; std::getline(stream, line);) {
    const auto eq = line.find('=');
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "start_time" && value != "N/A") start = std::stod(value);
    if (key == "avg_frame_rate") average = rate(value);
    if (key == "r_frame_rate") base = rate(value);
  }
  probed.fps = average > 0 ? average : base;
  const auto listed = nlohmann::json::parse(command_output(
      "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time -of json " + quoted(clip)));
  for (const auto& frame : listed["frames"])
    probed.frames.push_back({0, std::stod(frame["best_effort_timestamp_time"].get<std::string>()) - start});
  const std::string pixels = command_output("ffmpeg -nostdin -loglevel fatal -i " + quoted(clip) +
                                            " -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -");
  const std::size_t frame_bytes = static_cast<std::size_t>(CLIP_SIZE.area()) * 3;
  if (pixels.size() != frame_bytes * probed.frames.size())
    throw std::runtime_error("ffmpeg decoded another number of frames than ffprobe lists in " + clip.string());
  for (std::size_t i = 0; i < probed.frames.size(); ++i) {
    const cv::Mat frame(CLIP_SIZE, CV_8UC3, const_cast<char*>(pixels.data() + i * frame_bytes));
    probed.frames[i].index = frame_index(frame);
  }
  return probed;
}

}  // namespace vistrel::testing
