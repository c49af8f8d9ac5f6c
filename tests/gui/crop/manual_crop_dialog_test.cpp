// The crop dialog driven like a user would: mouse drags and clicks on the
// canvas, the arrow keys, the source, number and ratio boxes, and the buttons.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gif_lib.h>
#include <opencv2/imgcodecs.hpp>

#include "core/crop/manual_crop.h"
#include "gui/app_fixture.h"
#include "gui/crop/crop_canvas.h"
#include "gui/crop/manual_crop_dialog.h"
#include "gui/gui_test_registry.h"
#include "gui/widgets/separated_text_label.h"
#include "support/animation_files.h"
#include "support/synthetic_video.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;

namespace {

// Synthetic mouse events at canvas points, with the held buttons a real drag carries.
void mouse(QWidget* canvas, QEvent::Type type, CropPoint at, Qt::MouseButtons held) {
  // The same point in canvas and in global coordinates, as a real mouse event carries both.
  const QPointF local(at.x, at.y);
  // A move names no button of its own, since Qt reserves that field for the button that changed;
  // what is still pressed goes in `held`.
  QMouseEvent event(type, local, canvas->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    held, Qt::NoModifier);
  // sendEvent returns after the canvas has handled the event, so a test can check the selection on
  // its next line.
  QApplication::sendEvent(canvas, &event);
}

// Owns one crop dialog for the length of a scope. It must be declared after the AppUnderTest it
// uses, so that it is destroyed before the input list and translator the dialog was given.
struct Dialog {
  // The dialog keeps using the fonts it was given.
  FontSet fonts;
  // A QPointer turns null if the dialog is deleted elsewhere, which makes the delete in the
  // destructor harmless then.
  QPointer<ManualCropDialog> dialog;
  // `fonts` is declared before `dialog`, so it is filled when the dialog is built and still there
  // when the destructor body deletes the dialog.
  explicit Dialog(AppUnderTest& t, FontSet given_fonts = {}) : fonts(std::move(given_fonts)) {
    dialog = new ManualCropDialog(t->input_list()._manual_crop_items(), t->input_list(), t->translator(), fonts,
                                  t.window);
    dialog->show();
    errors = std::make_shared<QStringList>();
    // The lambda holds its own share of the list, so it does not depend on this struct's address
    // or on the order of its members. The title is dropped; tests compare the body.
    dialog->show_error = [errors = errors](const QString&, const QString& body) { errors->append(body); };
  }
  ~Dialog() { delete dialog.data(); }
  std::shared_ptr<QStringList> errors;
  const ManualCropDialogWidgets& w() const { return dialog->widgets(); }
  const CropSelectionEditor& editor() const { return dialog->editor(); }
  // Waits for the preview the controls ask for.
  bool loaded() const {
    // Runs the event loop for up to ten seconds. A preview that fails also ends the loading but
    // leaves no picture, so the result is then false; a test that expects the failure waits on
    // loading() alone.
    return QTest::qWaitFor([this] { return !dialog->loading(); }, 10000) && editor().has_picture();
  }
  // Maps picture pixels to canvas pixels: scale by the drawn size, then add the box's offset. With
  // a 640 pixel wide picture drawn 320 wide at x 10, picture x 100 becomes 10 + 100 * 320 / 640 =
  // 60. It needs a loaded picture, whose size is the divisor.
  CropPoint canvas_point(double x, double y) const {
    const ImageBox& box = editor().image_box();
    const cv::Size p = editor().picture();
    return {box.x + x * box.width / p.width, box.y + y * box.height / p.height};
  }
  // A drag in picture pixels, pressed, moved through the middle and released.
  void drag(CropPoint from, CropPoint to) const {
    QWidget* canvas = w().canvas;
    mouse(canvas, QEvent::MouseButtonPress, canvas_point(from.x, from.y), Qt::LeftButton);
    // The stop halfway gives the canvas two moves per drag, so a result that added up wrongly from
    // move to move would show.
    mouse(canvas, QEvent::MouseMove, canvas_point((from.x + to.x) / 2, (from.y + to.y) / 2), Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, canvas_point(to.x, to.y), Qt::LeftButton);
    // Qt leaves the released button out of the held ones, hence NoButton here.
    mouse(canvas, QEvent::MouseButtonRelease, canvas_point(to.x, to.y), Qt::NoButton);
  }
  // setCurrentIndex alone does not emit activated(), which Qt keeps for choices by the user, so it
  // is emitted by hand. Choosing the index that is already current emits it too.
  void choose(QComboBox* combo, int index) const {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // Selecting everything first makes the typed digits replace the old number instead of adding to
  // it; Return ends the edit.
  void type_number(const QString& text) const {
    QSpinBox* spin = w().number_spin;
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
  }
  // Reads the index back out of the picture shown, so a test learns which frame was really decoded
  // and not just which one was asked for.
  int shown_frame() const { return vistrel::testing::frame_index(dialog->preview_image()); }
};

// Uses the program's own key function, so that tests look up a crop under the key it was stored
// with.
std::string crop_key(const std::string& path) { return _manual_crop_key_for_media(path); }

// Frame sizes as giflib (every frame of a GIF) or OpenCV (a still) reads
// them, one "W x H" per frame: readers of their own, not the ones the run used.
QStringList identify_sizes(const std::filesystem::path& file) {
  // An empty list means the file could not be read; the caller treats that as a failure.
  QStringList sizes;
  if (file.extension() == ".gif") {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) return sizes;
    // Every frame shows the whole screen; a frame that draws only what
    // changed covers part of it, and must lie within it.
    if (DGifSlurp(gif) == GIF_OK)
      for (int i = 0; i < gif->ImageCount; ++i) {
        // SavedImages belongs to the open file and is freed by DGifCloseFile, so the sizes are
        // turned into text before that.
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        // The right and bottom edges may touch the screen's but not pass them: left 28 plus width
        // 100 fits a screen 128 wide, left 29 does not.
        const bool inside = d.Left + d.Width <= gif->SWidth && d.Top + d.Height <= gif->SHeight;
        // The text for a stray frame can never equal a "WxH" size, so the caller's comparison
        // fails and prints the reason.
        sizes << (inside ? QString("%1x%2").arg(gif->SWidth).arg(gif->SHeight) : QString("frame outside the screen"));
      }
    DGifCloseFile(gif, &error);
    return sizes;
  }
  // IMREAD_UNCHANGED also ignores an EXIF rotation, so columns and rows are those stored in the
  // file.
  const cv::Mat still = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
  if (!still.empty()) sizes << QString("%1x%2").arg(still.cols).arg(still.rows);
  return sizes;
}

// The search includes subfolders, and the extension is compared with its dot and in exact case.
std::vector<std::filesystem::path> files_under(const std::filesystem::path& folder, const std::string& extension) {
  std::vector<std::filesystem::path> found;
  // With an error code the iterator does not throw when the folder is missing; the loop has
  // nothing to visit and the result is empty.
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.path().extension() == extension) found.push_back(entry.path());
  // Directory order is unspecified; sorting makes failures come in the same order on each run.
  std::sort(found.begin(), found.end());
  return found;
}

// Accepts every dialog a run opens (the completion dialog) until `done`.
void keep_closing_dialogs(std::shared_ptr<bool> done) {
  // Each tick arms the next one, and the chain ends at the first tick that finds `done` true. The
  // flag is shared because that tick may come after the caller's scope has ended. Timers also fire
  // inside a modal dialog's own event loop, so a dialog that blocks the run is closed as well.
  QTimer::singleShot(50, [done] {
    if (*done) return;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->close();
    keep_closing_dialogs(done);
  });
}

// Writes a GIF of solid frames that cycle through three colours, so neighbouring frames always
// differ.
void write_gif_file(const std::string& path, int width, int height, int frames) {
  testing::GifRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  // GIF colour tables have a power of two entries, so there are four although the frames use only
  // indices 0 to 2.
  recipe.global_map = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {0, 0, 0}};
  for (int i = 0; i < frames; ++i) {
    testing::GifFrameRecipe frame;
    frame.width = width;
    frame.height = height;
    // Each pixel is an index into the colour map: frames 0, 1, 2, 3 get 0, 1, 2, 0.
    frame.pixels.assign(static_cast<std::size_t>(width * height), static_cast<std::uint8_t>(i % 3));
    frame.delay_cs = 10;
    recipe.frames.push_back(frame);
  }
  const auto bytes = testing::write_gif(recipe);
  // Building the string from a range keeps zero bytes, which are common in a GIF.
  testing::write_file(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Each one builds its own window and base
// folder, so no stored crop carries over from one test to the next.
class ManualCropDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void dragsResizesAndMovesFollowTheMouse() {
    AppUnderTest t;
    const std::string video = t.path("clip.avi");
    vistrel::testing::write_video(video, {.frames = 4, .size = {640, 480}});
    t->input_list().add_media_paths({video});
    // A stored crop in the lower right, so that presses elsewhere start a new selection.
    t->input_list()._set_manual_crop_for_key(crop_key(video), CropInfo{0.5, 0, 0.5, 0});
    Dialog d(t);
    QVERIFY(d.loaded());
    // Selections are left, top, right, bottom in source pixels: half of 640 is 320 and half of 480
    // is 240.
    QCOMPARE(d.editor().selection(), std::optional(CropRect{320, 240, 640, 480}));
    QCOMPARE(d.w().selection_label->text(), QString("Selection: 320 x 240px / Source: 640 x 480px"));

    d.choose(d.w().ratio_combo, 1);  // 1:1
    // The largest square in the 320 x 240 selection is 240 wide and stays centred on x 480, giving
    // 360 to 600.
    QCOMPARE(d.editor().selection(), std::optional(CropRect{360, 240, 600, 480}));
    d.drag({100, 100}, {300, 150});
    // The drag covers 200 x 50, and the shorter side sets the square: 50 x 50 from the point of
    // the press.
    QCOMPARE(d.editor().selection(), std::optional(CropRect{100, 100, 150, 150}));

    d.choose(d.w().ratio_combo, 0);  // free
    d.drag({20, 300}, {200, 400});
    QCOMPARE(d.editor().selection(), std::optional(CropRect{20, 300, 200, 400}));
    d.drag({200, 400}, {250, 450});  // the se corner
    QCOMPARE(d.editor().selection(), std::optional(CropRect{20, 300, 250, 450}));
    d.drag({250, 375}, {300, 10});  // the e edge: only the width
    // The press is at half the height, away from the corner handles. The pointer ends at y 10, yet
    // top and bottom stay.
    QCOMPARE(d.editor().selection(), std::optional(CropRect{20, 300, 300, 450}));
    d.drag({100, 350}, {900, 350});  // moved against the right border
    // The press inside the selection moves it. The pointer goes 800 to the right, but the width of
    // 280 is kept, so the left edge stops at 640 - 280 = 360.
    QCOMPARE(d.editor().selection(), std::optional(CropRect{360, 300, 640, 450}));

    // Clicks change nothing: outside the selection, inside it, and beside the picture.
    for (CropPoint at : {CropPoint{50, 50}, CropPoint{500, 400}}) d.drag(at, at);
    // This point is in canvas pixels, not picture pixels, to land in the margin around the
    // picture.
    mouse(d.w().canvas, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton);
    mouse(d.w().canvas, QEvent::MouseButtonRelease, {2, 2}, Qt::NoButton);
    QCOMPARE(d.editor().selection(), std::optional(CropRect{360, 300, 640, 450}));

    // Arrow keys nudge by one source pixel, with Shift by ten, and stop at the border.
    d.w().canvas->setFocus();
    QTest::keyClick(d.w().canvas, Qt::Key_Right);
    QTest::keyClick(d.w().canvas, Qt::Key_Left);
    QTest::keyClick(d.w().canvas, Qt::Key_Up, Qt::ShiftModifier);
    // Right does nothing, as the selection already touches the border at 640; Left then gives 359
    // to 639, and Shift with Up takes 300 to 290.
    QCOMPARE(d.editor().selection(), std::optional(CropRect{359, 290, 639, 440}));

    // Nothing was applied: the stored crop is as it was.
    QCOMPARE(_get_manual_crop_for_key(t->input_list().manual_crop_settings(), crop_key(video)),
             std::optional(CropInfo{0.5, 0, 0.5, 0}));
    QVERIFY(d.errors->isEmpty());
  }

  // The selection text ends the control row (or goes under it in a narrow
  // dialog), in the small font, on two lines that break between the
  // selection and the source, never inside a size; the canvas stays where it
  // is while the text changes.
  void theSelectionTextEndsTheControlRowAndTheCanvasStaysPut() {
    for (const std::string language : {"en", "ja"}) {
      // The language is read from the settings file, so each one needs a new window.
      AppUnderTest t("", language);
      const std::string video = t.path("clip.avi");
      vistrel::testing::write_video(video, {.frames = 2, .size = {1920, 1080}});
      t->input_list().add_media_paths({video});
      FontSet fonts;
      // Two points smaller, so that the font check below can tell the small font from the default
      // one.
      fonts.small.setPointSize(fonts.default_font.pointSize() - 2);
      for (const QSize size : {QSize(ManualCropDialog::MIN_WIDTH, ManualCropDialog::MIN_HEIGHT),
                               QSize(ManualCropDialog::START_WIDTH, ManualCropDialog::START_HEIGHT)}) {
        Dialog d(t, fonts);
        const QString where = QString("%1 at %2x%3").arg(QString::fromStdString(language)).arg(size.width()).arg(size.height());
        // Lays the dialog out, including the rows that rearrange themselves for their width.
        const auto settle = [&] {
          // A row that rearranges itself changes its height and so asks for another layout; one
          // pass would stop before that is done. Only layout requests are delivered here, and
          // other queued events wait.
          for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            d.dialog->layout()->activate();
          }
        };
        d.dialog->resize(size);
        settle();
        // A layout that needs more room than the minimum size would have enlarged the dialog.
        QCOMPARE(d.dialog->size(), size);
        // Before the preview is read the text is empty; its room is kept.
        QVERIFY(d.w().selection_label->text().isEmpty());
        // Taken while the text is still empty, as the reference for the later checks.
        const QRect canvas = d.w().canvas->geometry();
        QVERIFY(d.loaded());
        QLabel* label = d.w().selection_label;
        QCOMPARE(label->font().pointSize(), fonts.small.pointSize());
        // The widgets may have different parents, so their rectangles are compared in the dialog's
        // coordinates.
        auto in_dialog = [&](QWidget* widget) { return QRect(widget->mapTo(d.dialog, QPoint(0, 0)), widget->size()); };
        const QRect ratio = in_dialog(d.w().ratio_combo);
        const QRect text = in_dialog(label);
        // Beside the ratio box where the row has room, else under the row's start.
        const bool beside = text.left() > ratio.right() && ratio.top() <= text.center().y() &&
                            text.center().y() <= ratio.bottom();
        const bool under = text.top() > ratio.bottom() && text.left() == in_dialog(d.w().canvas).left();
        QVERIFY2(beside || under, qPrintable(where));
        // Going under the row is accepted only in a dialog narrower than its starting width.
        QVERIFY2(beside || size.width() < ManualCropDialog::START_WIDTH, qPrintable(where));
        QVERIFY2(text.right() <= in_dialog(d.w().canvas).right(), qPrintable(where));
        QVERIFY2(text.bottom() < in_dialog(d.w().canvas).top(), qPrintable(where));

        const QStringList sizes = {QString::fromUtf8(language == "en" ? "Selection: 1920 x 1080px" : "選択: 1920 x 1080px"),
                                   QString::fromUtf8(language == "en" ? "Source: 1920 x 1080px" : "元画像: 1920 x 1080px")};
        auto* separated = dynamic_cast<SeparatedTextLabel*>(label);
        QVERIFY2(separated, qPrintable(where + ": a label that may break inside a value"));
        const QStringList lines = separated->lines();
        // The separator stays at the end of the first line, and each size is whole on its own
        // line.
        QVERIFY2(lines == QStringList({sizes[0] + " /", sizes[1]}), qPrintable(where + ": " + lines.join(" | ")));
        settle();
        QCOMPARE(d.w().canvas->geometry(), canvas);
        // A drawn selection changes the text, not the canvas.
        d.drag({0, 0}, {1000, 700});  // the nw handle
        QVERIFY(label->text().startsWith(language == "en" ? "Selection: 920 x 380px" : QString::fromUtf8("選択: 920 x 380px")));
        settle();
        QCOMPARE(d.w().canvas->geometry(), canvas);
      }
    }
  }

  void applyApplyAllClearAndClearAll() {
    AppUnderTest t;
    const std::string a = t.path("a.avi"), b = t.path("b.avi");
    vistrel::testing::write_video(a, {.frames = 3, .size = {320, 240}});
    vistrel::testing::write_video(b, {.frames = 3, .size = {160, 120}});
    t->input_list().add_media_paths({a, b});
    Dialog d(t);
    QVERIFY(d.loaded());
    // Reads the rows anew at each call, so the checks see the text after the latest click.
    auto rows = [&] { return QStringList{d.w().item_list->item(0)->text(), d.w().item_list->item(1)->text()}; };
    auto main_rows = [&] {
      return QStringList{t.files().video_listbox->item(0)->text(), t.files().video_listbox->item(1)->text()};
    };
    // A reference, so that later checks see what the buttons have changed.
    const ManualCropMap& crops = t->input_list().manual_crop_settings();

    d.drag({0, 0}, {32, 24});  // the nw handle
    QTest::mouseClick(d.w().apply_button, Qt::LeftButton);
    // 32 of 320 and 24 of 240 are both a tenth.
    QCOMPARE(_get_manual_crop_for_key(crops, crop_key(a)), std::optional(CropInfo{0.1, 0, 0.1, 0}));
    QCOMPARE(rows(), (QStringList{"a.avi [crop]", "b.avi"}));
    QCOMPARE(main_rows(), (QStringList{"a.avi [crop]", "b.avi"}));
    QCOMPARE(t.files().manual_crop_status_label->text(), QString("Manual Crop: 1/2 input(s) configured"));
    QCOMPARE(d.w().item_list->currentRow(), 0);

    // The other input gets the same fractions, not the same pixels, although it is half the size.
    QTest::mouseClick(d.w().apply_all_button, Qt::LeftButton);
    QCOMPARE(_get_manual_crop_for_key(crops, crop_key(b)), std::optional(CropInfo{0.1, 0, 0.1, 0}));
    QCOMPARE(rows(), (QStringList{"a.avi [crop]", "b.avi [crop]"}));
    // Once every input has a manual crop, the letterbox option has nothing left to act on; it
    // comes back below when one input is cleared.
    QVERIFY(!t.options().auto_crop_letterbox_checkbutton->isEnabled());

    // The other input shows its stored crop at its own size; a ratio shapes it.
    d.w().item_list->setCurrentRow(1);
    QVERIFY(d.loaded());
    // A tenth of 160 x 120 is 16 and 12.
    QCOMPARE(d.editor().selection(), std::optional(CropRect{16, 12, 160, 120}));
    d.choose(d.w().ratio_combo, 3);  // 16:9
    // Only the proportion is checked; a box of 144 x 81, for one, fits the stored 144 x 108.
    QCOMPARE(d.editor().selection()->width() / d.editor().selection()->height(), 16.0 / 9.0);
    // Clear acts on the current input alone and resets the ratio box and the selection with it.
    QTest::mouseClick(d.w().clear_button, Qt::LeftButton);
    QCOMPARE(d.w().ratio_combo->currentIndex(), 0);
    QCOMPARE(d.editor().selection(), std::optional(CropRect{0, 0, 160, 120}));
    QCOMPARE(rows(), (QStringList{"a.avi [crop]", "b.avi"}));
    QCOMPARE(main_rows(), (QStringList{"a.avi [crop]", "b.avi"}));
    QVERIFY(t.options().auto_crop_letterbox_checkbutton->isEnabled());

    // Apply with the whole picture selected removes the assignment.
    d.w().item_list->setCurrentRow(0);
    QVERIFY(d.loaded());
    d.drag({32, 24}, {0, 0});
    QTest::mouseClick(d.w().apply_button, Qt::LeftButton);
    QCOMPARE(rows(), (QStringList{"a.avi", "b.avi"}));

    QTest::mouseClick(d.w().apply_all_button, Qt::LeftButton);  // all zero: nothing stored
    QVERIFY(crops.empty());
    d.drag({0, 0}, {100, 100});
    QTest::mouseClick(d.w().apply_all_button, Qt::LeftButton);
    QCOMPARE(crops.size(), std::size_t{2});
    // A ratio is chosen first so that its reset by the next button can be seen.
    d.choose(d.w().ratio_combo, 1);
    QTest::mouseClick(d.w().clear_all_button, Qt::LeftButton);
    QVERIFY(crops.empty());
    QCOMPARE(d.w().ratio_combo->currentIndex(), 0);
    QCOMPARE(rows(), (QStringList{"a.avi", "b.avi"}));
    QCOMPARE(t.files().manual_crop_status_label->text(), QString("Manual Crop: 0/2 input(s) configured"));
  }

  void closingDropsWhatWasNotApplied() {
    AppUnderTest t;
    const std::string video = t.path("clip.avi");
    vistrel::testing::write_video(video, {.frames = 3, .size = {320, 240}});
    t->input_list().add_media_paths({video});
    t->input_list()._set_manual_crop_for_key(crop_key(video), CropInfo{0.25, 0, 0, 0});
    // Each pass opens a new dialog on the same input, once closed by the button and once by
    // Escape.
    for (const bool by_escape : {false, true}) {
      Dialog d(t);
      QVERIFY(d.loaded());
      d.drag({0, 60}, {100, 100});
      // Makes sure the drag did change the selection; otherwise the check of the stored crop would
      // prove nothing.
      QVERIFY(d.editor().selection() != std::optional(CropRect{0, 60, 320, 240}));
      if (by_escape) QTest::keyClick(d.dialog, Qt::Key_Escape);
      else QTest::mouseClick(d.w().close_button, Qt::LeftButton);
      QVERIFY(!d.dialog->isVisible());
      QCOMPARE(_get_manual_crop_for_key(t->input_list().manual_crop_settings(), crop_key(video)),
               std::optional(CropInfo{0.25, 0, 0, 0}));
    }
  }

  void sourceAndFrameNumberOfAVideo() {
    AppUnderTest t;
    const std::string video = t.path("hundred.avi");
    vistrel::testing::write_video(video, {.frames = 100, .size = {96, 64}});
    t->input_list().add_media_paths({video});
    Dialog d(t);
    QVERIFY(d.loaded());
    QCOMPARE(d.w().source_combo->count(), 4);
    QCOMPARE(d.w().source_combo->currentText(), QString("Middle"));
    // The middle of 100 frames is 100 / 2 = 50, counted from 0.
    QCOMPARE(d.shown_frame(), 50);
    QVERIFY(!d.w().number_spin->isEnabled());
    QCOMPARE(d.w().number_caption->text(), QString("Frame number:"));

    const struct {
      int source;
      int frame;
    } sources[] = {{0, 0}, {2, 99}, {1, 50}};
    // The order makes each choice change the picture: it starts at frame 50 and goes to 0, 99 and
    // 50, so a stale preview is noticed.
    for (const auto& s : sources) {
      d.choose(d.w().source_combo, s.source);
      QVERIFY(d.loaded());
      QCOMPARE(d.shown_frame(), s.frame);
      QVERIFY(!d.w().number_spin->isEnabled());
    }
    d.choose(d.w().source_combo, 3);  // Frame number
    QVERIFY(d.w().number_spin->isEnabled());
    // Frame numbers of a video start at 0, so the last of 100 is 99.
    QCOMPARE(d.w().number_spin->maximum(), 99);
    d.type_number("250");
    QVERIFY(d.loaded());
    // A number past the end becomes the last frame.
    QCOMPARE(d.w().number_spin->value(), 99);
    QCOMPARE(d.shown_frame(), 99);
    d.type_number("7");
    QVERIFY(d.loaded());
    QCOMPARE(d.shown_frame(), 7);

    // A new source discards a selection that was not applied.
    d.drag({0, 0}, {20, 20});
    QCOMPARE(d.editor().selection(), std::optional(CropRect{20, 20, 96, 64}));
    // The key steps the number from 7 to 8, which asks for a new preview just as typing does.
    QTest::keyClick(d.w().number_spin, Qt::Key_Up);
    QVERIFY(d.loaded());
    QCOMPARE(d.shown_frame(), 8);
    QCOMPARE(d.editor().selection(), std::optional(CropRect{0, 0, 96, 64}));
    QCOMPARE(d.dialog->preview_signature()->number, 8);
  }

  void imageNumberOfASequenceOfTwelve() {
    AppUnderTest t;
    std::vector<std::string> images;
    for (int i = 1; i <= 12; ++i) {
      // The numbers have no leading zeros, so sorting the names as text would put img9 last; the
      // check of image 12 below would catch that.
      images.push_back(t.path("seq/img" + std::to_string(i) + ".png"));
      // imwrite does not create folders.
      std::filesystem::create_directories(t.path("seq"));
      cv::imwrite(images.back(), vistrel::testing::index_frame(i, {96, 64}));
    }
    t->input_list().add_image_paths(images);
    Dialog d(t);
    QVERIFY(d.loaded());
    // The images form one input with one row, not twelve.
    QCOMPARE(d.w().item_list->item(0)->text(), QString("image files (12)"));
    QCOMPARE(d.w().source_combo->count(), 1);
    QCOMPARE(d.w().source_combo->currentText(), QString("Image number"));
    QCOMPARE(d.w().number_caption->text(), QString("Image number:"));
    QVERIFY(d.w().number_spin->isEnabled());
    // Images are counted from 1, unlike the frames of a video.
    QCOMPARE(d.w().number_spin->minimum(), 1);
    QCOMPARE(d.w().number_spin->maximum(), 12);
    QCOMPARE(d.w().number_spin->value(), 1);
    QCOMPARE(d.shown_frame(), 1);
    d.type_number("12");
    QVERIFY(d.loaded());
    QCOMPARE(d.shown_frame(), 12);
    d.type_number("0");
    QVERIFY(d.loaded());
    QCOMPARE(d.w().number_spin->value(), 1);
    QCOMPARE(d.shown_frame(), 1);
  }

  void aPreviewThatCannotBeReadLeavesTheDialogUsable() {
    AppUnderTest t;
    const std::string gone = t.path("gone.mp4"), good = t.path("good.avi");
    vistrel::testing::write_video(good, {.frames = 3, .size = {96, 64}});
    t->input_list().add_media_paths({gone, good});
    Dialog d(t);
    // loaded() would be false here, as the file was never written, so only the end of loading is
    // awaited.
    QVERIFY(QTest::qWaitFor([&] { return !d.dialog->loading(); }, 10000));
    QCOMPARE(*d.errors, QStringList{"Could not load the preview frame:\n" + QString::fromStdString(gone)});
    QVERIFY(!d.editor().has_picture());
    QVERIFY(d.w().selection_label->text().isEmpty());
    // Without a picture there is no selection to apply, so nothing may be stored.
    QTest::mouseClick(d.w().apply_button, Qt::LeftButton);
    QVERIFY(t->input_list().manual_crop_settings().empty());
    // Every press on the canvas tries again.
    mouse(d.w().canvas, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !d.dialog->loading(); }, 10000));
    // The second error shows that the press started a new attempt.
    QCOMPARE(d.errors->size(), 2);
    d.w().item_list->setCurrentRow(1);
    QVERIFY(d.loaded());
    QCOMPARE(d.errors->size(), 2);
  }

  // A crop drawn in the dialog reaches the run: the outputs have the cropped
  // size, the log says so, and letterbox detection does not run even when on.
  void aCropFromTheDialogReachesTheRun() {
    // The sizes are multiples of ten, so cutting a tenth from each side leaves whole pixels.
    const struct {
      const char* name;
      int width, height;
      const char* output;  // extension of what the run writes
    } cases[] = {{"video", 320, 240, ".jpg"}, {"animated GIF", 160, 120, ".jpg"}, {"image sequence", 160, 120, ".gif"}};
    for (const auto& c : cases) {
      AppUnderTest t;
      const std::string kind = c.name;
      if (kind == "video") {
        const std::string video = t.path("clip.avi");
        vistrel::testing::write_video(video, {.frames = 4, .size = {c.width, c.height}});
        t->input_list().add_media_paths({video});
      } else if (kind == "animated GIF") {
        const std::string gif = t.path("anim.gif");
        write_gif_file(gif, c.width, c.height, 3);
        t->input_list().add_media_paths({gif});
      } else {
        std::filesystem::create_directories(t.path("seq"));
        std::vector<std::string> images;
        for (int i = 1; i <= 3; ++i) {
          images.push_back(t.path("seq/f" + std::to_string(i) + ".png"));
          cv::imwrite(images.back(), vistrel::testing::index_frame(i, {c.width, c.height}));
        }
        t->input_controls().add_images_to_list(images);  // as the window adds them: GIF output
        QCOMPARE(t.v().output_format.get(), std::string("gif"));
      }
      // Turned on so that the missing letterbox line in the log below means the manual crop
      // overrode it.
      t.v().auto_crop_letterbox.set(true);
      {
        Dialog d(t);
        QVERIFY2(d.loaded(), c.name);
        d.drag({0, 0}, {c.width * 0.1, c.height * 0.1});
        // The factor 1.0 makes the values doubles, since braces do not allow narrowing from int.
        // The two drags pull in the upper left and the lower right corner, leaving 32 to 288 by 24
        // to 216 for the 320 x 240 video.
        d.drag({1.0 * c.width, 1.0 * c.height}, {c.width * 0.9, c.height * 0.9});
        QTest::mouseClick(d.w().apply_button, Qt::LeftButton);
        QTest::mouseClick(d.w().close_button, Qt::LeftButton);
      }
      // Set up only after the crop dialog is gone, so that the timer cannot close that one early.
      const auto done = std::make_shared<bool>(false);
      keep_closing_dialogs(done);
      RunController& run = t->run_controller();
      run.start_extraction();
      // The run goes on after start_extraction returns; waiting here keeps the event loop turning
      // for it and for the timer that closes dialogs.
      QVERIFY2(QTest::qWaitFor([&] { return !run._is_processing_running(); }, 120000), c.name);
      *done = true;
      const QString log = t.log();
      QVERIFY2(log.contains("Applying manual crop (top 10.0%, bottom 10.0%, left 10.0%, right 10.0%)."),
               qPrintable(log));
      QVERIFY2(!log.contains("letterbox", Qt::CaseInsensitive), qPrintable(log));
      const auto outputs = files_under(t.path("output"), c.output);
      // Without outputs the loop below would check nothing and pass.
      QVERIFY2(!outputs.empty(), qPrintable(QString(c.name) + "\n" + log));
      // Eight tenths remain: 256x192 for the video and 128x96 for the other two.
      const QString cropped = QString("%1x%2").arg(c.width * 8 / 10).arg(c.height * 8 / 10);
      for (const auto& file : outputs) {
        const QStringList sizes = identify_sizes(file);
        QVERIFY2(!sizes.isEmpty(), qPrintable(QString::fromStdString(file.string())));
        for (const QString& size : sizes) QCOMPARE(size, cropped);
      }
    }
  }

  void theWindowsButtonOpensTheDialogOnlyWithInputs() {
    AppUnderTest t;
    QString box;
    // Must be armed before the dialog is opened, because the opening call returns only once the
    // modal window has closed. Capturing locals by reference works for the same reason.
    vistrel::testing::on_next_modal([&](QWidget* modal) {
      if (auto* message = qobject_cast<QMessageBox*>(modal)) box = message->text();
      modal->close();
    });
    t->manual_crop().open_manual_crop_dialog();  // no inputs: only the box
    QCOMPARE(box, QString("Add video, animation, or image files before setting manual crop."));
    // With no inputs the crop dialog is not left behind, or not created at all.
    QVERIFY(t->manual_crop().dialog() == nullptr);
    const std::string video = t.path("clip.avi");
    vistrel::testing::write_video(video, {.frames = 3, .size = {96, 64}});
    t->input_list().add_media_paths({video});
    QVERIFY(t.files().crop_settings_button->isEnabled());
    QString title;
    QSize size, minimum;
    vistrel::testing::on_next_modal([&](QWidget* modal) {
      title = modal->windowTitle();
      size = modal->size();
      minimum = modal->minimumSize();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    // The click returns after Escape has ended the dialog, so title and sizes are filled by the
    // next line.
    QTest::mouseClick(t.files().crop_settings_button, Qt::LeftButton);
    QCOMPARE(title, QString("Manual Crop Settings"));
    QCOMPARE(size, QSize(1040, 760));
    QCOMPARE(minimum, QSize(900, 650));
    QVERIFY(t->manual_crop().dialog() == nullptr);
  }
};

// The class is defined in a .cpp file, so the moc output that Q_OBJECT needs is included below,
// after the class.
VISTREL_GUI_TEST(ManualCropDialogTest)
#include "manual_crop_dialog_test.moc"
