// vistrel: the desktop application.
#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

#include "core/platform/platform.h"
#include "core/settings/app_paths.h"
#include "gui/app/video_frame_extractor.h"

int main(int argc, char** argv) {
  // OpenCV reads this when it first loads its codecs.
  ::setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);

  QApplication application(argc, argv);
  QApplication::setApplicationName("Vistrel");
  auto* window = new QMainWindow;
  vistrel::gui::VideoFrameExtractor app(window, vistrel::resolve_app_paths(vistrel::platform::executable_path()));
  // Closing destroys the window, and that ends the program. exit() ends the
  // loop directly; quit() would first ask every window to close again.
  QObject::connect(window, &QObject::destroyed, [] { QCoreApplication::exit(0); });
  window->show();
  const int status = QApplication::exec();

  // A processing thread may still be running and using the application's
  // state: leave without running destructors rather than pull it from under it.
  std::fflush(nullptr);
  std::_Exit(status);
}
