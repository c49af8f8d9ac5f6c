// The main window's widgets in their start states, the option handlers and
// their order, and what fits the window's minimum size.
#include <QFontDatabase>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <map>


#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "gui/preview/output_result_canvas.h"
#include "gui/widgets/elided_path_label.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;

namespace {

// Records, in order, which of the watched widgets changed in the watched way.
class ChangeLog : public QObject {
 public:
  // Several widgets can share one log, which is what makes their order comparable. The name is
  // kept as a bare pointer, so it must outlive the log; string literals do.
  void watch(QWidget* widget, QEvent::Type type, const char* name) {
    watched_.push_back({widget, type, name});
    widget->installEventFilter(this);
  }
  std::vector<std::string> entries;

 protected:
  // Sees each event before the widget does. Returning false passes it on, so watching does not
  // change how the widget behaves.
  bool eventFilter(QObject* object, QEvent* event) override {
    for (const auto& w : watched_)
      if (w.widget == object && w.type == event->type()) entries.push_back(w.name);
    return false;
  }

 private:
  struct Watch {
    // Kept as QObject because it is compared with the object that eventFilter receives.
    QObject* widget;
    QEvent::Type type;
    const char* name;
  };
  std::vector<Watch> watched_;
};

// QLabel draws its text in the WindowText colour of its palette, so this reads the colour a hint
// is shown in.
QColor text_colour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

}  // namespace

// Every test builds its own AppUnderTest. Its first argument is the text of the saved settings to
// start from, its second the language; without them the window starts with the defaults, in
// English.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void everyNamedWidgetExistsInItsStartState() {
    AppUnderTest t;
    const auto& files = t.files();
    const auto& format = t.format();
    const auto& processing = t.processing();
    const auto& site = t.site();
    const auto& options = t.options();
    const auto& result = t.result();
    // The tests and the code find these widgets by object name, so a renamed or missing one fails
    // here with its name as the message.
    for (const char* name :
         {"video_listbox", "list_scrollbar", "crop_settings_button", "manual_crop_status_label", "output_label",
          "output_folder_open_button", "output_radio_jpg", "output_radio_png", "output_radio_gif", "output_radio_webp",
          "output_detail_label", "output_options_container", "fps_radio_default", "fps_radio_site", "fps_radio_final",
          "final_frame_hint_label", "site_options_frame", "site_preset_combo", "output_notice_label",
          "manual_site_frame", "unit_frame", "unit_label", "unit_radio_frame", "unit_radio_time", "interval_frame",
          "interval_label", "interval_entry", "interval_unit_label", "interval_info_label", "quick_frame",
          "quick_btn_05", "quick_btn_1", "quick_btn_2", "quick_btn_5", "remove_duplicates_check", "threshold_frame",
          "threshold_entry", "auto_crop_letterbox_checkbutton", "animation_options_row",
          "animation_pause_option_frame", "gif_alpha_option_frame", "gif_alpha_threshold_value_label",
          "extract_button", "stop_button", "overall_status_label", "status_label", "progress", "result_text",
          "output_result_canvas", "output_result_controls_frame", "output_result_play_button",
          "output_result_seek_scale", "output_result_frame_label", "output_result_info_label",
          "output_result_open_button"})
      QVERIFY2(t.window->findChild<QWidget*>(name), name);

    // The cast is unchecked: the central widget's layout has to be a grid. The two minimum widths
    // add up to 1000 px, which leaves room for margins in the 1100 px minimum window.
    auto* grid = static_cast<QGridLayout*>(t.window->centralWidget()->layout());
    QCOMPARE(grid->columnStretch(0), 5);
    QCOMPARE(grid->columnStretch(1), 3);
    QCOMPARE(grid->columnMinimumWidth(0), 620);
    QCOMPARE(grid->columnMinimumWidth(1), 380);

    QCOMPARE(files.video_listbox->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(files.video_listbox->count(), 0);
    QCOMPARE(files.output_label->path_text(),
             QString::fromStdString(t->output_folder_choice().output_folder().string()));
    QCOMPARE(files.manual_crop_status_label->text(), QString("Manual Crop: not configured"));
    QVERIFY(!files.crop_settings_button->isEnabled());
    QVERIFY(format.output_radio_jpg->isChecked());
    QVERIFY(processing.fps_radio_default->isChecked());
    QVERIFY(processing.unit_radio_frame->isChecked());
    // The window is not shown in this test, so isVisible would be false for all its children.
    // isHidden tells whether the widget itself was hidden.
    QVERIFY(processing.final_frame_hint_label->isHidden());
    QVERIFY(site.site_options_frame->isHidden());
    QVERIFY(site.output_notice_label->isHidden());
    QVERIFY(site.manual_site_frame->isHidden());
    QVERIFY(!processing.unit_frame->isHidden() && !processing.interval_frame->isHidden() &&
            !processing.quick_frame->isHidden());
    QCOMPARE(processing.interval_entry->text(), QString("1"));
    QCOMPARE(processing.interval_unit_label->text(), QString("frames"));
    QCOMPARE(processing.interval_info_label->text(), QString("(Varies by video)"));
    QCOMPARE(text_colour(processing.interval_info_label), QColor(Qt::blue));
    // The quick buttons stand for seconds, so they are disabled while the interval counts frames.
    QVERIFY(!processing.quick_btn_05->isEnabled() && !processing.quick_btn_5->isEnabled());
    QVERIFY(!options.threshold_entry->isEnabled());
    QCOMPARE(options.threshold_entry->text(), QString("5"));
    QVERIFY(options.animation_options_row->isHidden());
    // The threshold is the last transparent value. At 254 the opaque range is still 255-255; one
    // step more would leave it empty.
    QCOMPARE(options.gif_alpha_threshold_scale->maximum(), 254);
    QCOMPARE(options.gif_alpha_threshold_value_label->text(), QString("0-0 transparent / 1-255 opaque"));
    // Searched by type without a name, since the container holds the details of the current
    // format, here the JPG quality.
    auto* jpg_quality = format.output_options_container->findChild<QComboBox*>();
    QVERIFY(jpg_quality);
    QCOMPARE(jpg_quality->currentText(), QString("95"));
    // A fixed list that takes no typed text, so a saved quality outside it has to be corrected at
    // the start.
    QCOMPARE(jpg_quality->count(), 11);
    QVERIFY(!jpg_quality->isEditable());
    QVERIFY(result.output_result_controls_frame->isHidden());
    QCOMPARE(result.output_result_play_button->text(), QString("Pause"));
    // With no output loaded there is a single slider position and the frame label reads 0/0.
    QCOMPARE(result.output_result_seek_scale->maximum(), 0);
    QCOMPARE(result.output_result_frame_label->text(), QString("0/0"));
    QCOMPARE(result.output_result_info_label->text(), QString("The output will appear here after processing."));
    QVERIFY(!result.output_result_open_button->isEnabled());
    QCOMPARE(site.site_preset_combo->count(), 9);
    QCOMPARE(site.site_preset_combo->currentText(), QString("Pixiv (Ugoira)"));
    QVERIFY(t.window->findChild<QLabel*>("drop_hint_label"));
  }

  void savedSiteOptimisationShowsTheSiteRowsFirst() {
    // A saved fpsmode of -1 stands for site optimisation, so the window has to open with the site
    // rows in place of the interval rows.
    AppUnderTest t("[Processing]\nfpsmode = -1\n\n[SiteOptimization]\nsitepresetkey = manual\n\n");
    const auto& processing = t.processing();
    const auto& site = t.site();
    QVERIFY(!site.site_options_frame->isHidden());
    QVERIFY(!site.manual_site_frame->isHidden());
    QVERIFY(processing.unit_frame->isHidden() && processing.interval_frame->isHidden() &&
            processing.quick_frame->isHidden());
    // The manual limits are absent from the saved settings, so all four read "Not set".
    QCOMPARE(site.output_notice_label->text(),
             QString("Settings: Manual Settings / Manual: frames Not set, size Not set, width Not set, height Not set"));
    QCOMPARE(processing.interval_info_label->text(), QString("(Adjusted automatically for the selected site)"));
    // The hint changes colour along with its text: blue in the start state, this green under site
    // optimisation.
    QCOMPARE(text_colour(processing.interval_info_label), QColor(0, 0x80, 0));
    // The notice follows each keystroke in the manual entries.
    QTest::keyClicks(t.window->findChild<QLineEdit*>("manual_frame_limit_entry"), "300");
    // The typed text reaches the option value without Enter or a change of focus.
    QCOMPARE(t.v().manual_frame_limit.get(), std::string("300"));
    QVERIFY(site.output_notice_label->text().contains("frames 300, size Not set"));
  }

  void valuesTheControlsCannotShowAreCorrected() {
    // 97 is not an entry of the quality list, so the value itself moves to 95 and not just what
    // the box shows.
    AppUnderTest jpg("[Output]\njpgquality = 97\n\n");
    QCOMPARE(jpg.v().jpg_quality_value.get(), std::string("95"));
    // 80 is cut to 50, the most the frame rate allows. The custom mode is saved too because the
    // spin box is disabled under the automatic one.
    AppUnderTest gif("[Output]\noutputformat = gif\n\n[Animation]\ngiffpsmode = custom\ngiffpsvalue = 80\n\n");
    QCOMPARE(gif.v().gif_fps_value.get(), 50);
    QVERIFY(gif.format().gif_fps_spinbox);
    QCOMPARE(gif.format().gif_fps_spinbox->value(), 50);
    QVERIFY(gif.format().gif_fps_spinbox->isEnabled());
    QVERIFY(!gif.options().animation_options_row->isHidden());
    QVERIFY(!gif.options().gif_alpha_option_frame->isHidden());
  }

  void methodObserversRunInTheirOrder() {
    AppUnderTest t;
    // Declared after the window, so it is destroyed first; Qt drops a destroyed event filter from
    // the widgets it watched.
    ChangeLog changes;
    // Each observer is recognised by a change it makes to one widget. ShowToParent is sent even
    // though the window itself is not on screen, so the test need not show it.
    changes.watch(t.site().site_options_frame, QEvent::ShowToParent, "update_output_format_controls");
    changes.watch(t.processing().interval_entry, QEvent::EnabledChange, "update_quick_buttons_state");
    changes.watch(t.processing().interval_info_label, QEvent::PaletteChange, "update_interval_info");
    t.v().fps_mode.set(FPS_MODE_SITE_OPTIMIZE);
    // An exact comparison: a wrong order, a missing change or a repeated one would all fail.
    QCOMPARE(changes.entries, (std::vector<std::string>{"update_output_format_controls", "update_quick_buttons_state",
                                                         "update_interval_info"}));
  }

  void finalFrameOnlyTurnsAnimationFormatsIntoJpg() {
    AppUnderTest t;
    const auto& format = t.format();
    const auto& processing = t.processing();
    processing.fps_radio_final->click();
    QCOMPARE(t.v().fps_mode.get(), FPS_MODE_FINAL_FRAME);
    QVERIFY(!format.output_radio_gif->isEnabled() && !format.output_radio_webp->isEnabled());
    QVERIFY(!processing.interval_entry->isEnabled() && !processing.unit_radio_time->isEnabled());
    QCOMPARE(processing.interval_info_label->text(), QString("(Final frame only)"));
    // Setting the value directly goes round the disabled radio button. The handler has to turn it
    // back to jpg by itself and keep the buttons in step.
    t.v().output_format.set("webp");
    QCOMPARE(t.v().output_format.get(), std::string("jpg"));
    QVERIFY(format.output_radio_jpg->isChecked());
    QVERIFY(!format.output_radio_webp->isChecked());
    // Back in Normal, an animation format disables the method instead.
    processing.fps_radio_default->click();
    format.output_radio_gif->click();
    // The rule works both ways: final frame only rules out GIF and WebP, and choosing GIF rules
    // out final frame only.
    QVERIFY(!processing.fps_radio_final->isEnabled());
    QVERIFY(!processing.final_frame_hint_label->isHidden());
  }

  void sitePresetsDecideTheFormats() {
    AppUnderTest t("[Output]\noutputformat = png\n\n");
    const auto& format = t.format();
    const auto& site = t.site();
    t.v().fps_mode.set(FPS_MODE_SITE_OPTIMIZE);
    // Picking "X (Twitter)" in the list selects its key, which only takes GIF.
    const int x = site.site_preset_combo->findText("X (Twitter)");
    site.site_preset_combo->setCurrentIndex(x);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice by the user.
    emit site.site_preset_combo->activated(x);
    QCOMPARE(t.v().site_preset_key.get(), std::string("x_twitter"));
    // The saved png is not allowed for this preset, so the format moves to gif together with the
    // preset.
    QCOMPARE(t.v().output_format.get(), std::string("gif"));
    QVERIFY(!format.output_radio_jpg->isEnabled() && !format.output_radio_png->isEnabled() &&
            !format.output_radio_webp->isEnabled());
    QVERIFY(site.output_notice_label->text().startsWith("Settings: X (Twitter) / GIF: 15 MB"));

    t.v().site_preset_key.set("manual");
    QVERIFY(!site.manual_site_frame->isHidden());
    t.v().site_preset_key.set("pixiv_ugoira");
    QVERIFY(site.manual_site_frame->isHidden());
    // Leaving the preset does not bring back the png from before: the format stays at the gif it
    // was moved to.
    QCOMPARE(t.v().output_format.get(), std::string("gif"));
    // The key was set from code here, so this checks the other direction, from the value to the
    // list.
    QCOMPARE(site.site_preset_combo->currentText(), QString("Pixiv (Ugoira)"));

    t.v().fps_mode.set(FPS_MODE_NORMAL);
    QVERIFY(site.output_notice_label->isHidden());
    QVERIFY(site.site_options_frame->isHidden());
  }

  void intervalQuickPresetsAndHint() {
    AppUnderTest t;
    const auto& processing = t.processing();
    processing.unit_radio_time->click();
    QCOMPARE(t.v().interval_unit.get(), std::string("time"));
    QCOMPARE(processing.interval_unit_label->text(), QString("seconds"));
    // Counting in seconds is what enables the quick buttons.
    QVERIFY(processing.quick_btn_2->isEnabled());
    processing.quick_btn_2->click();
    QCOMPARE(t.v().frame_interval_value.get(), std::string("2"));
    QCOMPARE(processing.interval_entry->text(), QString("2"));
    processing.quick_btn_05->click();
    QCOMPARE(processing.interval_entry->text(), QString("0.5"));

    processing.interval_entry->clear();
    QTest::keyClicks(processing.interval_entry, "ab");
    // The text is kept as typed and the hint reports it; nothing is corrected while the user is
    // still typing.
    QCOMPARE(processing.interval_info_label->text(), QString("(Invalid value)"));
    processing.unit_radio_frame->click();
    QVERIFY(!processing.quick_btn_2->isEnabled());
    // Called directly because the disabled button can no longer be clicked. In frames the preset
    // must have no effect, so the value stays "ab" and does not become 5.
    t.app->option_controls().set_frame_interval_from_seconds(5);
    QCOMPARE(t.v().frame_interval_value.get(), std::string("ab"));
  }

  void duplicateRemovalAndTransparencyThreshold() {
    AppUnderTest t("[Processing]\nremoveduplicates = true\n\n");
    const auto& options = t.options();
    QVERIFY(options.threshold_entry->isEnabled());
    options.threshold_entry->clear();
    QTest::keyClicks(options.threshold_entry, "12");
    QCOMPARE(t.v().similarity_threshold.get(), 12);
    // Collected once and used again after the click, so the same two labels are checked in both
    // states.
    const QList<QLabel*> threshold_texts = options.threshold_frame->findChildren<QLabel*>();
    QCOMPARE(threshold_texts.size(), 2);  // "Similarity Threshold:" and "(0 = exact match)"
    for (const QLabel* text : threshold_texts) QVERIFY(text->isEnabled());
    options.remove_duplicates_check->click();
    QVERIFY(!t.v().remove_duplicates_var.get());
    QVERIFY(!options.threshold_entry->isEnabled());
    // The row's texts look disabled with the field.
    for (const QLabel* text : threshold_texts) QVERIFY(!text->isEnabled());
    // Switching the removal off disables the field but keeps its number for the next time.
    QCOMPARE(t.v().similarity_threshold.get(), 12);
    // Text that is no number reads as the default, and stays as typed.
    options.threshold_entry->setEnabled(true);
    // Appended to the 12 already there, giving "12x". That is not a number, so the option reads 5,
    // the default, while the field keeps the text. The field was enabled by hand because Qt Test
    // does not type into a disabled widget.
    QTest::keyClicks(options.threshold_entry, "x");
    QCOMPARE(t.v().similarity_threshold.get(), 5);
    QCOMPARE(options.threshold_entry->text(), QString("12x"));

    options.gif_alpha_threshold_scale->setValue(40);
    QCOMPARE(t.v().gif_alpha_threshold.get(), 40);
    // The threshold itself belongs to the transparent side: 40 gives 0-40, and opaque begins at
    // 41.
    QCOMPARE(options.gif_alpha_threshold_value_label->text(), QString("0-40 transparent / 41-255 opaque"));
  }

  void formatDetailsFollowTheFormat() {
    AppUnderTest t;
    const auto& format = t.format();
    const auto& options = t.options();
    format.output_radio_webp->click();
    // Just the current format's spin box exists; the pointer of the other is null. The format
    // reference sees the new pointers after each rebuild, while a widget pointer copied earlier
    // may refer to a deleted one.
    QVERIFY(format.webp_fps_spinbox && !format.gif_fps_spinbox);
    QVERIFY(!format.webp_fps_spinbox->isEnabled());  // automatic frame rate
    // The second radio button of the row, after the automatic choice; the text check below guards
    // this position.
    auto* custom = format.output_options_container->findChildren<QRadioButton*>().at(1);
    QCOMPARE(custom->text(), QString("Custom"));
    custom->click();
    QCOMPARE(t.v().webp_fps_mode.get(), std::string("custom"));
    QVERIFY(format.webp_fps_spinbox->isEnabled());
    QVERIFY(!options.animation_options_row->isHidden());
    QVERIFY(options.gif_alpha_option_frame->isHidden());
    auto* quality = format.output_options_container->findChild<QComboBox*>();
    QCOMPARE(quality->currentText(), QString("Auto"));
    // The rebuilt details keep their place in the keyboard order.
    QCOMPARE(format.output_radio_webp->nextInFocusChain(), static_cast<QWidget*>(quality));
    format.output_radio_png->click();
    QVERIFY(options.animation_options_row->isHidden());
    // PNG has no frame rate, so the rebuild leaves this pointer null and the container's combo box
    // is now the PNG one.
    QVERIFY(!format.webp_fps_spinbox);
    QCOMPARE(format.output_options_container->findChild<QComboBox*>()->currentText(), QString("3"));
  }

  // Keeping the clip's length sets the rate: while it is checked the
  // automatic and custom choices give way; an image sequence has no length
  // to keep, so its check box is off limits.
  void keepClipLengthLeadsTheFrameRate() {
    AppUnderTest t;
    const auto& format = t.format();
    format.output_radio_gif->click();
    // This pointer and the one to the custom button belong to the GIF row. Once WebP is chosen the
    // row is rebuilt, so the later checks go through format again.
    QCheckBox* keep = format.keep_clip_length_check;
    QVERIFY(keep && keep->isEnabled() && !keep->isChecked());
    QCOMPARE(keep->text(), QString("Keep clip length"));
    auto* custom = format.output_options_container->findChildren<QRadioButton*>().at(1);
    custom->click();
    QVERIFY(format.gif_fps_spinbox->isEnabled());

    keep->click();
    QVERIFY(t.v().keep_clip_length.get());
    // The custom mode was picked just before and would enable this field; keeping the length
    // overrules it.
    QVERIFY(!format.gif_fps_spinbox->isEnabled());
    QVERIFY(!custom->isEnabled());
    format.output_radio_webp->click();  // the rebuilt row follows the value
    QVERIFY(format.keep_clip_length_check->isChecked());
    // The new row is built with the option already on, so it has to start disabled without another
    // click.
    QVERIFY(!format.frame_rate_modes->isEnabled());
    format.keep_clip_length_check->click();
    QVERIFY(!t.v().keep_clip_length.get());
    QVERIFY(format.frame_rate_modes->isEnabled());

    // Adding images changes the kind of input while WebP stays selected, so the check box must
    // react to the list and not just to a change of format.
    t->input_list().add_image_paths({t.file("seq/a.png"), t.file("seq/b.png")});
    QVERIFY(format.keep_clip_length_check && !format.keep_clip_length_check->isEnabled());
    QVERIFY(format.keep_clip_length_check->toolTip().startsWith("An image sequence has no length"));
  }

  void keyboardOrderFollowsTheLayout() {
    AppUnderTest t;
    // A selection of widgets in the order they appear in the window. Others in the focus chain are
    // skipped, so a new widget between two of these does not break the test.
    const std::vector<std::string> visual = {
        "video_listbox",     "add_videos_button", "crop_settings_button", "output_folder_open_button",
        "output_radio_jpg",  "output_radio_webp", "fps_radio_default",    "interval_entry",
        "quick_btn_5",       "remove_duplicates_check", "threshold_entry", "auto_crop_letterbox_checkbutton",
        "extract_button",    "stop_button",       "result_text",          "output_result_open_button"};
    std::vector<std::string> chain;
    QWidget* start = t.files().video_listbox;
    QWidget* widget = start;
    // The focus chain is a ring, so the walk ends when it is back at the list box. The body runs
    // once before the test because the start is also the end.
    do {
      const std::string name = widget->objectName().toStdString();
      if (std::find(visual.begin(), visual.end(), name) != visual.end()) chain.push_back(name);
      widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    // The chain starts at the same widget as the list, so the two can be compared as they are; a
    // listed widget missing from the ring fails too.
    QCOMPARE(chain, visual);
  }

  void resizingRedrawsThePreviewAndEnglishFitsTheMinimum() {
    // Site optimisation, GIF and the manual preset together show the site rows, the manual limits
    // and the animation options at once.
    AppUnderTest t("[Processing]\nfpsmode = -1\n\n[Output]\noutputformat = gif\n\n[SiteOptimization]\n"
                   "sitepresetkey = manual\n\n");
    int redraws = 0;
    t.result().output_result_canvas->on_resized = [&redraws] { ++redraws; };
    t.window->show();
    t.window->resize(1100, 820);
    QVERIFY(QTest::qWaitForWindowExposed(t.window));
    // Resize events arrive through the event loop, so the counter is polled and not read once.
    QTRY_VERIFY(redraws > 0);
    QCOMPARE(t.window->size(), QSize(1100, 820));
    // The tallest English layout needs no scrolling and nothing is squeezed.
    auto* scroll = t.window->findChild<QScrollArea*>("option_sections_scroll");
    // The content must get at least its minimum height; together with the hidden scroll bar this
    // shows that it fits without being squeezed.
    QTRY_VERIFY(scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height());
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(t.window->centralWidget()->minimumSizeHint().width() <= 1100);
    for (QWidget* widget : t.window->centralWidget()->findChildren<QWidget*>()) {
      // Hidden widgets have no laid-out size worth checking, and scroll bars are not part of the
      // text layout.
      if (!widget->isVisible() || qobject_cast<QScrollBar*>(widget)) continue;
      const QSize need = widget->minimumSizeHint();
      // An Ignored policy tells the layout to disregard the size hint, so such a widget may be
      // narrower than its hint.
      QVERIFY2(widget->width() >= need.width() || widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored,
               qPrintable(widget->objectName() + " " + widget->metaObject()->className()));
    }
    // The number of redraws so far depends on the events that happened to arrive, so the test asks
    // for growth and not for an exact count.
    const int before = redraws;
    t.window->resize(1300, 900);
    QTRY_VERIFY(redraws > before);
  }

  // The controls whose caption alone does not explain them carry a tooltip,
  // in the window's language.
  void unexplainedControlsHaveTooltipsInBothLanguages() {
    std::map<std::string, QStringList> tips;
    for (const std::string language : {"en", "ja"}) {
      AppUnderTest t("", language);
      QStringList& found = tips[language];
      // The order fixes the indexes used below: 0 threshold, 1 transparency, 2 site preset, then 3
      // for the GIF combo box and 4 for the WebP one.
      found << t.options().threshold_entry->toolTip() << t.options().gif_alpha_threshold_scale->toolTip()
            << t.site().site_preset_combo->toolTip();
      for (const char* format : {"gif", "webp"}) {
        t.v().output_format.set(format);
        // Looked up anew in each round because a change of format rebuilds the container.
        auto* combo = t.format().output_options_container->findChild<QComboBox*>();
        QVERIFY2(combo, format);
        found << combo->toolTip();
      }
    }
    for (int i = 0; i < tips["en"].size(); ++i) {
      QVERIFY2(!tips["en"][i].isEmpty(), qPrintable(QString::number(i)));
      QVERIFY2(!tips["ja"][i].isEmpty(), qPrintable(QString::number(i)));
      // Equal texts would mean that one language shows the other's tooltip.
      QVERIFY2(tips["en"][i] != tips["ja"][i], qPrintable(tips["en"][i]));
    }
    QVERIFY(tips["en"][0].startsWith("How different two images"));
    QVERIFY(tips["ja"][3].startsWith(QString::fromUtf8("1フレームに使う色の数")));
  }

  // fonts-noto-cjk is a dependency (scripts/install-deps.sh): without a
  // Japanese family, Japanese texts fall back to whatever the machine has.
  void japaneseTextsUseAJapaneseFont() {
    if (!QFontDatabase::families().contains("Noto Sans CJK JP"))
      QFAIL("Noto Sans CJK JP is not installed: the fonts-noto-cjk package is a dependency of the window "
            "(scripts/install-deps.sh installs it)");
    AppUnderTest t("", "ja");
    QCOMPARE(t.format().output_radio_gif->text(), QString::fromUtf8("GIFアニメ"));
    QCOMPARE(t.files().manual_crop_status_label->text(), QString::fromUtf8("手動クロップ: 未設定"));
    // These are the families the font asks for, in order of preference. The check above makes sure
    // that the Japanese one is installed.
    const QStringList families = t.format().output_radio_gif->font().families();
    QVERIFY2(families.join(",").contains("CJK JP"), qPrintable(families.join(",")));
  }
};

VISTREL_GUI_TEST(MainWindowTest)
#include "main_window_test.moc"
