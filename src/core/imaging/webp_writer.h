// Writing a lossy animated WebP through libwebp's WebPAnimEncoder.
#pragma once

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "core/imaging/free_with.h"

namespace vistrel {

class WebPWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WebPAnimationSettings {
  int quality = 75;  // 0..100
  int method = 3;    // 0 (fast) .. 6 (small)
};

// Frames are encoded lossy as they are added (the encoder keeps only the
// compressed frames and its canvases); the file loops endlessly, and the
// encoder does not spend extra time minimising its size.
class WebPAnimationWriter {
 public:
  // Throws WebPWriteError.
  WebPAnimationWriter(cv::Size canvas, const WebPAnimationSettings& settings);
  ~WebPAnimationWriter();
  WebPAnimationWriter(const WebPAnimationWriter&) = delete;
  WebPAnimationWriter& operator=(const WebPAnimationWriter&) = delete;

  // Appends a BGRA frame of the canvas size shown for `duration_ms`. Throws WebPWriteError.
  void add(const cv::Mat& bgra, int duration_ms);
  // Assembles the file and writes it to `path`. Throws WebPWriteError.
  void finish(const std::filesystem::path& path);

 private:
  std::unique_ptr<WebPAnimEncoder, FreeWith<WebPAnimEncoderDelete>> encoder_;
  WebPConfig config_;
  cv::Size canvas_;
  int timestamp_ms_ = 0;
  int frames_ = 0;
};

}  // namespace vistrel
