// Small test videos whose frames say which frame they are.
//
// Each frame shows its index as 12 black/white bars (one bit each), which
// survive lossy codecs, scaling and cropping of the middle band.
#pragma once

#include <filesystem>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <stdexcept>
#include <string>

namespace vistrel::testing {

inline constexpr int INDEX_BITS = 12;

inline cv::Mat index_frame(int index, cv::Size size = {96, 64}) {
  cv::Mat frame(size, CV_8UC3, cv::Scalar(40, 40, 40));
  const int bar = size.width / INDEX_BITS;
  for (int bit = 0; bit < INDEX_BITS; ++bit) {
    const bool on = (index >> bit) & 1;
    cv::rectangle(frame, cv::Rect(bit * bar, 0, bar, size.height), on ? cv::Scalar(255, 255, 255) : cv::Scalar(0, 0, 0),
                  cv::FILLED);
  }
  return frame;
}

// Reads the index back from a frame (or a crop of it that keeps the full width).
inline int frame_index(const cv::Mat& frame) {
  cv::Mat gray;
  cv::cvtColor(frame, gray, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  const int bar = gray.cols / INDEX_BITS;
  int index = 0;
  for (int bit = 0; bit < INDEX_BITS; ++bit) {
    const double level = cv::mean(gray(cv::Rect(bit * bar + bar / 4, gray.rows / 4, bar / 2, gray.rows / 2)))[0];
    if (level > 128) index |= 1 << bit;
  }
  return index;
}

// The video write_video makes.
struct VideoRecipe {
  int frames = 30;
  double fps = 30.0;
  cv::Size size{96, 64};
  int fourcc = cv::VideoWriter::fourcc('M', 'J', 'P', 'G');  // exact frame counts in AVI
  std::function<cv::Mat(int)> frame = [](int i) { return index_frame(i); };
};

inline void write_video(const std::filesystem::path& path, const VideoRecipe& recipe = {}) {
  cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG, recipe.fourcc, recipe.fps, recipe.size);
  if (!writer.isOpened()) throw std::runtime_error("cannot write test video " + path.string());
  for (int i = 0; i < recipe.frames; ++i) {
    cv::Mat frame = recipe.frame(i);
    if (frame.size() != recipe.size) cv::resize(frame, frame, recipe.size);
    writer.write(frame);
  }
}

}  // namespace vistrel::testing
