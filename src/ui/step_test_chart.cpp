/*
 * Draws step responses on a dark-themed plot, giving each trace two neighbouring graphs, target
 * then feedback. Each call to show_traces copies the samples into the graphs, empties the ones
 * left over and refits both axes. The graph pool grows on demand through graph_at and never
 * shrinks.
 */
#include "ui/step_test_chart.h"

#include <algorithm>
#include <array>

#include "ui/theme.h"

namespace velmarin {
namespace {

void style_axis(QCPAxis* axis) {
  axis->setBasePen(QPen(theme::kMuted));
  axis->setTickPen(QPen(theme::kMuted));
  axis->setSubTickPen(QPen(theme::kMuted));
  axis->setTickLabelColor(theme::kMuted);
  axis->setTickLabelFont(theme::base_font(8));
  axis->setLabelColor(theme::kMuted);
  axis->grid()->setPen(QPen(QColor(0x2a, 0x37, 0x4b), 1, Qt::DotLine));
}

}  // namespace

StepTestChart::StepTestChart(QWidget* parent) : QCustomPlot(parent) {
  setBackground(theme::kCardAlt);
  axisRect()->setBackground(theme::kCardAlt);
  style_axis(xAxis);
  style_axis(yAxis);
  xAxis->setLabel(QStringLiteral("s"));
  yAxis->setLabel(QStringLiteral("counts"));
  setNotAntialiasedElements(QCP::aeAll);
}

QColor StepTestChart::colour_of(int number) {
  static const std::array<QColor, 10> kCycle = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e),
                                                QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
                                                QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                                QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
                                                QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf)};
  // Run 1 takes entry 0 and run 11 takes (11 - 1) % 10 = 0 again, so colours repeat every ten
  // runs. Numbers below 1 are clamped to the first colour.
  return kCycle[static_cast<std::size_t>(std::max(0, number - 1)) % kCycle.size()];
}

QCPGraph* StepTestChart::graph_at(std::size_t index) {
  while (graphs_.size() <= index) graphs_.push_back(addGraph());
  return graphs_[index];
}

void StepTestChart::show_traces(const std::vector<Trace>& traces) {
  std::size_t used = 0;
  // The y bounds start inverted, so without samples hi stays below lo and the previous y range is
  // kept. Starting t_max at 1 keeps the time axis from collapsing to zero width.
  double t_max = 1.0, lo = 1023, hi = 0;
  for (const Trace& tr : traces) {
    if (!tr.samples) continue;
    const std::size_t n = tr.samples->size();
    QVector<double> t(static_cast<qsizetype>(n)), target(t.size()), feedback(t.size());
    for (std::size_t i = 0; i < n; ++i) {
      const StepSample& s = (*tr.samples)[i];
      t[i] = s.t;
      target[i] = s.target;
      feedback[i] = s.feedback;
      t_max = std::max(t_max, s.t);
      lo = std::min({lo, double(s.target), double(s.feedback)});
      hi = std::max({hi, double(s.target), double(s.feedback)});
    }
    const QColor colour = colour_of(tr.number);
    const double width = tr.newest ? 2.5 : 1.2;
    QCPGraph* tg = graph_at(used++);
    tg->setPen(QPen(colour, width, Qt::DashLine));
    // The last argument tells QCustomPlot that the keys are already sorted, so samples must come
    // in ascending time.
    tg->setData(t, target, true);
    QCPGraph* fg = graph_at(used++);
    fg->setPen(QPen(colour, width));
    fg->setData(t, feedback, true);
  }
  // After three traces used six graphs, a call with two fills graphs 0 to 3 and empties 4 and 5,
  // which stay in the pool.
  for (std::size_t i = used; i < graphs_.size(); ++i) graphs_[i]->data()->clear();
  xAxis->setRange(0, t_max);
  if (hi >= lo) yAxis->setRange(lo - 10, hi + 10);
  replot(rpQueuedReplot);
}

}  // namespace velmarin
