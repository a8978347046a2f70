#pragma once

#include <qcustomplot.h>
#include <vector>

#include "motion/step_metrics.h"

namespace velmarin {

// The step responses of a board's runs, overlaid: for each run shown its target (dashed) and
// feedback (solid) against seconds from the step, in the run's categorical colour; the newest
// run drawn bold. Graphs are reused between redraws; every redraw queues one replot. UI thread.
class StepTestChart : public QCustomPlot {
  Q_OBJECT
 public:
  struct Trace {
    int number = 0;  // the run's number: picks its colour
    const std::vector<StepSample>* samples = nullptr;
    bool newest = false;
  };

  explicit StepTestChart(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {760, 320}; }

  // Draws exactly these traces (others disappear) and rescales to them.
  void show_traces(const std::vector<Trace>& traces);
  static QColor colour_of(int number);

 private:
  QCPGraph* graph_at(std::size_t index);
  std::vector<QCPGraph*> graphs_;
};

}  // namespace velmarin
