#pragma once

#include <QGroupBox>
#include <array>

class QCheckBox;

namespace velmarin {

class TelemetryChart;
class TextBindings;

// The "Series" card beside a chart: three check buttons, all on, that show or hide target,
// feedback and PWM on both of that chart's motors.
class SeriesBox : public QGroupBox {
  Q_OBJECT
 public:
  SeriesBox(TextBindings& bindings, TelemetryChart& chart, QWidget* parent);
  QCheckBox* toggle(int series) const { return toggles_[series]; }

 private:
  std::array<QCheckBox*, 3> toggles_{};
};

}  // namespace velmarin
