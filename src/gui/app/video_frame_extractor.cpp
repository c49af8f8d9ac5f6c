/*
 * Builds the window's parts in the constructor, connects them through callbacks, and takes the
 * window down again on close. The parts keep the state; this object passes calls between them and
 * collects their values when settings are saved. A self-repeating timer drains the UI queue, which
 * carries the reporter's calls to the widgets. The window's close event and a termination request
 * both end in on_closing, which saves, stops playback, shuts the queue and only then releases the
 * window. The construction order matters, since later parts are handed references to earlier ones.
 */
#include "gui/app/video_frame_extractor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include "core/pipeline/output_directory.h"
#include "core/platform/app_identity.h"
#include "core/platform/paths.h"
#include "core/platform/processes.h"
#include "core/settings/app_settings.h"
#include "core/settings/config_readers.h"
#include "core/settings/settings_file.h"
#include "gui/app/app_icon.h"
#include "gui/app/toolkit_translation.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/window_fit.h"

namespace fs = std::filesystem;

namespace vistrel::gui {
namespace {

constexpr int START_WIDTH = 1200;
constexpr int START_HEIGHT = 900;
constexpr int MIN_WIDTH = 1100;
constexpr int MIN_HEIGHT = 820;

}  // namespace

VideoFrameExtractor::VideoFrameExtractor(QMainWindow* main_window, const AppPaths& app_paths)
    : root_(main_window), paths_(app_paths) {
  settings_path_ = paths_.settings_path;
  // Reading the language rewrites an unreadable file, so keep it first.
  const KeptSettings kept_settings = keep_unreadable_settings(settings_path_);
  language_ = load_language_setting(settings_path_);
  translator_ = Translator(language_);
  // Comes before any widget is built, so that standard texts are already translated when the
  // toolkit looks them up.
  install_toolkit_translation(language_);

  root_->setWindowTitle(qt_text(translator_.tr("app.window_title", "Vistrel v" + std::string(APP_VERSION),
                                               {{"version", std::string(APP_VERSION)}})));
  root_->resize(START_WIDTH, START_HEIGHT);
  root_->setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  setup_icon();
  fonts_ = configure_fonts(language_);

  ui_queue_ = std::make_shared<UiDispatchQueue>();

  const AppSettings loaded = load_app_settings(settings_path_, paths_.default_output_folder, language_);
  // The callback may be asked before run_ exists: run_active() checks the pointer and answers
  // false until the run controller is built below.
  input_list_ = std::make_unique<InputListModel>(translator_, [this] { return run_active(); },
                                                 path_from_text(loaded.last_video_dir),
                                                 path_from_text(loaded.last_image_dir));
  const fs::path output_folder = _ensure_output_directory(path_from_text(loaded.output_folder));
  output_folder_ = std::make_unique<OutputFolderChoice>(
      output_folder, _valid_existing_dir(loaded.last_output_dir, output_folder), [this] { return run_active(); });

  option_values_ = std::make_unique<OptionValues>(loaded, language_);
  reporter_ = std::make_unique<UiReporter>(translator_, ui_queue_);
  update::UpdateCheckerParams update_params;
  update_params.settings_file = settings_path_;
  update_notifier_ = std::make_unique<UpdateNotifier>(root_, translator_, fonts_, ui_queue_, *reporter_,
                                                      [this] { return run_active(); }, [this] { on_closing(); },
                                                      std::move(update_params));
  // The last callback reads input_controls_ and output_result_, which are built further down, so
  // the controller must not call it while it is being constructed.
  run_ = std::make_unique<RunController>(root_, translator_, fonts_, ui_queue_, *reporter_, *option_values_,
                                         *input_list_, *output_folder_,
                                         [this] { return controls_usable_during_run(); });
  site_controls_ = std::make_unique<SiteControls>(*option_values_, translator_, fonts_, language_);
  option_controls_ = std::make_unique<OptionControls>(*option_values_, *input_list_, *site_controls_, *reporter_,
                                                      translator_, fonts_, language_);
  input_controls_ = std::make_unique<InputListControls>(*input_list_, *output_folder_, *reporter_, ui_queue_,
                                                        translator_, fonts_, root_);
  drag_and_drop_ = std::make_unique<DragAndDrop>(*input_controls_, *input_list_, *reporter_, translator_, fonts_);
  output_result_ = std::make_unique<OutputResultPane>(*reporter_, ui_queue_, translator_, fonts_);
  manual_crop_ = std::make_unique<ManualCropControls>(*input_list_, *reporter_, translator_, fonts_, root_);
  trim_ = std::make_unique<TrimControls>(*input_list_, *reporter_, translator_, fonts_, root_);
  language_choice_ = std::make_unique<LanguageChoice>(settings_path_, language_, translator_, root_);

  setup_ui();
  // attach copies the widget pointers, so it has to follow setup_ui. Copied earlier they would be
  // null, and the reporter would go on skipping its calls without any error.
  reporter_->attach(run_->widgets());
  // The run controller was given the reporter, so the way back to the controller is set here, once
  // both exist. The same holds for the output result pane below.
  reporter_->completion_dialog = [this](const std::string& message) { run_->show_completion_dialog(message); };
  reporter_->intermediate_edit_dialog = [this](const std::filesystem::path& folder) {
    run_->show_intermediate_edit_dialog(path_text(folder));
  };
  reporter_->output_result_display = [this](PreparedOutputResult prepared) {
    output_result_->_set_output_result_preview(std::move(prepared));
  };
  reporter_->output_result_clear = [this] { output_result_->_clear_output_result_preview(); };
  connect(run_->widgets().extract_button, &QPushButton::clicked, this, [this] { run_->start_extraction(); });
  connect(run_->widgets().stop_button, &QPushButton::clicked, this, [this] { run_->stop_extraction(); });
  connect(input_controls_->widgets().crop_settings_button, &QPushButton::clicked, this,
          [this] { manual_crop_->open_manual_crop_dialog(); });
  connect(input_controls_->widgets().trim_settings_button, &QPushButton::clicked, this,
          [this] { trim_->open_trim_dialog(input_controls_->selected_input_row()); });
  add_event_listeners();
  drag_and_drop_->setup_drag_and_drop();

  // The outcome of keeping the settings file is logged only now, because neither the translator
  // nor the log existed when the file was checked.
  if (kept_settings.copy)
    reporter_->log_message("log.settings_unreadable_kept",
                           "settings.ini を読み込めなかったため既定の設定を使用します。元のファイルは {path} に保存しました。",
                           {{"path", path_text(*kept_settings.copy)}});
  else if (kept_settings.failure)
    reporter_->log_message("log.settings_unreadable_left",
                           "settings.ini を読み込めなかったため既定の設定を使用します。元の内容を別のファイルに保存できなかったため"
                           "（{error}）、{path} はそのまま残し、今回の設定は保存しません。",
                           {{"path", path_text(settings_path_)}, {"error", *kept_settings.failure}});
  center_window();
  option_controls_->update_interval_info();
  // The first call also arms the timer; nothing else starts the polling.
  _process_ui_queue();
  update_notifier_->schedule_update_check();
  // Close events reach on_closing only from here on, when every part that it and save_app_settings
  // use has been built.
  root_->installEventFilter(this);
  watch_termination_requests();
}

VideoFrameExtractor::~VideoFrameExtractor() {
  // Members are destroyed after this body, so the queue is shut first: its callbacks hold plain
  // pointers to the reporter and the other parts.
  if (ui_queue_) ui_queue_->shutdown();
  if (root_) root_->removeEventFilter(this);
}

fs::path VideoFrameExtractor::resource_path(const std::string& relative) const {
  return paths_.resource_folder / relative;
}

void VideoFrameExtractor::setup_icon() {
  platform::set_app_user_model_id(app_user_model_id());
  // The icon compiled into the program, else app.ico from the resource folder;
  // without either the toolkit's own icon stays.
  const QIcon icon = load_app_icon(EMBEDDED_ICON, resource_path("app.ico"));
  if (icon.isNull()) return;
  // The application's icon serves windows that set none of their own, such as dialogs.
  QApplication::setWindowIcon(icon);
  root_->setWindowIcon(icon);
}

void VideoFrameExtractor::center_window() {
  // Lets pending events such as layout requests run before the window is fitted. User input is
  // left out, so no click or key is handled while the constructor is still at work.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The start size and the minimum where the screen's free area holds them,
  // else what it holds: a 1366 x 768 laptop or a scaled display would
  // otherwise hide Start and the progress below the screen's edge.
  fit_to_screen(root_, {START_WIDTH, START_HEIGHT}, {MIN_WIDTH, MIN_HEIGHT}, WindowPosition::centred_on_screen);
}

void VideoFrameExtractor::open_files(const std::vector<std::string>& paths) {
  drag_and_drop_->add_paths(paths, AddedPathsOrigin::command_line);
}

std::vector<QWidget*> VideoFrameExtractor::controls_usable_during_run() const {
  std::vector<QWidget*> usable = input_controls_->controls_usable_during_run();
  for (QWidget* widget : output_result_->controls_usable_during_run()) usable.push_back(widget);
  return usable;
}

void VideoFrameExtractor::_process_ui_queue() {
  // A false result ends the polling for good, because the timer is not armed again. This is how a
  // shut queue stops it.
  if (!ui_queue_->drain()) return;
  // The window can be destroyed without passing through on_closing; the QPointer is then null and
  // the queue is shut here instead.
  if (!root_) {
    ui_queue_->shutdown();
    return;
  }
  // Single shot, re-armed after each drain: a modal dialog opened by a callback
  // holds the drain, so later entries run after it closes, in order. The timer
  // belongs to this object, so it cannot fire into an application object that
  // is gone while its window lives on.
  QTimer::singleShot(_ui_queue_poll_ms, this, [this] { _process_ui_queue(); });
}

bool VideoFrameExtractor::save_app_settings() const {
  // option_values_ is built after input_list_ and output_folder_, so this one check covers all
  // three. language_choice_ comes later and is not checked: call this only once the constructor
  // has built it.
  if (!option_values_) return false;
  // The option values fill most of the record; the four folders belong to other parts and are
  // added one by one.
  AppSettings live{option_values_->option_settings()};
  live.output_folder = path_text(output_folder_->output_folder());
  live.last_output_dir = path_text(output_folder_->last_output_dir());
  live.last_video_dir = path_text(input_list_->last_video_dir());
  live.last_image_dir = path_text(input_list_->last_image_dir());
  // The namespace is needed because this method's own name hides the free function.
  return vistrel::save_app_settings(settings_path_, live,
                                    {language_, input_list_->input_mode(),
                                     input_list_->_saved_media_animation_fps_settings(), language_choice_->chosen()});
}

void VideoFrameExtractor::on_closing() {
  // Saving comes first, while the parts still hold their values. The result is not used: the
  // window closes even when nothing could be saved.
  save_app_settings();
  // No playback timer may fire into an animation released with the window.
  if (output_result_) output_result_->_stop_output_result_animation();
  ui_queue_->shutdown();
  ui_queue_->set_window_present(false);
  if (root_) {
    // Without the filter, a further close event on the window cannot run this method a second
    // time.
    root_->removeEventFilter(this);
    root_->hide();
    // Deletion is deferred because this often runs inside the delivery of the window's own close
    // event; deleting at once would destroy the object Qt is still working on.
    root_->deleteLater();
  }
}

bool VideoFrameExtractor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_ && event->type() == QEvent::Close) {
    // The event is refused and swallowed, so Qt's own close handling does not run; on_closing
    // hides and releases the window instead.
    event->ignore();
    on_closing();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void VideoFrameExtractor::watch_termination_requests() {
  const int fd = platform::termination_request_fd();
  // A negative descriptor means there is nothing to watch, and closing the window stays the way
  // out.
  if (fd < 0) return;
  termination_notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(termination_notifier_, &QSocketNotifier::activated, this, [this] {
    // Comes first because a read notifier fires again for as long as its descriptor is readable.
    platform::acknowledge_termination_request();
    // Desktop sessions end programs this way: treat it as closing the window,
    // also while a dialog or message box waits for an answer. Its own event
    // loop would otherwise hold the program open after the window is gone.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
    // close() sends the close event that eventFilter turns into on_closing, so settings are saved
    // here too.
    if (root_) root_->close();
  });
}

}  // namespace vistrel::gui
