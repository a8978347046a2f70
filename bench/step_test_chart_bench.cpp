// One redraw of the step-test chart with three runs of 10 s each at 200 Hz overlaid: the data
// handed to the graphs and the replot itself, on whatever Qt platform is set (offscreen unless
// told otherwise).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <vector>

#include "ui/step_test_chart.h"

namespace velmarin {
namespace {

std::vector<StepSample> run_samples(int run) {
  std::vector<StepSample> out;
  for (int i = 0; i <= 2000; ++i) {
    const double t = i * 0.005;
    const double back = t < 5.0 ? 0.0 : 1.0;
    const double edge_t = t < 5.0 ? t : t - 5.0;
    const double shape = (1.0 - std::exp(-edge_t / (0.1 + 0.05 * run))) * (back ? -1 : 1);
    const int target = t < 5.0 ? 612 : 512;
    const int from = t < 5.0 ? 512 : 612;
    out.push_back({t, target, int(std::lround(from + 100 * shape)), 80});
  }
  return out;
}

void BM_StepChartRedraw3x10s(benchmark::State& state) {
  StepTestChart chart;
  chart.resize(980, 420);
  const std::vector<std::vector<StepSample>> runs = {run_samples(1), run_samples(2),
                                                     run_samples(3)};
  const std::vector<StepTestChart::Trace> traces = {
      {1, &runs[0], false}, {2, &runs[1], false}, {3, &runs[2], true}};
  for (auto _ : state) {
    chart.show_traces(traces);
    chart.replot(QCustomPlot::rpImmediateRefresh);
  }
  state.SetItemsProcessed(state.iterations() * 3 * int64_t(runs[0].size()));
}
BENCHMARK(BM_StepChartRedraw3x10s)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmarin

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
