// The run's progress bar: determinate with real-valued maximum and value, or a
// busy animation. The logical maximum and value survive a busy phase, which
// Qt's own bar (range 0..0 while busy) would forget.
#pragma once

#include <QProgressBar>
#include <optional>

namespace vistrel::gui {

class RunProgressBar : public QProgressBar {
 public:
  // The width the bar asks for; it stretches across the column beyond that.
  static constexpr int REQUESTED_WIDTH = 600;

  explicit RunProgressBar(QWidget* parent = nullptr);

  QSize sizeHint() const override;

  bool is_indeterminate() const { return indeterminate_; }
  double logical_maximum() const { return maximum_; }
  double logical_value() const { return value_; }

  // Leaves busy mode; sets the maximum and the value where given.
  void set_determinate(std::optional<double> value, std::optional<double> maximum);
  // Busy animation with maximum (100 unless given) and value 0.
  void start_busy(std::optional<double> maximum);

 private:
  void apply();

  bool indeterminate_ = false;
  double maximum_ = 100.0;
  double value_ = 0.0;
};

}  // namespace vistrel::gui
