/*
 * Places a picture on a canvas and blends it over a grey checkerboard. The placement is pure
 * arithmetic; its size is suited to serve as the display size for the composition, which resamples
 * the picture first and then blends it into a freshly built board of equal size.
 */
#include "core/imaging/picture_fit.h"

#include <algorithm>
#include <cstdint>

#include "core/imaging/alpha.h"
#include "core/imaging/lanczos_resampler.h"

namespace vistrel {

PicturePlacement fit_picture(cv::Size canvas, cv::Size picture) {
  const int cw = std::max(canvas.width, 1), ch = std::max(canvas.height, 1);
  const int w = std::max(picture.width, 1), h = std::max(picture.height, 1);
  // A 1000 x 500 picture on 400 x 300 gets min(0.4, 0.6, 1) = 0.4: drawn at 400 x 200, offset (0,
  // 50).
  const double scale = std::min({static_cast<double>(cw) / w, static_cast<double>(ch) / h, 1.0});
  const int dw = std::max(1, static_cast<int>(w * scale));
  const int dh = std::max(1, static_cast<int>(h * scale));
  // The fitted picture never exceeds the canvas, so these halves are never negative.
  return {{dw, dh}, {(cw - dw) / 2, (ch - dh) / 2}};
}

cv::Mat build_checkerboard(cv::Size size, int square) {
  cv::Mat board(size, CV_8UC4);
  for (int y = 0; y < size.height; ++y) {
    auto* row = board.ptr<cv::Vec4b>(y);
    // `square` must not be 0, as it divides here and below.
    const int square_row = y / square;
    for (int x = 0; x < size.width; ++x) {
      const std::uint8_t grey = (x / square + square_row) % 2 == 0 ? 232 : 188;
      row[x] = {grey, grey, grey, 255};
    }
  }
  return board;
}

cv::Mat compose_over_checkerboard(const cv::Mat& picture, cv::Size display_size, int square) {
  const cv::Mat fitted = resize_lanczos(to_bgra(picture), display_size);
  cv::Mat out = build_checkerboard(display_size, square);
  for (int y = 0; y < out.rows; ++y) {
    const auto* in = fitted.ptr<cv::Vec4b>(y);
    auto* o = out.ptr<cv::Vec4b>(y);
    for (int x = 0; x < out.cols; ++x) {
      const int a = in[x][3];
      if (a == 255) {
        o[x] = {in[x][0], in[x][1], in[x][2], 255};
      } else if (a != 0) {
        // The resampled colour is not premultiplied, so it is weighted here; 127 rounds the
        // division. 100 at alpha 128 over 232 gives 42391 / 255 = 166.
        for (int c = 0; c < 3; ++c) o[x][c] = static_cast<std::uint8_t>((in[x][c] * a + o[x][c] * (255 - a) + 127) / 255);
      }
    }
  }
  return out;
}

}  // namespace vistrel
