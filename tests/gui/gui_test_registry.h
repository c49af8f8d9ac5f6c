// Registration of Qt Test classes, so that one executable runs them all.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace vistrel::testing {

using GuiTestFactory = std::function<QObject*()>;

inline std::vector<GuiTestFactory>& gui_test_factories() {
  static std::vector<GuiTestFactory> factories;
  return factories;
}

struct GuiTestRegistration {
  explicit GuiTestRegistration(GuiTestFactory factory) { gui_test_factories().push_back(std::move(factory)); }
};

}  // namespace vistrel::testing

#define VISTREL_GUI_TEST(Class) \
  static const ::vistrel::testing::GuiTestRegistration Class##_registration([] { return new Class; });
