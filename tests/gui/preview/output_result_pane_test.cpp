// The output result pane in the window: results shown and cleared, stills
// fitted over the checkerboard, and animations played, paused and sought.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <fstream>

#include <opencv2/imgcodecs.hpp>

#include "core/preview/output_result_inspection.h"
#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "support/animation_files.h"
#include "support/synthetic_video.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;

namespace {

// A GIF of w x h whose frames are each one colour of a 4-colour palette;
// `transparent` makes palette entry 3 transparent and frame 0 all of it.
std::vector<std::uint8_t> gif_bytes(int frames, int w, int h, int delay_cs, bool transparent = false) {
  vistrel::testing::GifRecipe recipe;
  recipe.width = w;
  recipe.height = h;
  // Entries 0 to 2 are red, green and blue, and entry 3 is black. Opaque frames take only the
  // first three, so entry 3 can be made transparent without touching them.
  recipe.global_map = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  for (int i = 0; i < frames; ++i) {
    vistrel::testing::GifFrameRecipe frame;
    frame.width = w;
    frame.height = h;
    // Opaque frames cycle through entries 0, 1, 2, 0, so two neighbouring frames differ in colour.
    // With `transparent` each pixel of each frame is entry 3. The cast widens the product before
    // it is taken, so w * h is not computed in int.
    frame.pixels.assign(static_cast<std::size_t>(w) * h, static_cast<std::uint8_t>(transparent ? 3 : i % 3));
    frame.delay_cs = delay_cs;
    if (transparent) frame.transparent_index = 3;
    recipe.frames.push_back(frame);
  }
  return vistrel::testing::write_gif(recipe);
}

std::filesystem::path write_file(const AppUnderTest& t, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const auto path = t.dir->path() / name;
  // The stream is a temporary that ends with this statement, so the bytes are flushed and the file
  // closed before the path is returned. Binary mode keeps bytes that look like line ends from
  // being translated on Windows.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A null label gives an empty string, so a comparison with the expected text fails as a test
// instead of crashing the program.
QString text_of(QLabel* label) { return label ? label->text() : QString(); }

}  // namespace

// Each slot builds its own AppUnderTest, so no result, timer or cached frame carries over from one
// test to the next.
class OutputResultPaneTest : public QObject {
  Q_OBJECT

  static void show(AppUnderTest& t) {
    // Tests that compare canvas sizes or send clicks to widgets call this first, so that the
    // window is laid out and on screen before they measure.
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window));
  }
  // What the processing thread does for a produced file, acted at once on the UI thread.
  static void show_result(AppUnderTest& t, const std::filesystem::path& file, int count) {
    // The metadata record stays at its defaults. `count` is the number of exported images named in
    // the text of a still; the animation tests pass 0, and their text gives frames and seconds
    // instead.
    InputMetadata record;
    t->reporter().show_output_result(file, record, count);
  }
  // The user's drag of the slider to `value`, from press to release.
  static void drag_to(AppUnderTest& t, double value) {
    OutputResultPane& pane = t->output_result_pane();
    // The order matters: press suspends playback, setting the variable moves the position, and
    // release shows the frame. Calling the handlers directly lets a test give a value such as 4.5,
    // which an integer QSlider cannot hold.
    pane._on_output_result_seek_press();
    pane.output_result_seek_var.set(value);
    pane._on_output_result_seek_release();
  }

 private slots:
  void aStillIsFittedCentredAndEnablesOpen() {
    AppUnderTest t;
    show(t);
    const auto& w = t.result();
    QCOMPARE(w.output_result_info_label->text(), QString("The output will appear here after processing."));
    QVERIFY(!w.output_result_open_button->isEnabled());

    const auto still = t.dir->path() / "clip_0001.jpg";
    // cv::Mat takes rows before columns, so this picture is 3000 wide and 2000 high, as the text
    // below states it.
    QVERIFY(cv::imwrite(still.string(), cv::Mat(2000, 3000, CV_8UC3, cv::Scalar(40, 90, 200))));
    show_result(t, still, 37);
    QVERIFY(w.output_result_info_label->text().startsWith("clip_0001.jpg / JPEG / "));
    QVERIFY(w.output_result_info_label->text().endsWith(" / 3000x2000 / Showing first image / 37 image(s) exported"));
    QVERIFY(w.output_result_open_button->isEnabled());
    QVERIFY(w.output_result_controls_frame->isHidden());
    QCOMPARE(t->output_result_pane().current_path(), still.string());

    OutputResultCanvas* canvas = w.output_result_canvas;
    // Kept from before the resize, so that the wait further down can tell when the layout has
    // given the canvas its new size.
    const cv::Size cs = t->output_result_pane()._get_output_result_canvas_size();
    // Reads the canvas size afresh on each call, so the same check serves before and after the
    // resize. A 600x500 canvas gives a scale of min(0.2, 0.25, 1.0) = 0.2, a drawn size of 600x400
    // and an offset of (0, 50). The 1.0 in the minimum means a small picture is never expected to
    // be enlarged.
    auto expect_fitted = [&] {
      const cv::Size size = t->output_result_pane()._get_output_result_canvas_size();
      const double scale = std::min({size.width / 3000.0, size.height / 2000.0, 1.0});
      const QSize drawn(static_cast<int>(3000 * scale), static_cast<int>(2000 * scale));
      QCOMPARE(canvas->picture_size(), drawn);
      QCOMPARE(canvas->picture_offset(), QPoint((size.width - drawn.width()) / 2, (size.height - drawn.height()) / 2));
    };
    expect_fitted();
    // A larger window redraws the still at the canvas's new size.
    t.window->resize(t.window->width() + 200, t.window->height() + 100);
    // The new size arrives through the event loop, so it has to be waited for. Once it has
    // changed, the still must already be redrawn, which is why the next check does not wait.
    QTRY_VERIFY(t->output_result_pane()._get_output_result_canvas_size() != cs);
    expect_fitted();

    // A file that disappeared changes nothing.
    show_result(t, t.dir->path() / "gone.jpg", 1);
    QCOMPARE(t->output_result_pane().current_path(), still.string());
  }

  void aFileThatCannotBeShownSaysSo() {
    AppUnderTest t;
    // Three bytes of text under a .jpg name: the file exists but cannot be decoded. That differs
    // from a file that is gone, which leaves the earlier result in place, whereas this one
    // replaces the text and still enables Open.
    const auto bad = write_file(t, "bad.jpg", {'n', 'o', 't'});
    show_result(t, bad, 1);
    const auto& w = t.result();
    QVERIFY(text_of(w.output_result_info_label).startsWith("Could not display the output result: "));
    QVERIFY(!w.output_result_canvas->has_picture());
    QVERIFY(w.output_result_open_button->isEnabled());
  }

  void transparentPartsShowTheCheckerboard() {
    AppUnderTest t;
    show(t);
    // A single fully transparent frame leaves nothing of the picture's own colour, so any pixel
    // inside its area shows the background.
    show_result(t, write_file(t, "clear.gif", gif_bytes(1, 48, 48, 10, true)), 1);
    OutputResultCanvas* canvas = t.result().output_result_canvas;
    QVERIFY(canvas->has_picture());
    const QImage shot = canvas->grab().toImage();
    const QPoint at = canvas->picture_offset();
    // Both points are measured from the picture's corner, not the canvas's. They lie 12 pixels
    // apart on one row and fall in neighbouring squares, one light and one dark.
    QCOMPARE(QColor(shot.pixel(at + QPoint(2, 2))), QColor(232, 232, 232));
    QCOMPARE(QColor(shot.pixel(at + QPoint(14, 2))), QColor(188, 188, 188));
  }

  void playPauseAndPlayShowsTheNextFrameAtOnce() {
    AppUnderTest t;
    show(t);
    OutputResultPane& pane = t->output_result_pane();
    const auto& w = t.result();
    // Frames of 10 s: the timer stays pending while the test acts.
    show_result(t, write_file(t, "a.gif", gif_bytes(4, 64, 32, 1000)), 0);
    // The delay is in hundredths of a second: 1000 is 10 s a frame, and 4 frames make the 40.0 s
    // shown.
    QVERIFY(text_of(w.output_result_info_label).endsWith(" / 64x32 / 4 frame(s) / 40.0 s"));
    QVERIFY(!w.output_result_controls_frame->isHidden());
    QVERIFY(pane.is_playing());
    QVERIFY(pane.timer_pending());
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(0));
    QCOMPARE(text_of(w.output_result_frame_label), QString("1/4"));
    QCOMPARE(w.output_result_play_button->text(), QString("Pause"));

    // Pausing stops the timer but leaves frame 0 on the canvas, and the button then offers the
    // opposite action.
    QTest::mouseClick(w.output_result_play_button, Qt::LeftButton);
    QVERIFY(!pane.is_playing());
    QVERIFY(!pane.timer_pending());
    QCOMPARE(w.output_result_play_button->text(), QString("Play"));
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(0));

    // Playing again does not wait out the 10 s of frame 0: index 1 is shown within the click
    // itself. The label counts from 1, so index 1 reads "2/4".
    QTest::mouseClick(w.output_result_play_button, Qt::LeftButton);
    QVERIFY(pane.is_playing());
    QVERIFY(pane.timer_pending());
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(1));
    QCOMPARE(text_of(w.output_result_frame_label), QString("2/4"));
  }

  void seekingWhilePlayingAndWhilePaused() {
    AppUnderTest t;
    show(t);
    OutputResultPane& pane = t->output_result_pane();
    const auto& w = t.result();
    show_result(t, write_file(t, "a.gif", gif_bytes(8, 40, 40, 1000)), 0);

    // While playing: the drag moves only the position text; release shows the
    // frame and plays on from there.
    pane._on_output_result_seek_press();
    // No timer may be pending during a drag, or playback could change the frame under the user's
    // hand.
    QVERIFY(!pane.timer_pending());
    pane.output_result_seek_var.set(3.0);
    QCOMPARE(text_of(w.output_result_frame_label), QString("4/8"));
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(0));
    pane._on_output_result_seek_release();
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(3));
    QVERIFY(pane.is_playing());
    QVERIFY(pane.timer_pending());

    // While paused it stays paused.
    pane.toggle_output_result_playback();
    drag_to(t, 6.0);
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(6));
    QVERIFY(!pane.is_playing());
    QVERIFY(!pane.timer_pending());
    QCOMPARE(w.output_result_play_button->text(), QString("Play"));

    // Halves go to the even frame.
    drag_to(t, 4.5);
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(4));
    drag_to(t, 5.5);
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(6));
    QCOMPARE(text_of(w.output_result_frame_label), QString("7/8"));

    // The slider itself: pressing pauses, releasing seeks to where it went.
    pane.toggle_output_result_playback();
    QSlider* slider = w.output_result_seek_scale;
    // How far a press near the right end moves a slider depends on the widget style, so the frame
    // is compared with the value the slider ends on and not with a fixed index.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
    QVERIFY(!pane.timer_pending());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
    QCOMPARE(pane.shown_frame_index(), std::optional<int>(slider->value()));
    QVERIFY(pane.is_playing());
    QVERIFY(pane.timer_pending());
  }

  void playbackLoopsAndCachesEachFrameOncePerSize() {
    AppUnderTest t;
    show(t);
    OutputResultPane& pane = t->output_result_pane();
    const auto& w = t.result();
    // Frames of 10 s; pause and play step to the next frame at once.
    show_result(t, write_file(t, "loop.gif", gif_bytes(3, 30, 20, 1000)), 0);
    // Works only while the pane is playing: the first toggle pauses and the second plays, which
    // shows the next frame at once. From frame 0 it therefore returns 1 without waiting for the
    // timer.
    auto step = [&] {
      pane.toggle_output_result_playback();
      pane.toggle_output_result_playback();
      return *pane.shown_frame_index();
    };
    QCOMPARE(step(), 1);
    QCOMPARE(step(), 2);
    QCOMPARE(text_of(w.output_result_frame_label), QString("3/3"));
    QCOMPARE(step(), 0);  // after the last frame comes the first again
    QCOMPARE(text_of(w.output_result_frame_label), QString("1/3"));
    // Frames 0, 1, 2 and 0 again have been shown, yet the cache holds three entries: the second
    // showing of frame 0 added none.
    QCOMPARE(pane.frame_cache().frame_count(), std::size_t(3));
    QCOMPARE(step(), 1);  // shown from the cache, which now has it as its most recent
    QCOMPARE(pane.frame_cache().order().back(), 1);

    // The timer itself moves on, frame by frame, and loops.
    show_result(t, write_file(t, "fast.gif", gif_bytes(3, 30, 20, 2)), 0);
    // A new animation starts at frame 0, so frame 2 is awaited first. Seeing 0 after that can only
    // mean that playback went round.
    QTRY_COMPARE_WITH_TIMEOUT(pane.shown_frame_index(), std::optional<int>(2), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pane.shown_frame_index(), std::optional<int>(0), 5000);

    // A new size empties the cache and prepares the shown frame again.
    pane.toggle_output_result_playback();
    const cv::Size before = pane._get_output_result_canvas_size();
    t.window->resize(t.window->width() + 120, t.window->height() + 60);
    QTRY_VERIFY(pane._get_output_result_canvas_size() != before);
    QCOMPARE(pane.frame_cache().frame_count(), std::size_t(1));
    QCOMPARE(*pane.frame_cache().canvas_size(), pane._get_output_result_canvas_size());
  }

  void aNewResultStartAndClosingStopTheTimer() {
    AppUnderTest t;
    show(t);
    OutputResultPane& pane = t->output_result_pane();
    const auto& w = t.result();
    const auto gif = write_file(t, "a.gif", gif_bytes(4, 20, 20, 1000));
    const auto still = t.dir->path() / "b.png";
    QVERIFY(cv::imwrite(still.string(), cv::Mat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3))));

    show_result(t, gif, 0);
    QVERIFY(pane.timer_pending());
    show_result(t, still, 1);
    QVERIFY(!pane.timer_pending());
    QVERIFY(!pane.is_animation());
    QVERIFY(w.output_result_controls_frame->isHidden());
    // With a count of 1 the size is followed directly by the count; "Showing first image" appears
    // only in the text of the larger export.
    QVERIFY(text_of(w.output_result_info_label).endsWith(" / 10x10 / 1 image(s) exported"));

    // The animation is shown again so that there is a pending timer to stop; after the still there
    // was none, and the check would prove nothing.
    show_result(t, gif, 0);
    t->reporter()._clear_output_result_preview();
    QVERIFY(!pane.timer_pending());
    QVERIFY(!w.output_result_canvas->has_picture());
    QCOMPARE(text_of(w.output_result_info_label), QString("The output will appear here after processing."));
    QVERIFY(!w.output_result_open_button->isEnabled());

    show_result(t, gif, 0);
    t->on_closing();
    QVERIFY(!pane.timer_pending());
    QVERIFY(!pane.is_animation());
  }

  void aRunClearsThePaneAtStartAndShowsItsStills() {
    AppUnderTest t;
    show(t);
    OutputResultPane& pane = t->output_result_pane();
    const auto& w = t.result();
    show_result(t, write_file(t, "old.gif", gif_bytes(4, 20, 20, 1000)), 0);
    vistrel::testing::write_video(t.dir->path() / "clip.avi", {.frames = 5});
    t->input_list().add_media_paths({(t.dir->path() / "clip.avi").string()});
    // Context object of the timers below: when it is destroyed at the end of the slot, a shot
    // still pending is dropped and cannot run a callback that refers to locals already gone.
    QObject timers;
    // Closes whatever dialogs are visible and arms itself again 20 ms later. Timers also fire
    // inside a modal dialog's own event loop, so a dialog opened by the run cannot hold the test
    // up.
    std::function<void()> close_dialogs = [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->close();
      QTimer::singleShot(20, &timers, close_dialogs);
    };
    close_dialogs();

    RunController& run = t->run_controller();
    run.start_extraction();
    // Checked before waiting for the run, because the finished result later replaces this
    // placeholder text.
    QVERIFY(!pane.timer_pending());
    QCOMPARE(text_of(w.output_result_info_label), QString("The output will appear here after processing."));
    QTRY_VERIFY_WITH_TIMEOUT(!run._is_processing_running(), 20000);
    // The result text gets its own wait after the run has ended. Five frames give five stills, of
    // which only the first is shown.
    QTRY_VERIFY(text_of(w.output_result_info_label).endsWith("Showing first image / 5 image(s) exported"));
    QVERIFY(text_of(w.output_result_info_label).contains(" / JPEG / "));
    QVERIFY(w.output_result_canvas->has_picture());
    QVERIFY(w.output_result_open_button->isEnabled());
  }

  void japaneseTexts() {
    AppUnderTest t("", "ja");
    const auto& w = t.result();
    QCOMPARE(text_of(w.output_result_info_label), QString::fromUtf8("処理完了後に出力結果を表示します。"));
    // Two frames of 5 hundredths each make 0.10 s, shown as 0.1.
    show_result(t, write_file(t, "a.gif", gif_bytes(2, 16, 16, 5)), 0);
    QVERIFY(text_of(w.output_result_info_label).endsWith(QString::fromUtf8(" / 16x16 / 2フレーム / 0.1秒")));
    QCOMPARE(w.output_result_play_button->text(), QString::fromUtf8("停止"));
    t->output_result_pane().toggle_output_result_playback();
    QCOMPARE(w.output_result_play_button->text(), QString::fromUtf8("再生"));
    show_result(t, write_file(t, "bad.gif", {'x'}), 0);
    // The expected message is 15 characters long. Only that much is compared, so whatever the
    // label adds after it does not matter.
    QCOMPARE(text_of(w.output_result_info_label).left(15), QString::fromUtf8("出力結果を表示できませんでした").left(15));
  }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc code included after the class,
// which the next line does.
VISTREL_GUI_TEST(OutputResultPaneTest)
#include "output_result_pane_test.moc"
