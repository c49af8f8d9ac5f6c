// The input-list model on its own: a run freezes it, and entries that leave
// the list take their crop assignments with them.
#include <QTest>

#include "core/crop/manual_crop_assignments.h"
#include "gui/gui_test_registry.h"
#include "gui/inputs/input_list_model.h"

using namespace vistrel;
using namespace vistrel::gui;
using Paths = std::vector<std::string>;

// Drives the list model without a window and checks the paths, mode, crops, ranges and frame rates
// it holds, along with what it tells an observer. The model gets a predicate for whether a run is
// active, and the tests change its answer or fix it. The first test expects refused edits to
// change nothing and notify no one; the others record the sequence of edits and compare it whole,
// so an extra or missing notification fails them too.
class InputListModelTest : public QObject {
  Q_OBJECT

 private slots:
  void aRunRefusesEveryEditAndTellsNobody() {
    const Translator translator(Language::en);
    bool running = false;
    // The predicate reads running by reference, so flipping the variable later freezes or frees
    // this same model.
    InputListModel model(translator, [&running] { return running; }, "/v", "/i");
    int notified = 0;
    model.observe([&notified](InputListEdit) { ++notified; });
    model.add_media_paths({"/v/a.mp4"});
    const std::string key = _manual_crop_key_for_media("/v/a.mp4");
    model._set_manual_crop_for_key(key, CropInfo{0.1, 0, 0, 0});
    model.remember_media_fps_settings({"custom", 12, "auto", 24});
    // Setup edits notify too, so the count restarts here and the later 0 speaks for the refused
    // edits alone.
    notified = 0;

    running = true;
    // Each row turns its edit's result into a bool, true meaning accepted: adders return a count,
    // taking the rates an optional. The text names the row that failed.
    const struct {
      const char* edit;
      std::function<bool()> accepted;
    } edits[] = {
        {"add videos", [&] { return model.add_media_paths({"/v/b.mp4"}) > 0; }},
        {"add images", [&] { return model.add_image_paths({"/i/1.png"}) > 0; }},
        {"remove", [&] { return model.remove_entries({0}); }},
        {"clear", [&] { return model.clear(); }},
        {"crop", [&] { return model._set_manual_crop_for_key(key, std::nullopt); }},
        {"video folder", [&] { return model.set_last_video_dir("/elsewhere"); }},
        {"image folder", [&] { return model.set_last_image_dir("/elsewhere"); }},
        {"remember frame rates", [&] { return model.remember_media_fps_settings({"auto", 1, "auto", 1}); }},
        {"take frame rates", [&] { return model.take_media_fps_settings().has_value(); }},
    };
    for (const auto& e : edits) QVERIFY2(!e.accepted(), e.edit);
    QCOMPARE(model.video_paths(), Paths{"/v/a.mp4"});
    QCOMPARE(model.input_mode(), std::optional<InputMode>(InputMode::media));
    QCOMPARE(model.manual_crop_settings().size(), std::size_t{1});
    QCOMPARE(model.last_video_dir(), std::filesystem::path("/v"));
    QCOMPARE(model.last_image_dir(), std::filesystem::path("/i"));
    // Still 12, so neither remembering new rates nor taking the old ones got through.
    QCOMPARE(model._saved_media_animation_fps_settings()->gif_fps_value, 12);
    QCOMPARE(notified, 0);

    running = false;
    QVERIFY(model.clear());
    QVERIFY(model.video_paths().empty() && !model.input_mode() && model.manual_crop_settings().empty());
    // Clearing paths, mode and crop together counts as one notification, not one for each.
    QCOMPARE(notified, 1);
  }

  void entriesThatLeaveTakeTheirCropsAlong() {
    const Translator translator(Language::en);
    InputListModel model(translator, [] { return false; }, {}, {});
    std::vector<InputListEdit> edits;
    model.observe([&edits](InputListEdit edit) { edits.push_back(edit); });
    const std::string a = _manual_crop_key_for_media("/v/a.mp4");
    const std::string b = _manual_crop_key_for_media("/v/b.mp4");
    model.add_media_paths({"/v/a.mp4", "/v/b.mp4"});
    model._set_manual_crop_for_key(a, CropInfo{0.1, 0, 0, 0});
    model._set_manual_crop_for_key(b, CropInfo{0, 0.2, 0, 0});
    // A duplicate adds 0 entries, yet the observer hears of it as nothing_changed.
    QCOMPARE(model.add_media_paths({"/v/a.mp4"}), 0);
    model.remove_entries({0});
    QCOMPARE(model.video_paths(), Paths{"/v/b.mp4"});
    QVERIFY(!model.manual_crop_settings().contains(a) && model.manual_crop_settings().contains(b));
    // A crop that crops nothing is no assignment.
    model._set_manual_crop_for_key(b, CropInfo{});
    QVERIFY(model.manual_crop_settings().empty());
    model.remove_entries({0});
    QVERIFY(!model.input_mode());
    using enum InputListEdit::Kind;
    // Seven calls, seven edits: two paths added, crop a, crop b, the duplicate, a removed, crop b
    // emptied, b removed. Removing a also drops its crop, but the observer gets only paths_changed
    // for it.
    QVERIFY(edits == (std::vector<InputListEdit>{{paths_changed, 2},
                                                 {crops_changed},
                                                 {crops_changed},
                                                 {nothing_changed},
                                                 {paths_changed},
                                                 {crops_changed},
                                                 {paths_changed}}));

    // The sequence's key names all its images: removing one drops its crop.
    model.add_image_paths({"/i/2.png", "/i/1.png"});
    // The model lists 1.png before 2.png although they were added the other way round, so the key
    // is built from video_paths(). Index 1 below is therefore 2.png, which leaves 1.png without a
    // crop.
    model._set_manual_crop_for_key(_manual_crop_key_for_images(model.video_paths()), CropInfo{0, 0, 0.3, 0});
    model.remove_entries({1});
    QCOMPARE(model.video_paths(), Paths{"/i/1.png"});
    QCOMPARE(model.input_mode(), std::optional<InputMode>(InputMode::images));
    QVERIFY(model.manual_crop_settings().empty());
  }

  void rangesGoWithTheirEntries() {
    const Translator translator(Language::en);
    InputListModel model(translator, [] { return false; }, {}, {});
    std::vector<InputListEdit> edits;
    model.observe([&edits](InputListEdit edit) { edits.push_back(edit); });
    const std::string a = _manual_crop_key_for_media("/v/a.mp4");
    const std::string b = _manual_crop_key_for_media("/v/b.mp4");
    model.add_media_paths({"/v/a.mp4", "/v/b.mp4"});
    model.set_input_range_for_key(a, InputRange{1.0, 2.0});
    model.set_input_range_for_key(b, InputRange{std::nullopt, 5.0});
    // A range that leaves nothing out is no assignment.
    model.set_input_range_for_key(b, InputRange{0.0, std::nullopt});
    // The range of b ended at 5.0; a start of 0.0 without an end replaces it and so erases the
    // entry.
    QVERIFY(!model.input_ranges().contains(b));
    model.set_input_range_for_key(b, InputRange{3.0, std::nullopt});
    model.remove_entries({0});
    QVERIFY(!model.input_ranges().contains(a) && model.input_ranges().contains(b));
    model.clear();
    QVERIFY(model.input_ranges().empty());
    using enum InputListEdit::Kind;
    // The third ranges_changed is the erased range of b, the fourth its new one from 3.0. Removing
    // a and clearing the list drop ranges too, but report only paths_changed.
    QVERIFY(edits == (std::vector<InputListEdit>{{paths_changed, 2},
                                                 {ranges_changed},
                                                 {ranges_changed},
                                                 {ranges_changed},
                                                 {ranges_changed},
                                                 {paths_changed},
                                                 {paths_changed}}));

    // No range is set while a run is active.
    InputListModel busy(translator, [] { return true; }, {}, {});
    QVERIFY(!busy.set_input_range_for_key(a, InputRange{1.0, 2.0}));
    QVERIFY(busy.input_ranges().empty());
  }
};

// The entry is added during static initialization, before main looks the name up.
VISTREL_GUI_TEST(InputListModelTest)
#include "input_list_model_test.moc"
