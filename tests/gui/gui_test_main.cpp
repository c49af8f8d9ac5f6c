// Runs registered Qt Test classes in one offscreen application: the one
// named by the first argument (`vistrel_gui_tests MainWindowTest`, further
// arguments go to Qt Test), or all of them without a name. Its screens are a
// 1920 x 1080 desktop that holds every window at its own size, and a
// 1280 x 720 laptop screen beside it (offscreen_screens.json).
//
// `vistrel_gui_tests --check-classes A B ...` answers whether exactly those
// classes are registered, so that the ctest entries made from the sources
// cannot miss one.
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "gui/gui_test_registry.h"

namespace {

using vistrel::testing::gui_test_classes;

int check_classes(int argc, char** argv) {
  const std::set<std::string> listed(argv + 2, argv + argc);
  std::set<std::string> registered;
  for (const auto& test_class : gui_test_classes()) registered.insert(test_class.name);
  bool same = true;
  for (const auto& name : registered) {
    if (listed.count(name)) continue;
    std::fprintf(stderr, "registered but without a ctest entry: %s\n", name.c_str());
    same = false;
  }
  for (const auto& name : listed) {
    if (registered.count(name)) continue;
    std::fprintf(stderr, "a ctest entry but not registered: %s\n", name.c_str());
    same = false;
  }
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--check-classes") return check_classes(argc, argv);

  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VISTREL_GUI_TEST_SCREENS);
  QApplication application(argc, argv);

  // A first argument that is no option names the class; Qt Test gets the rest.
  std::string only;
  std::vector<char*> arguments(argv, argv + argc);
  if (argc > 1 && argv[1][0] != '-') {
    only = argv[1];
    arguments.erase(arguments.begin() + 1);
    const auto& classes = gui_test_classes();
    if (std::none_of(classes.begin(), classes.end(), [&](const auto& c) { return c.name == only; })) {
      std::fprintf(stderr, "no GUI test class named %s\n", only.c_str());
      return 2;
    }
  }
  int failures = 0;
  for (const auto& test_class : gui_test_classes()) {
    if (!only.empty() && test_class.name != only) continue;
    std::unique_ptr<QObject> test(test_class.make());
    failures += QTest::qExec(test.get(), static_cast<int>(arguments.size()), arguments.data());
  }
  return failures == 0 ? 0 : 1;
}
