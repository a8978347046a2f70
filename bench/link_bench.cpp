// Whole-link figures against a board on COMn (normally velmarin-boardsim; see link_bench.sh):
// achieved poll rate, CPU of one idle connected worker, send-to-answer round trip, and how long
// a complete parameter read-back takes; and, for the side-by-side comparison with link_floor
// (link_floor_bench.sh), the CPU per board-cycle of N idle connected workers on COMn..COMn+N-1.
//   velmarin-linkbench <com number> <seconds of idle measurement> [idle|rtt|readback]
//   velmarin-linkbench <com number> <seconds> cycles <boards>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "board/board_controller.h"
#include "common/log_dir.h"
#include "link/serial_board_worker.h"
#include "process_cpu.h"

using namespace velmarin;

namespace {

using bench::cpu_seconds;

// The process's CPU seconds over `seconds` of wall time in which the main thread only sleeps,
// measured after half a second in which the workers just started connect and settle.
struct CpuWindow {
  double cpu = 0;
  double elapsed = 0;
};
CpuWindow idle_cpu(double seconds) {
  QThread::msleep(500);  // connected and settled
  const double cpu0 = cpu_seconds();
  QElapsedTimer wall;
  wall.start();
  QThread::msleep(static_cast<unsigned long>(seconds * 1000));
  return {cpu_seconds() - cpu0, wall.nsecsElapsed() / 1e9};
}

void poll_rate_and_cpu(const QString& port, double seconds) {
  SerialBoardWorker worker({"Board 1", port, 500000}, [](const Frame&) {});
  worker.start();
  const auto [cpu, elapsed] = idle_cpu(seconds);
  worker.stop();

  QFile log(worker.log().path());
  std::vector<long long> polls;
  if (log.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : log.readAll().split('\n')) {
      if (line.contains(",POLL,")) polls.push_back(line.left(line.indexOf(',')).toLongLong());
    }
  }
  // Only the polls inside the measured window count.
  const long long end = polls.empty() ? 0 : polls.back();
  const long long start = end - static_cast<long long>(seconds * 1000);
  std::vector<long long> window;
  std::copy_if(polls.begin(), polls.end(), std::back_inserter(window),
               [&](long long t) { return t >= start; });
  const double rate =
      window.size() > 1 ? (window.size() - 1) * 1000.0 / (window.back() - window.front()) : 0;
  std::printf("poll rate over %.0f s: %.2f Hz (%zu polls)\n", seconds, rate, window.size());
  std::printf("CPU of one idle connected worker: %.2f %% of a core\n", 100.0 * cpu / elapsed);
}

// N connected workers polling at 30 Hz, nothing else: CPU of the process over `seconds` (its main
// thread only sleeps), per board and poll cycle, in the same terms link_floor prints.
void cycle_cost(int first_com, int boards, double seconds) {
  std::vector<std::unique_ptr<SerialBoardWorker>> workers;
  for (int i = 0; i < boards; ++i) {
    workers.push_back(std::make_unique<SerialBoardWorker>(
        BoardConfig{QStringLiteral("Board %1").arg(i + 1),
                    QStringLiteral("COM%1").arg(first_com + i), 500000},
        [](const Frame&) {}));
    workers.back()->start();
  }
  const auto [cpu, elapsed] = idle_cpu(seconds);
  int connected = 0;
  for (const auto& w : workers) connected += w->port_open() ? 1 : 0;
  for (const auto& w : workers) w->stop();
  std::printf("program    boards=%d cpu=%.2f%% (%.0f us per board-cycle) connected=%d\n", boards,
              100.0 * cpu / elapsed, 1e6 * cpu / (elapsed * 30.0 * boards), connected);
}

void round_trip(const QString& port, int count) {
  std::mutex m;
  std::condition_variable cv;
  int answers = 0;
  SerialBoardWorker worker({"Board 1", port, 500000}, [&](const Frame&) {
    std::lock_guard lock(m);
    ++answers;
    cv.notify_one();
  });
  worker.set_poll_cmds({});
  worker.start();
  QThread::msleep(500);
  std::vector<double> us;
  for (int i = 0; i < count; ++i) {
    std::unique_lock lock(m);
    const int before = answers;
    QElapsedTimer t;
    t.start();
    worker.send(QByteArray("[rdA]"));
    if (!cv.wait_for(lock, std::chrono::seconds(1), [&] { return answers > before; })) continue;
    us.push_back(t.nsecsElapsed() / 1000.0);
  }
  worker.stop();
  if (us.empty()) {
    std::printf("round trip: no answers\n");
    return;
  }
  std::sort(us.begin(), us.end());
  auto pct = [&](double p) { return us[static_cast<std::size_t>(p * (us.size() - 1))]; };
  std::printf(
      "send -> board -> answer round trip over %zu requests: p50 %.0f us, p99 %.0f us, "
      "max %.0f us (one-way send-to-board latency is below these)\n",
      us.size(), pct(0.5), pct(0.99), us.back());
}

void readback_duration(const QString& com_number, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    BoardController board("Board 1");
    board.var_com_num.set(com_number);
    QElapsedTimer t;
    bool ok = false;
    QObject::connect(&board.var_arduino_status(), &ObservableText::written, [&](const QString& s) {
      if (s.startsWith("Arduino: Read-Back: start")) t.start();
      if (s.startsWith("Arduino: Read-Back: OK")) ok = true;
    });
    board.connect();
    QElapsedTimer guard;
    guard.start();
    while (!ok && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (ok) ms.push_back(t.nsecsElapsed() / 1e6);
    board.disconnect();
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) {
    std::printf("read-back: never completed\n");
    return;
  }
  std::printf("complete read-back (16 ids at 30 Hz): median %.0f ms, worst %.0f ms over %zu runs\n",
              ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString com = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("7");
  const double seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 10.0;
  QTemporaryDir logs;
  set_log_dir(logs.path());
  set_readback_log_dir(logs.path());
  // Comparison only: with VELMARIN_BENCH_NO_LOG set the frame log cannot be written, which
  // shows what its per-row open-append-close costs.
  if (qEnvironmentVariableIsSet("VELMARIN_BENCH_NO_LOG")) set_log_dir(logs.filePath("missing/dir"));
  const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  if (only == "cycles") {
    cycle_cost(com.toInt(), argc > 4 ? std::atoi(argv[4]) : 1, seconds);
    return 0;
  }
  if (only.isEmpty() || only == "idle") poll_rate_and_cpu(QStringLiteral("COM") + com, seconds);
  if (only.isEmpty() || only == "rtt") round_trip(QStringLiteral("COM") + com, 2000);
  if (only.isEmpty() || only == "readback") readback_duration(com, 10);
  return 0;
}
