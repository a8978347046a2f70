#include "link/serial_board_worker.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <cmath>

#include "support/qt_wait.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// Collects status texts from whatever thread reports them.
class StatusLog {
 public:
  SerialBoardWorker::StatusHandler handler() {
    return [this](const QString& text) {
      QMutexLocker lock(&mutex_);
      texts_ << text;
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

TEST_F(WorkerOffline, RefusesFramesBeforeStartAndAfterStop) {
  SerialBoardWorker worker({"Board 1", "COM201", 500000}, {}, status_.handler());
  EXPECT_FALSE(worker.send(build_frame('D', 0, 1)));
  worker.start();
  EXPECT_TRUE(worker.send(build_frame('D', 0, 2)));
  worker.stop();
  EXPECT_FALSE(worker.send(build_frame('D', 0, 3)));
  const QString log = log_text();
  EXPECT_TRUE(log.contains(",TX_DROP,D,0,1,1")) << log.toStdString();
  EXPECT_TRUE(log.contains(",TXQ,D,0,2,2"));
  EXPECT_TRUE(log.contains(",TX_DROP,D,0,3,3"));
  EXPECT_EQ(status_.texts().last(), "Board 1: DISCONNECTED");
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
  worker.set_poll_hz(std::nan(""));
  EXPECT_DOUBLE_EQ(worker.poll_period_s(), 1.0);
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
