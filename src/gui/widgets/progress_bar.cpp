/*
 * Keeps the progress as real numbers and translates it into Qt's integer range in one place, which
 * runs after every change of state.
 */
#include "gui/widgets/progress_bar.h"

#include <algorithm>
#include <cmath>

namespace vistrel::gui {
namespace {

// Qt's bar counts in integers; steps of a thousandth keep fractional maxima smooth.
constexpr double STEPS_PER_UNIT = 1000.0;

int to_steps(double units) {
  // 12.5 units become 12500 steps. The upper limit keeps the result within an int; NaN passes
  // through the clamp and becomes 0 below.
  const double steps = std::clamp(units * STEPS_PER_UNIT, 0.0, 2.0e9);
  return std::isfinite(steps) ? static_cast<int>(std::lround(steps)) : 0;
}

}  // namespace

RunProgressBar::RunProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  apply();
}

QSize RunProgressBar::sizeHint() const { return {REQUESTED_WIDTH, QProgressBar::sizeHint().height()}; }

void RunProgressBar::set_determinate(std::optional<double> value, std::optional<double> maximum) {
  indeterminate_ = false;
  if (maximum) maximum_ = *maximum;
  if (value) value_ = *value;
  apply();
}

void RunProgressBar::start_busy(std::optional<double> maximum) {
  indeterminate_ = true;
  maximum_ = maximum.value_or(100.0);
  value_ = 0.0;
  apply();
}

void RunProgressBar::apply() {
  if (indeterminate_) {
    setRange(0, 0);
    return;
  }
  // At least one step, because a range of 0 to 0 would show the busy animation.
  setRange(0, std::max(1, to_steps(maximum_)));
  setValue(std::min(maximum(), to_steps(value_)));
}

}  // namespace vistrel::gui
