// The figures of one step-response edge as long as a tuning run holds a step (10 s at 200 Hz), on
// a motor that hunts: it never settles, so every figure, the oscillation's too, is worked out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "motion/step_metrics.h"

namespace velmarin {
namespace {

void BM_StepMetrics10s(benchmark::State& state) {
  const StepEdge edge{300, 700, 10.0, 4, 255};
  std::vector<StepSample> samples;
  for (int i = 0; i <= 2000; ++i) {
    const double t = i * 0.005;
    const double shape =
        1.0 - std::exp(-t / 0.2) + 0.075 * std::sin(2.0 * std::numbers::pi * 2.5 * t);
    const int pwm =
        i < 200 ? 255 : int(std::lround(100 * std::sin(2.0 * std::numbers::pi * 2.5 * t)));
    samples.push_back({t, 700, int(std::lround(300 + 400 * shape)) + (i * 7) % 3 - 1, pwm});
  }
  for (auto _ : state) {
    const StepMetrics m = step_metrics(samples, edge);
    benchmark::DoNotOptimize(m.oscillation_hz);
  }
  if (!step_metrics(samples, edge).oscillation_hz) state.SkipWithError("no oscillation seen");
  state.SetItemsProcessed(state.iterations() * int64_t(samples.size()));
}
BENCHMARK(BM_StepMetrics10s)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmarin
