// Runs every registered Qt Test class in one offscreen application. Its
// screens are a 1920 x 1080 desktop that holds every window at its own size,
// and a 1280 x 720 laptop screen beside it (offscreen_screens.json).
#include <QApplication>
#include <QTest>

#include "gui/gui_test_registry.h"

int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VISTREL_GUI_TEST_SCREENS);
  QApplication application(argc, argv);
  int failures = 0;
  for (const auto& make : vistrel::testing::gui_test_factories()) {
    std::unique_ptr<QObject> test(make());
    failures += QTest::qExec(test.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
