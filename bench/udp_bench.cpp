// UDP input figures against a simulated board (see udp_bench.sh): datagrams at 50 Hz for the
// latency from sending to the board's receive log, then a flood of datagrams (half malformed)
// for the CPU it costs, how long the user-interface thread stalls meanwhile, and that the last
// valid pair wins.
//   velmarin-udpbench <com> <port> <datagrams at 50 Hz> <flood datagrams>
// Prints one line "sent <unix ms with fraction> <A value>" per paced datagram for the script.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <chrono>
#include <cstdio>

#include "board/board_controller.h"
#include "common/log_dir.h"
#include "process_cpu.h"

using namespace velmarin;

namespace {

using bench::cpu_seconds;

double unix_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

void run_for(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: velmarin-udpbench <com> <port> <paced> <flood>\n");
    return 2;
  }
  const quint16 port = static_cast<quint16>(std::atoi(argv[2]));
  const int paced = std::atoi(argv[3]);
  const int flood = std::atoi(argv[4]);
  // The board's logs go to VELMARIN_BENCH_LOGS when set (the script reads the frame log), else
  // to a temporary folder.
  QTemporaryDir logs;
  const QString log_dir = qEnvironmentVariable("VELMARIN_BENCH_LOGS", logs.path());
  set_log_dir(log_dir);

  BoardController board(QStringLiteral("Board 1"));
  board.var_mode.set(QStringLiteral("Manual"));  // no read-back
  board.var_com_num.set(QString::fromLatin1(argv[1]));
  board.connect();
  QTimer ui_tick;
  QObject::connect(&ui_tick, &QTimer::timeout, [&] { board.modes().sync_motion_state_from_ui(); });
  ui_tick.start(80);
  run_for(1000);
  board.var_mode.set(QStringLiteral("UDP pass-through"));
  board.modes().on_mode_changed(false);
  run_for(500);

  QUdpSocket sender;
  for (int i = 0; i < paced; ++i) {
    const int a = 100 + (i % 800);
    std::printf("sent %.3f %d\n", unix_ms(), a);
    sender.writeDatagram(QByteArray::number(a) + ",512\n", QHostAddress::LocalHost, port);
    run_for(20);
  }
  run_for(500);

  // The flood, with the user-interface thread's largest stall measured by a 10 ms timer.
  qint64 last = QDateTime::currentMSecsSinceEpoch(), worst = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    worst = std::max(worst, now - last);
    last = now;
  });
  probe.start(10);
  const double cpu0 = cpu_seconds();
  QElapsedTimer wall;
  wall.start();
  for (int i = 0; i < flood; ++i) {
    const QByteArray d = i % 2 ? QByteArray("not,a pair") : QByteArray::number(i % 1024) + ",7";
    sender.writeDatagram(d, QHostAddress::LocalHost, port);
    if (i % 500 == 0) QCoreApplication::processEvents();
  }
  const double flood_s = wall.nsecsElapsed() / 1e9;
  // The kernel drops what does not fit the socket's buffer; the closing pair goes once the
  // listener had a moment to drain it.
  run_for(100);
  sender.writeDatagram("777,333", QHostAddress::LocalHost, port);
  run_for(400);
  const double cpu = cpu_seconds() - cpu0;
  const double total_s = wall.nsecsElapsed() / 1e9;
  const UdpTargets u = board.motion_shared().copy_udp();
  std::printf("flood: %d datagrams in %.2f s; valid ones read %llu; last pair %d,%d\n", flood + 1,
              flood_s, static_cast<unsigned long long>(board.udp().accepted()), u.t1.value_or(-1),
              u.t2.value_or(-1));
  std::printf(
      "flood: process CPU %.2f s over %.2f s (sender included); UI thread stall max %lld ms\n", cpu,
      total_s, static_cast<long long>(worst));
  board.shutdown_motion();
  board.disconnect();
  return 0;
}
