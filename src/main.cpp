// vistrel: the desktop application. `vistrel FILE...` starts with those files in
// the input list; every start opens a window of its own.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform/memory_allocator.h"
#include "core/imaging/decoder_log.h"
#include "core/platform/app_identity.h"
#include "core/platform/platform.h"
#include "core/settings/app_paths.h"
#include "gui/app/launch_files.h"
#include "gui/app/video_frame_extractor.h"

int main(int argc, char** argv) {
  // Answered before any window or display is needed, as other programs do.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", vistrel::APP_NAME.data(), vistrel::APP_VERSION.data());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs("Usage: vistrel [FILE]...\n"
               "Opens the Vistrel window with the given videos, animations, images or folders\n"
               "in the input list, as if they had been dropped on it.\n"
               "vistrel-cli does the same work without a window.\n",
               stdout);
    return 0;
  }
  // OpenCV reads this when it first loads its codecs.
  ::setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
  vistrel::configure_decoder_log();
  vistrel::platform::keep_large_blocks_for_reuse();

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(vistrel::APP_NAME.data(), vistrel::APP_NAME.size()));
  // Ties the window to the installed .desktop entry, for its icon and name on Wayland.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(vistrel::APP_ID.data(), vistrel::APP_ID.size()));
  auto* window = new QMainWindow;
  vistrel::gui::VideoFrameExtractor app(window, vistrel::resolve_app_paths(vistrel::platform::executable_path()));
  // Closing destroys the window, and that ends the program. exit() ends the
  // loop directly; quit() would first ask every window to close again.
  QObject::connect(window, &QObject::destroyed, [] { QCoreApplication::exit(0); });
  window->show();
  // From inside the event loop: adding the files may open a message box, and
  // a close request answered while it is open must find the loop running,
  // or the exit it asks for is lost and the program lives on without a window.
  QTimer::singleShot(0, &app, [&app] { vistrel::gui::open_launch_files(app, QApplication::arguments()); });
  const int status = QApplication::exec();

  // A processing thread may still be running and using the application's
  // state: leave without running destructors rather than pull it from under it.
  std::fflush(nullptr);
  std::_Exit(status);
}
