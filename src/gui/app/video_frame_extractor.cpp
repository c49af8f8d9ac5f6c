#include "gui/app/video_frame_extractor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "core/pipeline/output_directory.h"
#include "core/platform/app_identity.h"
#include "core/platform/paths.h"
#include "core/platform/platform.h"
#include "core/inputs/open_folder.h"
#include "core/settings/config_readers.h"
#include "gui/app/toolkit_translation.h"
#include "gui/inputs/drag_and_drop.h"
#include "gui/inputs/input_controls.h"
#include "gui/options/option_controls.h"
#include "gui/options/site_controls.h"

namespace fs = std::filesystem;

namespace vistrel::gui {
namespace {

constexpr int START_WIDTH = 1200;
constexpr int START_HEIGHT = 900;
constexpr int MIN_WIDTH = 1100;
constexpr int MIN_HEIGHT = 820;

// Compiled into the executable, so that an installed program always has its icon.
constexpr const char* EMBEDDED_ICON = ":/vistrel/app.png";

}  // namespace

VideoFrameExtractor::VideoFrameExtractor(QMainWindow* main_window, const AppPaths& app_paths)
    : root(main_window), paths(app_paths) {
  last_output_dir = paths.default_output_folder;
  settings_path = paths.settings_path;
  language = load_language_setting(settings_path);
  translator = Translator(language);
  install_toolkit_translation(language);

  root->setWindowTitle(qt_text(translator.tr("app.window_title", "Vistrel v" + std::string(APP_VERSION),
                                             {{"version", std::string(APP_VERSION)}})));
  root->resize(START_WIDTH, START_HEIGHT);
  root->setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  setup_icon();
  fonts = configure_fonts(language);

  ui_queue = std::make_shared<UiDispatchQueue>();

  const AppSettings loaded = load_app_settings(settings_path, paths.default_output_folder, language);
  last_video_dir = path_from_text(loaded.last_video_dir);
  last_image_dir = path_from_text(loaded.last_image_dir);
  output_folder = _ensure_output_directory(path_from_text(loaded.output_folder));
  last_output_dir = _valid_existing_dir(loaded.last_output_dir, output_folder);

  option_values = std::make_unique<OptionValues>(loaded, language);
  reporter = std::make_unique<UiReporter>(translator, ui_queue);
  option_controls = std::make_unique<OptionControls>(*this);
  site_controls = std::make_unique<SiteControls>(*this);
  input_controls = std::make_unique<InputListControls>(*this);
  drag_and_drop = std::make_unique<DragAndDrop>(*this);

  setup_ui(*this);
  reporter->attach(widgets.reporting);
  reporter->completion_dialog = [this](const std::string& message) { show_completion_dialog(message); };
  reporter->intermediate_edit_dialog = [this](const std::filesystem::path& folder) {
    show_intermediate_edit_dialog(path_text(folder));
  };
  connect(widgets.reporting.extract_button, &QPushButton::clicked, this, [this] { start_extraction(); });
  connect(widgets.reporting.stop_button, &QPushButton::clicked, this, [this] { stop_extraction(); });
  add_event_listeners();
  drag_and_drop->setup_drag_and_drop();

  center_window();
  option_controls->update_interval_info();
  _process_ui_queue();
  root->installEventFilter(this);
  watch_termination_requests();
}

VideoFrameExtractor::~VideoFrameExtractor() {
  if (ui_queue) ui_queue->shutdown();
  if (root) root->removeEventFilter(this);
}

fs::path VideoFrameExtractor::resource_path(const std::string& relative) const {
  return paths.resource_folder / relative;
}

void VideoFrameExtractor::setup_icon() {
  platform::set_app_user_model_id(app_user_model_id());
  QIcon icon(EMBEDDED_ICON);
  if (icon.isNull()) {
    const fs::path ico = resource_path("app.ico");
    std::error_code ec;
    if (fs::exists(ico, ec)) icon = QIcon(QString::fromStdString(path_text(ico)));
  }
  if (icon.isNull()) return;
  QApplication::setWindowIcon(icon);
  root->setWindowIcon(icon);
}

void VideoFrameExtractor::center_window() {
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const QScreen* screen = root->screen() ? root->screen() : QApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->geometry();
  const int width = root->width();
  const int height = root->height();
  root->move(available.x() + available.width() / 2 - width / 2, available.y() + available.height() / 2 - height / 2);
}

void VideoFrameExtractor::_process_ui_queue() {
  if (!ui_queue->drain()) return;
  if (!root) {
    ui_queue->shutdown();
    return;
  }
  // Single shot, re-armed after each drain: a modal dialog opened by a callback
  // holds the drain, so later entries run after it closes, in order. The timer
  // belongs to this object, so it cannot fire into an application object that
  // is gone while its window lives on.
  QTimer::singleShot(_ui_queue_poll_ms, this, [this] { _process_ui_queue(); });
}

void VideoFrameExtractor::check_ready() { input_controls->check_ready(); }

bool VideoFrameExtractor::open_folder(const std::string& path) { return vistrel::open_folder(path, *reporter); }

bool VideoFrameExtractor::save_app_settings() const {
  if (!option_values) return false;
  AppSettings live{option_values->option_settings()};
  live.output_folder = path_text(output_folder);
  live.last_output_dir = path_text(last_output_dir);
  live.last_video_dir = path_text(last_video_dir);
  live.last_image_dir = path_text(last_image_dir);
  return vistrel::save_app_settings(settings_path, live, {language, input_mode, _saved_media_animation_fps_settings});
}

void VideoFrameExtractor::on_closing() {
  save_app_settings();
  ui_queue->shutdown();
  ui_queue->set_window_present(false);
  if (root) {
    root->removeEventFilter(this);
    root->hide();
    root->deleteLater();
  }
}

bool VideoFrameExtractor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root && event->type() == QEvent::Close) {
    event->ignore();
    on_closing();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void VideoFrameExtractor::watch_termination_requests() {
  const int fd = platform::termination_request_fd();
  if (fd < 0) return;
  termination_notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(termination_notifier_, &QSocketNotifier::activated, this, [this] {
    platform::acknowledge_termination_request();
    // Desktop sessions end programs this way: treat it as closing the window.
    if (root) root->close();
  });
}

}  // namespace vistrel::gui
