// Speed and memory of the image layer: the Lanczos resampler against
// OpenCV's resize, the perceptual hash, and sequential reading of animated
// GIF and WebP files, with the peak resident memory while reading.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include <opencv2/imgproc.hpp>

#include "core/analysis/phash.h"
#include "core/imaging/animated_image_reader.h"
#include "core/imaging/lanczos_resampler.h"
#include "support/animation_files.h"

namespace {

// Builds synthetic pictures and animations in memory, so no sample files are needed, and prints
// one line per measurement. Resizing, hashing and reading are all timed by the same helper, which
// makes one untimed run and then averages the repeats. The animation cases also compare the
// process's peak memory before and after, and since that peak never falls, their order affects the
// figures.
double seconds_per_run(const std::function<void()>& run, int repeats) {
  run();  // warm up
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

// ru_maxrss is a high-water mark, in kilobytes on Linux: memory freed in between does not lower
// it.
long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Noise at a sixteenth of the size, enlarged, gives smooth blobs instead of per-pixel noise. Both
// sides must be at least 16, or the small picture is empty; 640x360 starts from 40x22.
cv::Mat picture(int w, int h, int type) {
  cv::Mat small(h / 16, w / 16, type);
  cv::randu(small, 0, 256);
  cv::Mat out;
  cv::resize(small, out, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
  return out;
}

void resize_case(const char* name, const cv::Mat& image, cv::Size size) {
  const double ours = seconds_per_run([&] { (void)vistrel::resize_lanczos(image, size); }, 10);
  cv::Mat out;
  const double lanczos4 = seconds_per_run([&] { cv::resize(image, out, size, 0, 0, cv::INTER_LANCZOS4); }, 10);
  const double area = seconds_per_run([&] { cv::resize(image, out, size, 0, 0, cv::INTER_AREA); }, 10);
  // A ratio above 1 means ours is slower: 6 ms against 3 ms prints x2.00.
  std::printf("resize %-34s %8.2f ms  (OpenCV LANCZOS4 x%.2f, AREA x%.2f)\n", name, ours * 1e3, ours / lanczos4,
              ours / area);
}

void read_case(const char* name, const std::vector<std::uint8_t>& bytes) {
  // Only growth beyond the earlier peak shows, so a case that stays below its predecessor's peak
  // prints +0.
  const long before = peak_rss_kb();
  int frames = 0;
  const double t = seconds_per_run(
      [&] {
        const auto reader = vistrel::open_animated_image(bytes);
        frames = reader->frame_count();
        for (int i = 0; i < frames; ++i) (void)reader->seek(i);
      },
      3);
  std::printf("read %-36s %8.1f frames/s  (%d frames, %.1f MB file, peak RSS +%ld MB)\n", name, frames / t, frames,
              bytes.size() / 1048576.0, (peak_rss_kb() - before) / 1024);
}

}  // namespace

int main() {
  cv::setNumThreads(1);  // both sides single-threaded, so the ratios compare the code
  const cv::Mat bgr = picture(1920, 1080, CV_8UC3);
  cv::Mat bgra;
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  cv::Mat gray;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  resize_case("BGR 1920x1080 -> 640x360", bgr, {640, 360});
  resize_case("BGRA 1920x1080 -> 960x540", bgra, {960, 540});
  // The clone packs the rows together; the bare crop would keep the 1920-pixel row stride.
  resize_case("BGR 640x360 -> 1920x1080", bgr(cv::Rect(0, 0, 640, 360)).clone(), {1920, 1080});
  resize_case("gray 1920x1080 -> 32x32", gray, {32, 32});
  std::printf("phash 1920x1080 BGR                       %8.2f ms\n",
              seconds_per_run([&] { (void)vistrel::compute_phash(bgr); }, 20) * 1e3);

  vistrel::testing::GifRecipe recipe{640, 360, {}, 0, {}};
  for (int i = 0; i < 256; ++i)
    recipe.global_map.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(i * 7)});
  for (int f = 0; f < 200; ++f) {
    vistrel::testing::GifFrameRecipe frame;
    frame.width = 640;
    frame.height = 360;
    // Even frames stay on the canvas (1); odd ones are undone afterwards (3), which makes the
    // reader bring back the earlier canvas.
    frame.disposal = f % 2 ? 3 : 1;
    frame.transparent_index = 0;
    frame.delay_cs = 4;
    const cv::Mat indices = picture(640, 360, CV_8UC1);
    // One byte per pixel in a continuous matrix, so total() is also the byte count: 230400.
    frame.pixels.assign(indices.data, indices.data + indices.total());
    recipe.frames.push_back(std::move(frame));
  }
  read_case("GIF 640x360, 200 frames", vistrel::testing::write_gif(recipe));

  std::vector<cv::Mat> frames;
  std::vector<int> durations;
  for (int f = 0; f < 60; ++f) {
    cv::Mat frame;
    cv::cvtColor(picture(640, 360, CV_8UC3), frame, cv::COLOR_BGR2BGRA);
    frames.push_back(frame);
    durations.push_back(40);
  }
  read_case("WebP 640x360, 60 frames (lossy)", vistrel::testing::write_animated_webp(frames, durations, false));
  return 0;
}
