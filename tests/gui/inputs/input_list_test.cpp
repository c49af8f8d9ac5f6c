// The input list in the window: modes and the switch question, image-sequence
// frame rates, dialogs, removing, the output folder and readiness.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>

#include "core/crop/manual_crop_assignments.h"
#include "core/settings/ini_document.h"
#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "gui/widgets/elided_path_label.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;
using vistrel::testing::on_next_modal;
using Paths = std::vector<std::string>;

namespace {

// Runs the input list inside a whole window and checks how the list model, its controls, the
// format and frame rate options, the status line and the log follow one another. Tests build an
// AppUnderTest, some from settings text, and where needed replace the hooks for questions and for
// file or folder choices. They then act through the controls, the keys or the model itself and
// read back widgets and values. Row texts are compared through rows, which includes the crop
// marks.
QStringList rows(const AppUnderTest& t) {
  QStringList texts;
  for (int i = 0; i < t.files().video_listbox->count(); ++i) texts << t.files().video_listbox->item(i)->text();
  return texts;
}

// Answers the switch question and remembers what it asked.
struct Questions {
  std::vector<std::pair<QString, QString>> asked;
  // Read when a question comes, not at install, so a test can change the answer midway; the
  // default declines.
  bool answer = false;
  void install(AppUnderTest& t) {
    // Captures this, so the object must stay at its address and outlive any question asked through
    // the hook.
    t->input_controls().ask_yes_no = [this](const QString& title, const QString& body) {
      asked.emplace_back(title, body);
      return answer;
    };
  }
};

}  // namespace

class InputListTest : public QObject {
  Q_OBJECT

 private slots:
  void switchingKindsAsksFirst() {
    AppUnderTest t;
    Questions questions;
    questions.install(t);
    InputListControls& inputs = t->input_controls();
    // Videos keep the order in which they were given: b stays before a.
    QCOMPARE(inputs.add_videos_to_list({"/v/b.mp4", "/v/a.mp4"}), 2);
    t->input_list()._set_manual_crop_for_key(_manual_crop_key_for_media("/v/a.mp4"), CropInfo{0.1, 0, 0, 0});

    // Declined, the switch returns 0 and leaves paths, mode, crop and the jpg format as they were.
    QCOMPARE(inputs.add_images_to_list({"/i/1.png"}), 0);
    QCOMPARE(questions.asked.size(), std::size_t{1});
    QCOMPARE(questions.asked[0].first, QString("Switch Input Type"));
    QCOMPARE(questions.asked[0].second,
             QString("The current list contains video/animation files.\nClear it and add image files instead?"));
    QCOMPARE(t->input_list().video_paths(), (Paths{"/v/b.mp4", "/v/a.mp4"}));
    QCOMPARE(t->input_list().input_mode(), std::optional<InputMode>(InputMode::media));
    QCOMPARE(t->input_list().manual_crop_settings().size(), std::size_t{1});
    QCOMPARE(t.v().output_format.get(), std::string("jpg"));

    questions.answer = true;
    // Accepted, the images replace the videos, and the crop goes with them. They are sorted with
    // numbers by value: b2 comes before b10, which plain text order would reverse.
    QCOMPARE(inputs.add_images_to_list({"/i/b10.png", "/i/B1.PNG", "/i/b2.png"}), 3);
    QCOMPARE(t->input_list().video_paths(), (Paths{"/i/B1.PNG", "/i/b2.png", "/i/b10.png"}));
    QCOMPARE(t->input_list().input_mode(), std::optional<InputMode>(InputMode::images));
    QVERIFY(t->input_list().manual_crop_settings().empty());
    QCOMPARE(rows(t), (QStringList{"B1.PNG", "b2.png", "b10.png"}));
    QVERIFY(t.log().endsWith("Added 3 image file(s)\n"
                             "Image sequence input supports GIF or WebP output only; switched to GIF.\n"));

    // Emptied by removal, the list takes either kind without a question.
    t.files().video_listbox->selectAll();
    inputs.remove_selected_inputs();
    QVERIFY(!t->input_list().input_mode());
    QCOMPARE(inputs.add_videos_to_list({"/v/c.mp4"}), 1);
    // One declined and one accepted question make 2; adding to the emptied list asked nothing.
    QCOMPARE(questions.asked.size(), std::size_t{2});
  }

  void anImageSequenceForcesItsFrameRatesAndFormats() {
    // The GIF rate of 12 is the value to watch: 24 while images are listed, 12 in the saved file
    // and 12 again after clearing.
    AppUnderTest t("[Processing]\nfpsmode = -2\n\n[Animation]\ngiffpsmode = custom\ngiffpsvalue = 12\n\n");
    const auto& format = t.format();
    const auto& processing = t.processing();
    const auto& reporting = t.reporting();
    InputListControls& inputs = t->input_controls();
    QCOMPARE(inputs.add_images_to_list({"/i/a.png", "/i/b.png"}), 2);
    QCOMPARE(t.v().fps_mode.get(), FPS_MODE_NORMAL);
    QCOMPARE(t.v().output_format.get(), std::string("gif"));
    QVERIFY(!format.output_radio_jpg->isEnabled() && !format.output_radio_png->isEnabled());
    QVERIFY(!processing.fps_radio_final->isEnabled());
    QVERIFY(processing.unit_frame->isHidden() && processing.interval_frame->isHidden() &&
            processing.quick_frame->isHidden());
    QCOMPARE(t.v().gif_fps_mode.get(), std::string("custom"));
    QCOMPARE(t.v().gif_fps_value.get(), 24);
    // The settings text names no WebP mode, and it is auto again after clearing, so custom here
    // was forced by the sequence.
    QCOMPARE(t.v().webp_fps_mode.get(), std::string("custom"));
    // "Custom" is a plain label, the spin box is usable.
    QVERIFY(format.output_options_container->findChildren<QRadioButton*>().isEmpty());
    bool custom_label = false;
    for (auto* label : format.output_options_container->findChildren<QLabel*>())
      custom_label |= label->text() == "Custom";
    QVERIFY(custom_label);
    QVERIFY(format.gif_fps_spinbox && format.gif_fps_spinbox->isEnabled());
    QCOMPARE(reporting.overall_status_label->text(), QString("2 image(s) selected - ready."));
    QVERIFY(reporting.extract_button->isEnabled());

    // Saved while the sequence is listed, the file keeps the media frame rates.
    QVERIFY(t->save_app_settings());
    const auto saved = IniDocument::parse(vistrel::testing::read_file(t.dir->path() / "settings.ini"));
    // The live values are 24 and custom at this point, so the file has to take these from the
    // remembered media settings.
    QCOMPARE(*saved->section("Animation")->get("giffpsvalue"), std::string("12"));
    QCOMPARE(*saved->section("Animation")->get("webpfpsmode"), std::string("auto"));

    inputs.clear_videos();
    QCOMPARE(t.v().gif_fps_mode.get(), std::string("custom"));
    QCOMPARE(t.v().gif_fps_value.get(), 12);
    QCOMPARE(t.v().webp_fps_mode.get(), std::string("auto"));
    // Once given back, the remembered rates are gone from the model.
    QVERIFY(!t->input_list()._saved_media_animation_fps_settings());
    QCOMPARE(reporting.overall_status_label->text(), QString("Select video/image files and an output folder."));
    QVERIFY(!reporting.extract_button->isEnabled());
    QVERIFY(!processing.unit_frame->isHidden());
  }

  // Whoever edits the list, the options follow it: here the model is edited
  // directly, past the section's buttons and questions.
  void theOptionsFollowTheListModelItself() {
    AppUnderTest t("[Processing]\nfpsmode = -2\n\n[Animation]\ngiffpsvalue = 12\n\n");
    InputListModel& list = t->input_list();
    // No button and no question is involved: an edit of the model alone has to reach the options
    // and the log.
    QCOMPARE(list.add_image_paths({"/i/b.png", "/i/a.png"}), 2);
    QCOMPARE(t.v().output_format.get(), std::string("gif"));
    QCOMPARE(t.v().fps_mode.get(), FPS_MODE_NORMAL);
    QCOMPARE(t.v().gif_fps_mode.get(), std::string("custom"));
    QCOMPARE(t.v().gif_fps_value.get(), 24);
    QVERIFY(!t.format().output_radio_jpg->isEnabled());
    QCOMPARE(t.log(), QString("Added 2 image file(s)\n"
                              "Image sequence input supports GIF or WebP output only; switched to GIF.\n"));

    // One key covers both images, so a single crop configures the whole input and disables
    // automatic letterbox cropping.
    list._set_manual_crop_for_key(_manual_crop_key_for_images(list.video_paths()), CropInfo{0.1, 0, 0, 0});
    QVERIFY(!t.options().auto_crop_letterbox_checkbutton->isEnabled());

    QVERIFY(list.clear());
    // The settings give a rate but no mode, so the sequence's custom and 24 go back to auto and
    // 12.
    QCOMPARE(t.v().gif_fps_mode.get(), std::string("auto"));
    QCOMPARE(t.v().gif_fps_value.get(), 12);
    QVERIFY(t.format().output_radio_jpg->isEnabled());
    // Clearing removed the crop too, so the checkbox is usable again.
    QVERIFY(t.options().auto_crop_letterbox_checkbutton->isEnabled());
  }

  void duplicatesAddNothingButReadinessIsChecked() {
    AppUnderTest t;
    InputListControls& inputs = t->input_controls();
    QCOMPARE(inputs.add_videos_to_list({"/v/a.mp4"}), 1);
    // Emptied so that the ready text below can only come from the second, duplicate add.
    t.reporting().overall_status_label->clear();
    QCOMPARE(inputs.add_videos_to_list({"/v/a.mp4"}), 0);
    // Still one line: the duplicate logs nothing.
    QCOMPARE(t.log(), QString("Added 1 video file(s)\n"));
    QCOMPARE(t.reporting().overall_status_label->text(), QString("1 file(s) selected - ready."));
    QVERIFY(t.reporting().extract_button->isEnabled());
  }

  void cropAssignmentsMarkRowsAndFollowRemovals() {
    AppUnderTest t;
    const auto& files = t.files();
    const auto& options = t.options();
    InputListControls& inputs = t->input_controls();
    inputs.add_videos_to_list({"/v/a.mp4", "/v/b.mp4"});
    QCOMPARE(files.manual_crop_status_label->text(), QString("Manual Crop: 0/2 input(s) configured"));
    QVERIFY(files.crop_settings_button->isEnabled());
    t->input_list()._set_manual_crop_for_key(_manual_crop_key_for_media("/v/a.mp4"), CropInfo{0, 0, 0.25, 0});
    QCOMPARE(rows(t), (QStringList{"a.mp4 [crop]", "b.mp4"}));
    QCOMPARE(files.manual_crop_status_label->text(), QString("Manual Crop: 1/2 input(s) configured"));
    // One of the two inputs still has no crop, so the checkbox stays usable; it is disabled only
    // once b is cropped too.
    QVERIFY(options.auto_crop_letterbox_checkbutton->isEnabled());

    t.v().auto_crop_letterbox.set(true);
    t->input_list()._set_manual_crop_for_key(_manual_crop_key_for_media("/v/b.mp4"), CropInfo{0.1, 0, 0, 0});
    QVERIFY(!options.auto_crop_letterbox_checkbutton->isEnabled());
    // Just the checkbox is disabled; the setting itself stays true.
    QVERIFY(t.v().auto_crop_letterbox.get());

    files.video_listbox->item(0)->setSelected(true);
    // Row 0 is a.mp4; its crop leaves with it and b keeps its own, so the assignments shrink from
    // 2 to 1.
    inputs.remove_selected_inputs();
    QCOMPARE(t->input_list().video_paths(), Paths{"/v/b.mp4"});
    QCOMPARE(t->input_list().manual_crop_settings().size(), std::size_t{1});
    QCOMPARE(rows(t), QStringList{"b.mp4 [crop]"});
  }

  void dialogsFeedTheListAndRememberFolders() {
    AppUnderTest t;
    InputListControls& inputs = t->input_controls();
    QString asked_title, asked_filters;
    Paths answer = {"/x/readme.txt"};
    // Takes answer by reference, so assigning new paths below changes what this same hook returns.
    inputs.choose_files = [&](const QString& title, const std::string&, const QString& filters) {
      asked_title = title;
      asked_filters = filters;
      return std::optional<Paths>(answer);
    };
    const auto home = t->input_list().last_video_dir();
    QString box_text;
    // Set up before select_videos, because the box opens inside that call and has to be closed for
    // it to return.
    on_next_modal([&box_text](QWidget* modal) {
      box_text = static_cast<QMessageBox*>(modal)->text();
      static_cast<QMessageBox*>(modal)->accept();
    });
    inputs.select_videos();
    QCOMPARE(asked_title, QString("Select Videos"));
    QCOMPARE(asked_filters,
             QString("Video & Animation Files (*.mp4 *.avi *.mov *.mkv *.wmv *.flv *.webm *.mpeg *.mpg *.m4v *.ts "
                     "*.3gp *.ogv *.gif *.webp);;All Files (*.*)"));
    QVERIFY(box_text.startsWith("Select supported video or animation files only."));
    // A choice with no usable file leaves the remembered folder alone.
    QCOMPARE(t->input_list().last_video_dir(), home);
    QVERIFY(t->input_list().video_paths().empty());

    answer = {"/x/clips/a.MP4", "/x/b.txt", "/y/c.webm"};
    inputs.select_videos();
    // The upper-case suffix of a.MP4 is accepted and b.txt drops out. The remembered folder is
    // that of the first path, /x/clips, not /y.
    QCOMPARE(t->input_list().video_paths(), (Paths{"/x/clips/a.MP4", "/y/c.webm"}));
    QCOMPARE(t->input_list().last_video_dir(), std::filesystem::path("/x/clips"));

    inputs.choose_files = [&](const QString& title, const std::string&, const QString& filters) {
      asked_title = title;
      asked_filters = filters;
      return std::optional<Paths>();  // cancelled
    };
    inputs.select_images();
    QCOMPARE(asked_title, QString("Select Images"));
    QCOMPARE(asked_filters, QString("Image Files (*.jpg *.jpeg *.png);;All Files (*.*)"));
    QCOMPARE(t->input_list().input_mode(), std::optional<InputMode>(InputMode::media));

    const std::string chosen = t.path("elsewhere");
    std::filesystem::create_directories(chosen);
    inputs.choose_folder = [&](const QString& title, const std::string&) {
      asked_title = title;
      return std::optional<std::string>(chosen);
    };
    inputs.select_output_folder();
    QCOMPARE(asked_title, QString("Select Folder"));
    QCOMPARE(t->output_folder_choice().output_folder(), std::filesystem::path(chosen));
    QCOMPARE(t->output_folder_choice().last_output_dir(), std::filesystem::path(chosen));
    QCOMPARE(t.files().output_label->path_text(), QString::fromStdString(chosen));
    // The 2 are the videos picked earlier, untouched by the cancelled image dialog.
    QCOMPARE(t.reporting().overall_status_label->text(), QString("2 file(s) selected - ready."));
  }

  void deleteAndOpenKeysActLikeTheirButtons() {
    AppUnderTest t;
    t.window->show();
    QApplication::setActiveWindow(t.window);
    // Qt matches shortcuts only in the active window, so the test waits for activation before it
    // sends any key.
    QVERIFY(QTest::qWaitForWindowActive(t.window));
    InputListControls& inputs = t->input_controls();
    inputs.add_videos_to_list({t.file("a.mp4"), t.file("b.mp4")});
    QListWidget* list = t.files().video_listbox;
    list->setFocus();
    // Makes a.mp4 the current and selected row, which is what Delete then removes.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(rows(t), QStringList{"b.mp4"});

    QString asked_title;
    inputs.choose_files = [&](const QString& title, const std::string&, const QString&) {
      asked_title = title;
      // No value stands for a cancelled dialog; the title alone shows that the key opened the
      // video choice.
      return std::optional<Paths>();
    };
    QTest::keyClick(list, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(asked_title, QString("Select Videos"));
  }

  void nothingChangesDuringARun() {
    AppUnderTest t;
    InputListControls& inputs = t->input_controls();
    inputs.add_videos_to_list({"/v/a.mp4"});
    // The video goes in before the run starts, since afterwards the list would refuse it.
    t->run_controller().begin_run();
    bool dialog_opened = false;
    // Both hooks record the call and return a usable choice, so a dialog that got through would
    // show in the flag and could change the list or the folder.
    inputs.choose_files = [&](const QString&, const std::string&, const QString&) {
      dialog_opened = true;
      return std::optional<Paths>(Paths{"/v/b.mp4"});
    };
    inputs.choose_folder = [&](const QString&, const std::string&) {
      dialog_opened = true;
      return std::optional<std::string>("/tmp");
    };
    QCOMPARE(inputs.add_videos_to_list({"/v/c.mp4"}), 0);
    inputs.select_videos();
    inputs.select_output_folder();
    inputs.clear_videos();
    // Selects the row first; with nothing selected the removal would have nothing to do and prove
    // nothing.
    t.files().video_listbox->selectAll();
    inputs.remove_selected_inputs();
    QVERIFY(!dialog_opened);
    QCOMPARE(t->input_list().video_paths(), Paths{"/v/a.mp4"});
    // Refusals through the controls log nothing, unlike a drop during a run, which writes a line.
    QCOMPARE(t.log(), QString("Added 1 video file(s)\n"));
  }
};

VISTREL_GUI_TEST(InputListTest)
#include "input_list_test.moc"
