// Motion-loop figures with simulated boards all in Sine (see motion_bench.sh): tick lateness
// (wake-up minus deadline) per board, catch-up bursts, and the CPU of the whole process.
//   velmarin-motionbench <seconds> <com> [<com> ...]
// Prints "window_ms <start> <end>" so the script can count the frames each board received in
// that window from the simulator's receive logs.

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "board/board_controller.h"
#include "common/log_dir.h"
#include "process_cpu.h"

using namespace velmarin;

namespace {

using bench::cpu_seconds;

// One board's figures, shared between its timing probe and main, so every access holds the mutex.
// While `recording` is false the probe drops its ticks, which keeps connecting and the switch to
// Sine out of the results.
struct Samples {
  std::mutex mutex;
  std::vector<double> lateness_ms;
  std::vector<double> dt_ms;
  bool recording = false;
};

// Takes the vector by value, so sorting leaves the caller's samples in order. The rank is rounded
// to the nearest index: ten values at p = 0.5 give 0.5 * 9 + 0.5 = 5, the sixth smallest. An empty
// set yields 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: velmarin-motionbench <seconds> <com> [<com> ...]\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  QTemporaryDir logs;
  set_log_dir(logs.path());

  std::vector<std::unique_ptr<BoardController>> boards;
  std::vector<std::unique_ptr<Samples>> samples;
  for (int i = 2; i < argc; ++i) {
    // Ports start at argv[2], so i - 1 numbers the boards from 1.
    auto b = std::make_unique<BoardController>(QStringLiteral("Board %1").arg(i - 1));
    b->var_mode.set(QStringLiteral("Manual"));  // no read-back
    b->var_com_num.set(QString::fromLatin1(argv[i]));
    b->connect();
    auto s = std::make_unique<Samples>();
    // The raw pointer stays good after the move below: the vector takes over the unique_ptr, while
    // the Samples object itself keeps its address.
    Samples* sp = s.get();
    b->motion().set_timing_probe([sp](double late, double dt) {
      std::lock_guard lock(sp->mutex);
      if (!sp->recording) return;
      sp->lateness_ms.push_back(late * 1000.0);
      sp->dt_ms.push_back(dt * 1000.0);
    });
    boards.push_back(std::move(b));
    samples.push_back(std::move(s));
  }
  // The panels' user-interface tick.
  QTimer ui_tick;
  // Keeps running through the measured window, so its cost is part of the CPU figure.
  QObject::connect(&ui_tick, &QTimer::timeout, [&] {
    for (auto& b : boards) b->modes().sync_motion_state_from_ui();
  });
  ui_tick.start(80);
  // The single shots fire only once app.exec() runs: Sine at 1 s, recording from 2 s, which leaves
  // a second for the mode change to settle.
  QTimer::singleShot(1000, [&] {
    for (auto& b : boards) {
      b->var_mode.set(QStringLiteral("Sine"));
      b->modes().on_mode_changed(false);
      b->mode_settings().v_sine_freq_hz.set(QStringLiteral("1.0"));
    }
  });
  double cpu0 = 0;
  qint64 t0 = 0;
  QTimer::singleShot(2000, [&] {
    for (auto& s : samples) {
      std::lock_guard lock(s->mutex);
      s->recording = true;
    }
    cpu0 = cpu_seconds();
    t0 = QDateTime::currentMSecsSinceEpoch();
  });
  // Counted from the same start as the recording shot: with 10 seconds asked for, it quits at
  // 12000 ms.
  QTimer::singleShot(2000 + static_cast<int>(seconds * 1000), [&] { app.quit(); });
  app.exec();
  // The window's end is read from the clock, not assumed from `seconds`, because timers can fire
  // late.
  const qint64 t1 = QDateTime::currentMSecsSinceEpoch();
  const double cpu = cpu_seconds() - cpu0;
  for (auto& s : samples) {
    std::lock_guard lock(s->mutex);
    s->recording = false;
  }

  std::printf("window_ms %lld %lld\n", static_cast<long long>(t0), static_cast<long long>(t1));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    Samples& s = *samples[i];
    std::lock_guard lock(s.mutex);
    // A catch-up burst would show as ticks following each other much faster than the period.
    const auto bursts =
        std::count_if(s.dt_ms.begin(), s.dt_ms.end(), [](double d) { return d < 10.0; });
    std::printf(
        "board %zu: %zu ticks, lateness p50 %.3f ms, p99 %.3f ms, max %.3f ms; "
        "ticks with dt < 10 ms: %ld; dt max %.2f ms\n",
        i + 1, s.lateness_ms.size(), percentile(s.lateness_ms, 0.5),
        percentile(s.lateness_ms, 0.99),
        s.lateness_ms.empty() ? 0.0 : *std::max_element(s.lateness_ms.begin(), s.lateness_ms.end()),
        static_cast<long>(bursts),
        s.dt_ms.empty() ? 0.0 : *std::max_element(s.dt_ms.begin(), s.dt_ms.end()));
  }
  // All threads count, so this can pass 100 %; 0.5 CPU seconds over 10 s prints 5.00 %.
  std::printf("CPU of the whole process: %.2f %% of a core over %.1f s\n",
              100.0 * cpu / ((t1 - t0) / 1000.0), (t1 - t0) / 1000.0);
  // The probes point into `samples`, which is destroyed before `boards`, so they are removed
  // first.
  for (auto& b : boards) b->motion().set_timing_probe(nullptr);
  for (auto& b : boards) b->disconnect();
  return 0;
}
