// Registration of Qt Test classes, so that one executable holds them all and
// runs one of them by name (each has its own ctest entry, gui.<Class>).
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::testing {

using GuiTestFactory = std::function<QObject*()>;

struct GuiTestClass {
  std::string name;
  GuiTestFactory make;
};

inline std::vector<GuiTestClass>& gui_test_classes() {
  static std::vector<GuiTestClass> classes;
  return classes;
}

struct GuiTestRegistration {
  GuiTestRegistration(std::string name, GuiTestFactory factory) {
    gui_test_classes().push_back({std::move(name), std::move(factory)});
  }
};

}  // namespace vistrel::testing

// One use a line: tests/gui/CMakeLists.txt reads the class names from it.
#define VISTREL_GUI_TEST(Class) \
  static const ::vistrel::testing::GuiTestRegistration Class##_registration(#Class, [] { return new Class; });
