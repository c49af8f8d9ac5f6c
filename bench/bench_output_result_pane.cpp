// Plays a 150-frame 1280 x 720 GIF in the window's output result pane for
// two loops and prints, per loop, how much later than its frames' own times
// the loop ended, and how long the UI thread was busy. The first loop
// decodes and resamples every frame; the second should show prepared frames
// from the cache only.
#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/settings/app_paths.h"
#include "gui/tested_app.h"
#include "support/animation_files.h"
#include "support/temp_dir.h"

namespace {

constexpr int FRAMES = 150;
constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr int DELAY_CS = 7;  // 70 ms a frame: 10.5 s a loop

// Diagonal bands that move with the frame over a 256-colour ramp: every
// frame differs everywhere, as in real footage.
std::vector<std::uint8_t> make_gif() {
  vistrel::testing::GifRecipe recipe;
  recipe.width = WIDTH;
  recipe.height = HEIGHT;
  for (int c = 0; c < 256; ++c)
    recipe.global_map.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                               static_cast<std::uint8_t>((c * 7) & 255)});
  for (int i = 0; i < FRAMES; ++i) {
    vistrel::testing::GifFrameRecipe frame;
    frame.width = WIDTH;
    frame.height = HEIGHT;
    frame.delay_cs = DELAY_CS;
    frame.pixels.resize(static_cast<std::size_t>(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x)
        frame.pixels[static_cast<std::size_t>(y) * WIDTH + x] = static_cast<std::uint8_t>((x + y + 9 * i) / 5);
    recipe.frames.push_back(std::move(frame));
  }
  return vistrel::testing::write_gif(recipe);
}

// Times every event the UI thread handles.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool handled = QApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool handled = QApplication::notify(receiver, event);
    busy_ += std::chrono::steady_clock::now() - start;
    --depth_;
    if (after_event) after_event();
    return handled;
  }
  std::chrono::steady_clock::duration take_busy() { return std::exchange(busy_, {}); }
  std::function<void()> after_event;

 private:
  int depth_ = 0;
  std::chrono::steady_clock::duration busy_{};
};

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  TimedApplication app(argc, argv);
  vistrel::testing::TempDir dir;
  const auto gif_path = dir / "bench.gif";
  {
    const auto bytes = make_gif();
    std::ofstream(gif_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    std::printf("GIF: %d frames of %dx%d, %d ms each, %.1f MB\n", FRAMES, WIDTH, HEIGHT, DELAY_CS * 10,
                bytes.size() / 1048576.0);
  }
  std::ofstream(dir / "settings.ini") << "[General]\nlanguage = en\n";
  auto* window = new QMainWindow;
  auto extractor = std::make_unique<vistrel::testing::TestedApp>(window, vistrel::app_paths_in(dir.path()));
  window->show();
  QApplication::processEvents();
  vistrel::gui::OutputResultPane& pane = extractor->output_result_pane();

  // Frame 0 of each loop: when it appeared and how busy the thread was since.
  // Our own loop: quitting the application would close (and delete) the window.
  QEventLoop loop;
  std::vector<std::chrono::steady_clock::time_point> loop_starts;
  std::vector<std::chrono::steady_clock::duration> loop_busy;
  int last_shown = -1;
  app.after_event = [&] {
    const int shown = pane.shown_frame_index().value_or(-1);
    if (shown == last_shown) return;
    last_shown = shown;
    if (shown != 0) return;
    loop_starts.push_back(std::chrono::steady_clock::now());
    loop_busy.push_back(app.take_busy());
    if (loop_starts.size() == 3) loop.quit();
  };

  const auto handed_over = std::chrono::steady_clock::now();
  vistrel::InputMetadata record;
  extractor->reporter().show_output_result(gif_path, record, 0);
  app.take_busy();
  QTimer::singleShot(60000, &loop, [&loop] { loop.quit(); });
  loop.exec();

  app.after_event = nullptr;
  const cv::Size canvas = pane._get_output_result_canvas_size();
  std::printf("canvas %dx%d; first frame shown %.1f ms after the hand-over\n", canvas.width, canvas.height,
              ms(loop_starts.empty() ? std::chrono::steady_clock::duration{} : loop_starts[0] - handed_over));
  const double nominal = FRAMES * DELAY_CS * 10.0;
  for (std::size_t i = 1; i < loop_starts.size(); ++i) {
    const double took = ms(loop_starts[i] - loop_starts[i - 1]);
    std::printf("loop %zu: %.1f ms for %.0f ms of frames: %.1f ms late (%.2f ms a frame); UI thread busy %.1f ms "
                "(%.2f ms a frame)\n",
                i, took, nominal, took - nominal, (took - nominal) / FRAMES, ms(loop_busy[i]), ms(loop_busy[i]) / FRAMES);
  }
  std::printf("cache: %zu frames, %.1f MB\n", pane.frame_cache().frame_count(), pane.frame_cache().bytes() / 1048576.0);
  pane._stop_output_result_animation();
  extractor.reset();
  delete window;
  return loop_starts.size() == 3 ? 0 : 1;
}
