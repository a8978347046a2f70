#include "link/serial_board_worker.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "support/pty_sink.h"
#include "support/qt_wait.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// Collects status texts from whatever thread reports them.
class StatusLog {
 public:
  SerialBoardWorker::StatusHandler handler() {
    return [this](const LinkEvent& event) {
      QMutexLocker lock(&mutex_);
      texts_ << event.text;
    };
  }
  QStringList texts() const {
    QMutexLocker lock(&mutex_);
    return texts_;
  }
  int count_containing(const QString& part) const {
    int n = 0;
    for (const QString& t : texts()) n += t.contains(part) ? 1 : 0;
    return n;
  }

 private:
  mutable QMutex mutex_;
  QStringList texts_;
};

class WorkerOffline : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("VELMARIN_PORT_DIR");
    qputenv("VELMARIN_PORT_DIR", ports_.path().toUtf8());  // empty: no board is ever found
  }
  void TearDown() override { qputenv("VELMARIN_PORT_DIR", saved_); }

  QString log_text() const {
    QFile f(logs_.file("targets_raw_log_Board_1.csv"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  test::TempLogs logs_;
  QTemporaryDir ports_;
  QByteArray saved_;
  StatusLog status_;
};

TEST_F(WorkerOffline, RefusesFramesUnlessItsPortIsOpen) {
  SerialBoardWorker worker({"Board 1", "COM201", 500000}, {}, status_.handler());
  worker.set_poll_cmds({});
  EXPECT_FALSE(worker.send(build_frame('D', 0, 1)));  // not started
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return status_.count_containing("CONNECT ERROR") >= 1; }));
  EXPECT_FALSE(worker.send(build_frame('D', 0, 2)));  // running, but the port is not open
  {
    test::PtySink board(ports_.path(), 201);  // the board appears
    ASSERT_TRUE(board.ok());
    ASSERT_TRUE(test::wait_until([&] { return worker.port_open(); }));
    EXPECT_TRUE(worker.send(build_frame('D', 0, 3)));
    ASSERT_TRUE(
        test::wait_until([&] { return board.received().contains(build_frame('D', 0, 3)); }));
    worker.stop();
    EXPECT_FALSE(worker.send(build_frame('D', 0, 4)));  // stopped
    EXPECT_EQ(board.received(), build_frame('D', 0, 3)) << "nothing refused ever leaves later";
  }
  const QString log = log_text();
  EXPECT_TRUE(log.contains(",TX_DROP,D,0,1,1")) << log.toStdString();
  EXPECT_TRUE(log.contains(",TX_DROP,D,0,2,2"));
  EXPECT_TRUE(log.contains(",TXQ,D,0,3,3"));
  EXPECT_TRUE(log.contains(",TX_DROP,D,0,4,4"));
  EXPECT_EQ(status_.texts().last(), "Board 1: DISCONNECTED");
}

TEST_F(WorkerOffline, EverythingQueuedBeforeStopIsWrittenBeforeThePortCloses) {
  test::PtySink board(ports_.path(), 203);
  ASSERT_TRUE(board.ok());
  SerialBoardWorker worker({"Board 1", "COM203", 500000}, {}, status_.handler());
  worker.set_poll_cmds({});
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return worker.port_open(); }));
  QByteArray expected;
  for (int i = 0; i < 100; ++i) {
    const QByteArray frame = build_frame('D', i / 256, i % 256);
    ASSERT_TRUE(worker.send(frame));
    expected += frame;
  }
  ASSERT_TRUE(worker.send(build_cmd3('s', 'a', 'v')));  // "save, then shut down"
  expected += build_cmd3('s', 'a', 'v');
  worker.stop();  // at once: no chance for the loop to have written them before
  ASSERT_TRUE(test::wait_until([&] { return board.received().size() >= expected.size(); }, 5000));
  EXPECT_EQ(board.received(), expected);
  EXPECT_FALSE(log_text().contains("TX_DROP"));
}

// A burst far larger than the driver's buffer: "try again" from the driver is normal, so every
// frame arrives, in order, without an I/O error; for a reader that takes everything at once and
// for one that reads no faster than the line (500000 baud: 50,000 bytes a second).
TEST_F(WorkerOffline, ABurstLargerThanTheDriverBufferArrivesWholeAndInOrder) {
  for (const int read_bps : {0, 50000}) {
    const int com = 204 + (read_bps > 0 ? 10 : 0);
    test::PtySink board(ports_.path(), com, read_bps);
    ASSERT_TRUE(board.ok());
    StatusLog status;
    SerialBoardWorker worker({"Board 1", QStringLiteral("COM%1").arg(com), 500000}, {},
                             status.handler());
    worker.set_poll_cmds({});
    worker.start();
    ASSERT_TRUE(test::wait_until([&] { return worker.port_open(); }));
    QByteArray expected;
    for (int i = 0; i < 10000; ++i) {
      const QByteArray frame = build_frame('G', (i >> 8) & 0xFF, i & 0xFF);
      ASSERT_TRUE(worker.send(frame))
          << read_bps << " " << i << " " << status.texts().join(" | ").toStdString();
      expected += frame;
    }
    ASSERT_TRUE(test::wait_until([&] { return board.received().size() >= expected.size(); }, 60000))
        << read_bps << ": " << board.received().size() << " of " << expected.size() << ": "
        << status.texts().join(" | ").toStdString();
    EXPECT_TRUE(board.received() == expected) << read_bps << ": every frame, in order";
    EXPECT_EQ(status.count_containing("IO ERROR"), 0) << status.texts().join(" | ").toStdString();
    worker.stop();
  }
}

TEST_F(WorkerOffline, AReaderThatStopsFailsTheWriteAndDropsWhatWasQueued) {
  test::PtySink board(ports_.path(), 205);
  ASSERT_TRUE(board.ok());
  SerialBoardWorker worker({"Board 1", "COM205", 500000}, {}, status_.handler());
  worker.set_poll_cmds({});
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return worker.port_open(); }));
  board.pause_reading();
  int accepted = 0;
  QByteArray sent;
  for (int i = 0; i < 20000; ++i) {
    const QByteArray frame = build_frame('H', (i >> 8) & 0xFF, i & 0xFF);
    if (worker.send(frame)) {
      ++accepted;
      sent += frame;
    }
  }
  ASSERT_TRUE(test::wait_until([&] { return status_.count_containing("IO ERROR") >= 1; }, 10000));
  EXPECT_TRUE(status_.texts().contains("Board 1: IO ERROR: write timeout"))
      << status_.texts().join(" | ").toStdString();
  board.resume_reading();
  worker.stop();
  // What reached the board is the start of what was queued, in order; the rest was logged as
  // dropped and never waits for a later opening.
  const QByteArray got = board.received();
  EXPECT_TRUE(sent.startsWith(got)) << got.size();
  const qsizetype refused = 20000 - accepted;  // the port had closed before they were sent
  const qsizetype dropped = log_text().count(",TX_DROP,H,") - refused;
  EXPECT_GT(dropped, 0);
  EXPECT_LE(got.size() / 5 + dropped, accepted);
}

// The frames a board got other than read requests, named by id and v2 ("A1 B1 D7").
std::string commands_named(const QByteArray& wire) {
  std::string out;
  for (qsizetype i = 0; i + 5 <= wire.size(); i += 5) {
    if (wire[i + 1] == 'r' && wire[i + 2] == 'd') continue;
    out += (out.empty() ? "" : " ") + std::string{wire[i + 1]} + std::to_string(wire[i + 3]);
  }
  return out;
}

// Targets are latest wins: while the board has not answered a read written after a motor's
// target, that motor's next target waits in the queue, a newer one replaces it there (the
// replaced one is logged as dropped), and a command queued behind it takes it along, in order.
// What waits when stop() comes is still written.
TEST_F(WorkerOffline, ATargetWaitsUntilTheBoardAnswersAndANewerOneReplacesIt) {
  test::PtySink board(ports_.path(), 207);  // reads everything, answers nothing
  ASSERT_TRUE(board.ok());
  SerialBoardWorker worker({"Board 1", "COM207", 500000}, {}, status_.handler());
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return worker.port_open(); }));
  const auto got = [&] { return commands_named(board.received()); };
  ASSERT_TRUE(worker.send(build_frame('A', 0, 1)));
  ASSERT_TRUE(worker.send(build_frame('B', 0, 1)));
  ASSERT_TRUE(test::wait_until([&] { return got() == "A1 B1"; })) << got();
  for (const auto& [id, v] : {std::pair{'A', 2}, {'B', 2}, {'A', 3}}) {
    ASSERT_TRUE(worker.send(build_frame(id, 0, v)));
  }
  test::pump_for(300);
  EXPECT_EQ(got(), "A1 B1") << "no answer, no newer target";
  ASSERT_TRUE(worker.send(build_frame('D', 0, 7)));
  ASSERT_TRUE(test::wait_until([&] { return got() == "A1 B1 A3 B2 D7"; })) << got();
  ASSERT_TRUE(worker.send(build_frame('A', 0, 4)));
  worker.stop();
  EXPECT_TRUE(test::wait_until([&] { return got() == "A1 B1 A3 B2 D7 A4"; })) << got();
  const QString log = log_text();
  EXPECT_EQ(log.count(",TX_DROP,"), 1) << log.toStdString();
  EXPECT_TRUE(log.contains(",TX_DROP,A,0,2,2\n") || log.contains(",TX_DROP,A,0,2,2\r\n"));
  EXPECT_EQ(log.count(",TXQ,"), 7);
}

// A USB adapter pulled out hangs its terminal up: reads then return nothing at all instead of an
// error, while the line keeps reporting trouble. The worker must take that as the port's end (not
// spin on it) and come back when the port can be opened again. Hanging a terminal up takes a
// privilege tests do not always have.
TEST_F(WorkerOffline, AHungUpLineClosesThePortAndItOpensAgain) {
  test::PtySink board(ports_.path(), 206);
  ASSERT_TRUE(board.ok());
  SerialBoardWorker worker({"Board 1", "COM206", 500000}, {}, status_.handler());
  worker.set_poll_cmds({});  // no write may find the hang-up first: the read side must
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return worker.port_open(); }));
  const int fd = ::open(ports_.filePath("COM206").toLocal8Bit().constData(),
                        O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const int hung = ::ioctl(fd, TIOCVHANGUP);
  const int error = errno;
  ::close(fd);
  if (hung != 0) GTEST_SKIP() << "cannot hang a terminal up here: " << std::strerror(error);
  ASSERT_TRUE(
      test::wait_until([&] { return status_.count_containing("CONNECTED COM206") >= 2; }, 10000))
      << status_.texts().join(" | ").toStdString();
  const QStringList texts = status_.texts();
  const qsizetype io = texts.indexOf(QRegularExpression("^Board 1: IO ERROR: .+"));
  ASSERT_GE(io, 1) << texts.join(" | ").toStdString();
  EXPECT_EQ(texts.value(io + 1), "Board 1: DISCONNECTED");
  EXPECT_TRUE(worker.port_open());
  EXPECT_TRUE(worker.send(build_cmd3('e', 'n', 'a')));
  worker.stop();
}

TEST_F(WorkerOffline, StopOfANeverStartedWorkerReportsDisconnectedAtOnce) {
  SerialBoardWorker worker({"Board 3", "COM201", 500000}, {}, status_.handler());
  QElapsedTimer clock;
  clock.start();
  worker.stop();
  EXPECT_LT(clock.elapsed(), 500);
  EXPECT_EQ(status_.texts(), QStringList{"Board 3: DISCONNECTED"});
}

TEST_F(WorkerOffline, BackOffGrowsAndSettlesAtFiveSeconds) {
  QMutex mutex;
  std::vector<double> planned;
  WorkerTiming fast{[&](double seconds) {
    QMutexLocker lock(&mutex);
    planned.push_back(seconds);
    return std::chrono::milliseconds(2);
  }};
  SerialBoardWorker worker({"Board 1", "COM201", 500000}, {}, status_.handler(), 30.0, fast);
  worker.start();
  ASSERT_TRUE(test::wait_until([&] {
    QMutexLocker lock(&mutex);
    return planned.size() >= 10;
  }));
  worker.stop();
  const std::vector<double> expected = {0.5, 0.75, 1.125, 1.6875, 2.53125, 3.796875, 5.0, 5.0, 5.0};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(planned[i], expected[i]) << i;
  const QString first = status_.texts().first();
  EXPECT_TRUE(first.startsWith("Board 1: CONNECT ERROR: ")) << first.toStdString();
  EXPECT_TRUE(first.contains(ports_.filePath("COM201"))) << "the error names where it looked";
  EXPECT_GE(status_.count_containing("CONNECT ERROR"), 10);
}

TEST_F(WorkerOffline, StopCutsALongBackOffShort) {
  WorkerTiming slow{[](double) { return std::chrono::milliseconds(5000); }};
  SerialBoardWorker worker({"Board 1", "COM201", 500000}, {}, status_.handler(), 30.0, slow);
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return status_.count_containing("CONNECT ERROR") == 1; }));
  QElapsedTimer clock;
  clock.start();
  worker.stop();
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_EQ(status_.texts().last(), "Board 1: DISCONNECTED");
}

TEST(SerialBoardWorker, PollRateRules) {
  const std::vector<std::pair<double, double>> construct = {
      {30.0, 1.0 / 30}, {0.0, 1.0}, {0.5, 1.0}};
  for (auto [hz, period] : construct) {
    SerialBoardWorker worker({"Board 1", "COM1", 500000}, {}, {}, hz);
    EXPECT_DOUBLE_EQ(worker.poll_period_s(), period) << hz;
  }
  SerialBoardWorker worker({"Board 1", "COM1", 500000}, {});
  worker.set_poll_hz(0.5);
  EXPECT_DOUBLE_EQ(worker.poll_period_s(), 1.0);
  for (const double not_a_rate : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    worker.set_poll_hz(not_a_rate);
    EXPECT_DOUBLE_EQ(worker.poll_period_s(), 1.0) << not_a_rate;
  }
  worker.set_poll_hz(0);
  EXPECT_GE(worker.poll_period_s(), 1e9);
  worker.set_poll_hz(-3);
  EXPECT_GE(worker.poll_period_s(), 1e9);
  worker.set_poll_hz(50);
  EXPECT_DOUBLE_EQ(worker.poll_period_s(), 0.02);
  EXPECT_EQ(worker.poll_cmds(), SerialBoardWorker::telemetry_poll_cmds());
}

}  // namespace
}  // namespace velmarin
