// A main window built on a temporary base folder, in English unless the
// settings text says otherwise, and helpers to answer the dialogs it opens.
#pragma once

#include <QApplication>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "gui/tested_app.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace vistrel::testing {

struct AppUnderTest {
  std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  std::unique_ptr<EnvGuard> env = std::make_unique<EnvGuard>();
  QPointer<QMainWindow> window;
  std::unique_ptr<TestedApp> app;

  // `settings` is appended to a settings.ini that selects `language`; the
  // window opens on `screen`, else on the primary screen.
  explicit AppUnderTest(const std::string& settings = "", const std::string& language = "en",
                        QScreen* screen = nullptr) {
    env->set("LANG", "en_US.UTF-8").set("LANGUAGE", std::nullopt).set("LC_ALL", std::nullopt)
        .set("LC_MESSAGES", std::nullopt).set("HOME", dir->path().string());
    write_file(dir->path() / "settings.ini", "[General]\nlanguage = " + language + "\n\n" + settings);
    // Each window picks its fonts from the application's font, which an
    // earlier window in another language has changed.
    QApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    window = new QMainWindow;
    if (screen) window->setScreen(screen);
    app = std::make_unique<TestedApp>(window, app_paths_in(dir->path()));
  }
  ~AppUnderTest() {
    app.reset();
    delete window.data();
  }
  TestedApp* operator->() const { return app.get(); }
  // Each section's widgets, as the part that owns them keeps them.
  const gui::FileSectionWidgets& files() const { return app->input_controls().widgets(); }
  const gui::OutputFormatWidgets& format() const { return app->option_controls().output_format_widgets(); }
  const gui::ProcessingWidgets& processing() const { return app->option_controls().processing_widgets(); }
  const gui::SiteWidgets& site() const { return app->site_controls().widgets(); }
  const gui::OptionsWidgets& options() const { return app->option_controls().options_widgets(); }
  const gui::OutputResultWidgets& result() const { return app->output_result_pane().widgets(); }
  const gui::ReportingWidgets& reporting() const { return app->run_controller().widgets(); }
  gui::OptionValues& v() const { return app->option_values(); }
  std::string path(const std::string& name) const { return (dir->path() / name).string(); }
  // A file of that name in the base folder (its content does not matter).
  std::string file(const std::string& name) const {
    const auto p = dir->path() / name;
    std::filesystem::create_directories(p.parent_path());
    write_file(p, "x");
    return p.string();
  }
  QString log() const { return reporting().result_text->toPlainText(); }
};

// Runs `act` on the next modal window once it is open (from a timer, since
// the modal loop holds the test until the window closes).
inline void on_next_modal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(20, [act] {
    if (QWidget* modal = QApplication::activeModalWidget()) act(modal);
    else on_next_modal(act);
  });
}

}  // namespace vistrel::testing
