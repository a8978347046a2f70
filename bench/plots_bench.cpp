// Times one replot of a board's two embedded charts holding a full, thinned history (what a
// redraw costs the user-interface thread), and the same for the larger plots-window charts.
// Runs on whatever Qt platform is set (offscreen by default); prints p50 / p99 / max.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <vector>

#include "plots/plot_rules.h"
#include "plots/telemetry_history.h"
#include "ui/telemetry_chart.h"
#include "ui/theme.h"

using namespace velmarin;

namespace {

// CPU time of this thread: what the replot itself costs, without the time other processes of a
// shared machine take the core away (which wall-clock percentiles include).
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void fill(TelemetryHistory& h, int first) {
  for (int i = first; i < first + TelemetryHistory::kCapacity; ++i) {
    const double t = i * 0.08;
    const int wave = static_cast<int>(512 + 400 * std::sin(t * 2 * std::numbers::pi * 0.5));
    TelemetrySample s{t, wave, wave - 20, 300, 1023 - wave, 1003 - wave, 500};
    h.append(s);
  }
}

void measure(const char* name, TelemetryChart& chart, int runs) {
  TelemetryHistory history;
  ThinnedHistory thinned;
  fill(history, 0);
  std::vector<double> ms, cpu;
  ms.reserve(runs);
  cpu.reserve(runs);
  const ConstantLines lines = constant_lines(QStringLiteral("30"), QStringLiteral("40"));
  for (int i = 0; i < runs; ++i) {
    history.append({(900 + i) * 0.08, 512 + i % 100, 500, 200, 512, 510, 100});
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = thread_cpu_ms();
    history.thin(thinned);
    chart.set_history(thinned, lines, lines);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QCoreApplication::processEvents();  // the widget's repaint from the fresh buffer
    cpu.push_back(thread_cpu_ms() - cpu0);
    ms.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  auto pct = [](const std::vector<double>& v, double p) {
    return v[std::min(v.size() - 1, size_t(p * v.size()))];
  };
  std::printf(
      "%-28s %4dx%-4d  wall p50 %.2f p99 %.2f max %.2f ms | cpu p50 %.2f p99 %.2f ms"
      "  (%d replots, %d points)\n",
      name, chart.width(), chart.height(), pct(ms, 0.50), pct(ms, 0.99), ms.back(), pct(cpu, 0.50),
      pct(cpu, 0.99), runs, thinned.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  theme::apply_theme(app);
  const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;

  TelemetryChart embedded(FigureFractions::embedded(), QSizeF(9.5, 2.4), 10);
  embedded.resize(880, 240);  // the tab's chart area at 1400 x 820
  embedded.show();
  measure("embedded (both motors)", embedded, runs);

  TelemetryChart window(FigureFractions::window(), QSizeF(9.5, 6.5), 11);
  window.resize(760, 580);  // the 900 x 650 window's chart area
  window.show();
  measure("plots window (both motors)", window, runs);
  return 0;
}
