// Runs every registered Qt Test class in one offscreen application.
#include <QApplication>
#include <QTest>

#include "gui/gui_test_registry.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  int failures = 0;
  for (const auto& make : vistrel::testing::gui_test_factories()) {
    std::unique_ptr<QObject> test(make());
    failures += QTest::qExec(test.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
