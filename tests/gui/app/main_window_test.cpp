// The main window's widgets in their start states, the option handlers and
// their order, and what fits the window's minimum size.
#include <QComboBox>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "gui/app/elided_path_label.h"
#include "gui/app_fixture.h"
#include "gui/gui_test_registry.h"
#include "gui/preview/output_result_canvas.h"

using namespace vistrel;
using namespace vistrel::gui;
using vistrel::testing::AppUnderTest;

namespace {

// Records, in order, which of the watched widgets changed in the watched way.
class ChangeLog : public QObject {
 public:
  void watch(QWidget* widget, QEvent::Type type, const char* name) {
    watched_.push_back({widget, type, name});
    widget->installEventFilter(this);
  }
  std::vector<std::string> entries;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    for (const auto& w : watched_)
      if (w.widget == object && w.type == event->type()) entries.push_back(w.name);
    return false;
  }

 private:
  struct Watch {
    QObject* widget;
    QEvent::Type type;
    const char* name;
  };
  std::vector<Watch> watched_;
};

QColor text_colour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void everyNamedWidgetExistsInItsStartState() {
    AppUnderTest t;
    const MainWindowWidgets& w = t.w();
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

    auto* grid = static_cast<QGridLayout*>(w.main_frame->layout());
    QCOMPARE(grid->columnStretch(0), 5);
    QCOMPARE(grid->columnStretch(1), 3);
    QCOMPARE(grid->columnMinimumWidth(0), 620);
    QCOMPARE(grid->columnMinimumWidth(1), 380);

    QCOMPARE(w.video_listbox->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(w.video_listbox->count(), 0);
    QCOMPARE(w.output_label->path_text(), QString::fromStdString(t->output_folder.string()));
    QCOMPARE(w.manual_crop_status_label->text(), QString("Manual Crop: not configured"));
    QVERIFY(!w.crop_settings_button->isEnabled());
    QVERIFY(w.output_radio_jpg->isChecked());
    QVERIFY(w.fps_radio_default->isChecked());
    QVERIFY(w.unit_radio_frame->isChecked());
    QVERIFY(w.final_frame_hint_label->isHidden());
    QVERIFY(w.site_options_frame->isHidden());
    QVERIFY(w.output_notice_label->isHidden());
    QVERIFY(w.manual_site_frame->isHidden());
    QVERIFY(!w.unit_frame->isHidden() && !w.interval_frame->isHidden() && !w.quick_frame->isHidden());
    QCOMPARE(w.interval_entry->text(), QString("1"));
    QCOMPARE(w.interval_unit_label->text(), QString("frames"));
    QCOMPARE(w.interval_info_label->text(), QString("(Varies by video)"));
    QCOMPARE(text_colour(w.interval_info_label), QColor(Qt::blue));
    QVERIFY(!w.quick_btn_05->isEnabled() && !w.quick_btn_5->isEnabled());
    QVERIFY(!w.threshold_entry->isEnabled());
    QCOMPARE(w.threshold_entry->text(), QString("5"));
    QVERIFY(w.animation_options_row->isHidden());
    QCOMPARE(w.gif_alpha_threshold_scale->maximum(), 254);
    QCOMPARE(w.gif_alpha_threshold_value_label->text(), QString("0-0 transparent / 1-255 opaque"));
    auto* jpg_quality = w.output_options_container->findChild<QComboBox*>();
    QVERIFY(jpg_quality);
    QCOMPARE(jpg_quality->currentText(), QString("95"));
    QCOMPARE(jpg_quality->count(), 11);
    QVERIFY(!jpg_quality->isEditable());
    QVERIFY(w.output_result_controls_frame->isHidden());
    QCOMPARE(w.output_result_play_button->text(), QString("Pause"));
    QCOMPARE(w.output_result_seek_scale->maximum(), 0);
    QCOMPARE(w.output_result_frame_label->text(), QString("0/0"));
    QCOMPARE(w.output_result_info_label->text(), QString("The output will appear here after processing."));
    QVERIFY(!w.output_result_open_button->isEnabled());
    QCOMPARE(w.site_preset_combo->count(), 9);
    QCOMPARE(w.site_preset_combo->currentText(), QString("Pixiv (Ugoira)"));
    QVERIFY(t.window->findChild<QLabel*>("drop_hint_label"));
  }

  void savedSiteOptimisationShowsTheSiteRowsFirst() {
    AppUnderTest t("[Processing]\nfpsmode = -1\n\n[SiteOptimization]\nsitepresetkey = manual\n\n");
    const MainWindowWidgets& w = t.w();
    QVERIFY(!w.site_options_frame->isHidden());
    QVERIFY(!w.manual_site_frame->isHidden());
    QVERIFY(w.unit_frame->isHidden() && w.interval_frame->isHidden() && w.quick_frame->isHidden());
    QCOMPARE(w.output_notice_label->text(),
             QString("Settings: Manual Settings / Manual: frames Not set, size Not set, width Not set, height Not set"));
    QCOMPARE(w.interval_info_label->text(), QString("(Adjusted automatically for the selected site)"));
    QCOMPARE(text_colour(w.interval_info_label), QColor(0, 0x80, 0));
    // The notice follows each keystroke in the manual entries.
    QTest::keyClicks(t.window->findChild<QLineEdit*>("manual_frame_limit_entry"), "300");
    QCOMPARE(t.v().manual_frame_limit.get(), std::string("300"));
    QVERIFY(w.output_notice_label->text().contains("frames 300, size Not set"));
  }

  void valuesTheControlsCannotShowAreCorrected() {
    AppUnderTest jpg("[Output]\njpgquality = 97\n\n");
    QCOMPARE(jpg.v().jpg_quality_value.get(), std::string("95"));
    AppUnderTest gif("[Output]\noutputformat = gif\n\n[Animation]\ngiffpsmode = custom\ngiffpsvalue = 80\n\n");
    QCOMPARE(gif.v().gif_fps_value.get(), 50);
    QVERIFY(gif.w().gif_fps_spinbox);
    QCOMPARE(gif.w().gif_fps_spinbox->value(), 50);
    QVERIFY(gif.w().gif_fps_spinbox->isEnabled());
    QVERIFY(!gif.w().animation_options_row->isHidden());
    QVERIFY(!gif.w().gif_alpha_option_frame->isHidden());
  }

  void methodObserversRunInTheirOrder() {
    AppUnderTest t;
    ChangeLog changes;
    changes.watch(t.w().site_options_frame, QEvent::ShowToParent, "update_output_format_controls");
    changes.watch(t.w().interval_entry, QEvent::EnabledChange, "update_quick_buttons_state");
    changes.watch(t.w().interval_info_label, QEvent::PaletteChange, "update_interval_info");
    t.v().fps_mode.set(FPS_MODE_SITE_OPTIMIZE);
    QCOMPARE(changes.entries, (std::vector<std::string>{"update_output_format_controls", "update_quick_buttons_state",
                                                         "update_interval_info"}));
  }

  void finalFrameOnlyTurnsAnimationFormatsIntoJpg() {
    AppUnderTest t;
    const MainWindowWidgets& w = t.w();
    w.fps_radio_final->click();
    QCOMPARE(t.v().fps_mode.get(), FPS_MODE_FINAL_FRAME);
    QVERIFY(!w.output_radio_gif->isEnabled() && !w.output_radio_webp->isEnabled());
    QVERIFY(!w.interval_entry->isEnabled() && !w.unit_radio_time->isEnabled());
    QCOMPARE(w.interval_info_label->text(), QString("(Final frame only)"));
    t.v().output_format.set("webp");
    QCOMPARE(t.v().output_format.get(), std::string("jpg"));
    QVERIFY(w.output_radio_jpg->isChecked());
    QVERIFY(!w.output_radio_webp->isChecked());
    // Back in Normal, an animation format disables the method instead.
    w.fps_radio_default->click();
    w.output_radio_gif->click();
    QVERIFY(!w.fps_radio_final->isEnabled());
    QVERIFY(!w.final_frame_hint_label->isHidden());
  }

  void sitePresetsDecideTheFormats() {
    AppUnderTest t("[Output]\noutputformat = png\n\n");
    const MainWindowWidgets& w = t.w();
    t.v().fps_mode.set(FPS_MODE_SITE_OPTIMIZE);
    // Picking "X (Twitter)" in the list selects its key, which only takes GIF.
    const int x = w.site_preset_combo->findText("X (Twitter)");
    w.site_preset_combo->setCurrentIndex(x);
    emit w.site_preset_combo->activated(x);
    QCOMPARE(t.v().site_preset_key.get(), std::string("x_twitter"));
    QCOMPARE(t.v().output_format.get(), std::string("gif"));
    QVERIFY(!w.output_radio_jpg->isEnabled() && !w.output_radio_png->isEnabled() && !w.output_radio_webp->isEnabled());
    QVERIFY(w.output_notice_label->text().startsWith("Settings: X (Twitter) / GIF: 15 MB"));

    t.v().site_preset_key.set("manual");
    QVERIFY(!w.manual_site_frame->isHidden());
    t.v().site_preset_key.set("pixiv_ugoira");
    QVERIFY(w.manual_site_frame->isHidden());
    QCOMPARE(t.v().output_format.get(), std::string("gif"));
    QCOMPARE(w.site_preset_combo->currentText(), QString("Pixiv (Ugoira)"));

    t.v().fps_mode.set(FPS_MODE_NORMAL);
    QVERIFY(w.output_notice_label->isHidden());
    QVERIFY(w.site_options_frame->isHidden());
  }

  void intervalQuickPresetsAndHint() {
    AppUnderTest t;
    const MainWindowWidgets& w = t.w();
    w.unit_radio_time->click();
    QCOMPARE(t.v().interval_unit.get(), std::string("time"));
    QCOMPARE(w.interval_unit_label->text(), QString("seconds"));
    QVERIFY(w.quick_btn_2->isEnabled());
    w.quick_btn_2->click();
    QCOMPARE(t.v().frame_interval_value.get(), std::string("2"));
    QCOMPARE(w.interval_entry->text(), QString("2"));
    w.quick_btn_05->click();
    QCOMPARE(w.interval_entry->text(), QString("0.5"));

    w.interval_entry->clear();
    QTest::keyClicks(w.interval_entry, "ab");
    QCOMPARE(w.interval_info_label->text(), QString("(Invalid value)"));
    w.unit_radio_frame->click();
    QVERIFY(!w.quick_btn_2->isEnabled());
    t.app->option_controls->set_frame_interval_from_seconds(5);
    QCOMPARE(t.v().frame_interval_value.get(), std::string("ab"));
  }

  void duplicateRemovalAndTransparencyThreshold() {
    AppUnderTest t("[Processing]\nremoveduplicates = true\n\n");
    const MainWindowWidgets& w = t.w();
    QVERIFY(w.threshold_entry->isEnabled());
    w.threshold_entry->clear();
    QTest::keyClicks(w.threshold_entry, "12");
    QCOMPARE(t.v().similarity_threshold.get(), 12);
    w.remove_duplicates_check->click();
    QVERIFY(!t.v().remove_duplicates_var.get());
    QVERIFY(!w.threshold_entry->isEnabled());
    QCOMPARE(t.v().similarity_threshold.get(), 12);
    // Text that is no number reads as the default, and stays as typed.
    w.threshold_entry->setEnabled(true);
    QTest::keyClicks(w.threshold_entry, "x");
    QCOMPARE(t.v().similarity_threshold.get(), 5);
    QCOMPARE(w.threshold_entry->text(), QString("12x"));

    w.gif_alpha_threshold_scale->setValue(40);
    QCOMPARE(t.v().gif_alpha_threshold.get(), 40);
    QCOMPARE(w.gif_alpha_threshold_value_label->text(), QString("0-40 transparent / 41-255 opaque"));
  }

  void formatDetailsFollowTheFormat() {
    AppUnderTest t;
    const MainWindowWidgets& w = t.w();
    w.output_radio_webp->click();
    QVERIFY(w.webp_fps_spinbox && !w.gif_fps_spinbox);
    QVERIFY(!w.webp_fps_spinbox->isEnabled());  // automatic frame rate
    auto* custom = w.output_options_container->findChildren<QRadioButton*>().at(1);
    QCOMPARE(custom->text(), QString("Custom"));
    custom->click();
    QCOMPARE(t.v().webp_fps_mode.get(), std::string("custom"));
    QVERIFY(w.webp_fps_spinbox->isEnabled());
    QVERIFY(!w.animation_options_row->isHidden());
    QVERIFY(w.gif_alpha_option_frame->isHidden());
    auto* quality = w.output_options_container->findChild<QComboBox*>();
    QCOMPARE(quality->currentText(), QString("Auto"));
    // The rebuilt details keep their place in the keyboard order.
    QCOMPARE(w.output_radio_webp->nextInFocusChain(), static_cast<QWidget*>(quality));
    w.output_radio_png->click();
    QVERIFY(w.animation_options_row->isHidden());
    QVERIFY(!w.webp_fps_spinbox);
    QCOMPARE(w.output_options_container->findChild<QComboBox*>()->currentText(), QString("3"));
  }

  void keyboardOrderFollowsTheLayout() {
    AppUnderTest t;
    const std::vector<std::string> visual = {
        "video_listbox",     "add_videos_button", "crop_settings_button", "output_folder_open_button",
        "output_radio_jpg",  "output_radio_webp", "fps_radio_default",    "interval_entry",
        "quick_btn_5",       "remove_duplicates_check", "threshold_entry", "auto_crop_letterbox_checkbutton",
        "extract_button",    "stop_button",       "result_text",          "output_result_open_button"};
    std::vector<std::string> chain;
    QWidget* start = t.w().video_listbox;
    QWidget* widget = start;
    do {
      const std::string name = widget->objectName().toStdString();
      if (std::find(visual.begin(), visual.end(), name) != visual.end()) chain.push_back(name);
      widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    QCOMPARE(chain, visual);
  }

  void resizingRedrawsThePreviewAndEnglishFitsTheMinimum() {
    AppUnderTest t("[Processing]\nfpsmode = -1\n\n[Output]\noutputformat = gif\n\n[SiteOptimization]\n"
                   "sitepresetkey = manual\n\n");
    int redraws = 0;
    t.w().output_result_canvas->on_resized = [&redraws] { ++redraws; };
    t.window->show();
    t.window->resize(1100, 820);
    QVERIFY(QTest::qWaitForWindowExposed(t.window));
    QTRY_VERIFY(redraws > 0);
    QCOMPARE(t.window->size(), QSize(1100, 820));
    // The tallest English layout needs no scrolling and nothing is squeezed.
    auto* scroll = t.window->findChild<QScrollArea*>("option_sections_scroll");
    QTRY_VERIFY(scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height());
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(t.w().main_frame->minimumSizeHint().width() <= 1100);
    for (QWidget* widget : t.w().main_frame->findChildren<QWidget*>()) {
      if (!widget->isVisible() || qobject_cast<QScrollBar*>(widget)) continue;
      const QSize need = widget->minimumSizeHint();
      QVERIFY2(widget->width() >= need.width() || widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored,
               qPrintable(widget->objectName() + " " + widget->metaObject()->className()));
    }
    const int before = redraws;
    t.window->resize(1300, 900);
    QTRY_VERIFY(redraws > before);
  }

  void japaneseTextsUseAJapaneseFont() {
    AppUnderTest t("", "ja");
    QCOMPARE(t.w().output_radio_gif->text(), QString::fromUtf8("GIFアニメ"));
    QCOMPARE(t.w().manual_crop_status_label->text(), QString::fromUtf8("手動クロップ: 未設定"));
    const QStringList families = t.w().output_radio_gif->font().families();
    QVERIFY2(families.join(",").contains("CJK JP"), qPrintable(families.join(",")));
  }
};

VISTREL_GUI_TEST(MainWindowTest)
#include "main_window_test.moc"
