/*
 * Runs a SerialBoardWorker against a simulated board in a process of its own and checks both ends:
 * what the worker reports through its handlers and its log, and what the simulator says it
 * received. Each test claims its own COM number, builds log folder, simulator, Recorder and worker
 * in that order, then waits for a condition before it judges. The handlers run while the test
 * thread reads, so Recorder keeps its lists behind a mutex. Received frames are split into polls
 * and everything else, because the worker's own polling would otherwise drown what a test sent.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <thread>

#include "link/serial_board_worker.h"
#include "support/boardsim_process.h"
#include "support/qt_wait.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// Thread-safe record of what a worker reported.
struct Recorder {
  // Guards `status` and `frames`, which the handlers fill while the test thread reads them.
  QMutex mutex;
  QStringList status;
  std::vector<Frame> frames;
  // Not covered by the mutex, so assign it before the worker starts.
  std::function<void(const Frame&)> on_frame_extra;

  // The returned handler holds `this`, so the Recorder has to outlive the worker; the tests
  // declare it first for that reason.
  SerialBoardWorker::FrameHandler frame_handler() {
    return [this](const Frame& f) {
      {
        // The inner scope releases the lock before the extra hook runs: a hook may then call
        // frame_count() without deadlocking, and a hook that throws leaves its frame recorded.
        QMutexLocker lock(&mutex);
        frames.push_back(f);
      }
      if (on_frame_extra) on_frame_extra(f);
    };
  }
  SerialBoardWorker::StatusHandler status_handler() {
    return [this](const LinkEvent& event) {
      QMutexLocker lock(&mutex);
      status << event.text;
    };
  }
  // Hands out a copy, so a caller can walk the list while more messages are added.
  QStringList status_texts() {
    QMutexLocker lock(&mutex);
    return status;
  }
  // Counts messages, not occurrences, by substring: "CONNECTED" also matches "DISCONNECTED", while
  // "CONNECTED COM9" matches only a successful open.
  int count(const QString& part) {
    int n = 0;
    for (const QString& s : status_texts()) n += s.contains(part) ? 1 : 0;
    return n;
  }
  std::size_t frame_count() {
    QMutexLocker lock(&mutex);
    return frames.size();
  }
};

// A poll is told by its first two bytes: "[rdA]" arrives as id 'r', v1 'd', v2 'A'. A read request
// sent by hand has the same shape and is dropped too.
std::vector<Frame> without_polls(const std::vector<Frame>& frames) {
  std::vector<Frame> out;
  for (const Frame& f : frames) {
    if (!(f.id == 'r' && f.v1 == 'd')) out.push_back(f);
  }
  return out;
}

// The third byte of each poll, in order of arrival.
std::vector<char> poll_ids(const std::vector<Frame>& frames) {
  std::vector<char> ids;
  for (const Frame& f : frames) {
    if (f.id == 'r' && f.v1 == 'd') ids.push_back(static_cast<char>(f.v2));
  }
  return ids;
}

// Selects rows by their second column and returns the columns after it: a row "x,POLL,r,100,65"
// gives "r,100,65" for kind POLL. A log that cannot be opened gives an empty list, just like one
// without such rows.
QStringList log_rows(const QString& path, const QString& kind) {
  QFile file(path);
  QStringList rows;
  if (!file.open(QIODevice::ReadOnly)) return rows;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
    if (line.section(',', 1, 1) == kind) rows << line.section(',', 2);
  }
  return rows;
}

TEST(WorkerOnTheWire, PollsCycleAndAnswersArriveAsFrames) {
  test::TempLogs logs;
  test::BoardSimProcess sim({"--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  Recorder rec;
  SerialBoardWorker worker({"Board 1", "COM7", 500000}, rec.frame_handler(), rec.status_handler());
  worker.start();
  // Twelve answers are three full rounds of the four default polls.
  ASSERT_TRUE(test::wait_until([&] { return rec.frame_count() >= 12; }));
  worker.stop();

  EXPECT_EQ(rec.status_texts().first(), "Board 1: CONNECTED COM7 @ 500000");
  EXPECT_EQ(rec.status_texts().last(), "Board 1: DISCONNECTED");
  const std::vector<char> ids = poll_ids(sim.received(7));
  ASSERT_GE(ids.size(), 12u);
  // The literal is indexed by position modulo 4, so the fifth poll has to be 'A' again.
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], "ABab"[i % 4]) << i;
  // The simulator's default image: motor 1 starts centred (feedback byte 128).
  EXPECT_EQ(rec.frames.front(), (Frame{'A', 128, 128}));
  const QStringList polls = log_rows(worker.log().path(), "POLL");
  const QStringList rx = log_rows(worker.log().path(), "RX");
  // The last column joins the two payload bytes: 'd' is 100 and 'A' is 65, and 100 * 256 + 65 =
  // 25665.
  EXPECT_EQ(polls.first(), "r,100,65,25665");
  EXPECT_EQ(rx.size(), static_cast<qsizetype>(rec.frames.size()));
}

TEST(WorkerOnTheWire, QueuedFramesLeaveInOrderFromManyThreads) {
  test::TempLogs logs;
  test::BoardSimProcess sim({"--com", "8"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  Recorder rec;
  SerialBoardWorker worker({"Board 2", "COM8", 500000}, rec.frame_handler(), rec.status_handler());
  worker.set_poll_cmds({});  // only what we queue goes out
  worker.start();
  // A lost connection would add "DISCONNECTED", which counts here as well, so 1 means opened and
  // still open.
  ASSERT_TRUE(test::wait_until([&] { return rec.count("CONNECTED") == 1; }));

  std::vector<std::thread> producers;
  for (int t = 0; t < 3; ++t) {
    producers.emplace_back([&worker, t] {
      // The id tells the producers apart ('D', 'E', 'F') and the low byte carries the running
      // number, 0 to 99, which fits one byte.
      for (int i = 0; i < 100; ++i) worker.send(build_frame('D' + t, t, i));
    });
  }
  // All producers must be done before the split frame is sent, or it could not be expected last,
  // at index 300.
  for (auto& p : producers) p.join();
  // A payload shorter than a frame is written but never logged; two of them make one frame.
  worker.send(QByteArray("[N\x01", 3));
  worker.send(QByteArray("\x02]", 2));

  auto sent = [&] { return without_polls(sim.received(8)); };
  ASSERT_TRUE(test::wait_until([&] { return sent().size() >= 301; })) << sent().size();
  worker.stop();
  const std::vector<Frame> got = sent();
  ASSERT_EQ(got.size(), 301u);
  int next[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 300; ++i) {
    // Fatal on failure, because `t` indexes `next` on the following line.
    const int t = got[i].id - 'D';
    ASSERT_TRUE(t >= 0 && t < 3) << i;
    EXPECT_EQ(got[i].v2, next[t]++) << "frames of one producer stay in order";
  }
  EXPECT_EQ(got[300], (Frame{'N', 1, 2}));
  EXPECT_TRUE(poll_ids(sim.received(8)).empty());
  EXPECT_EQ(log_rows(worker.log().path(), "TXQ").size(), 300);
}

// Nothing is kept for later: a command refused during an outage never reaches the motors when
// the board comes back.
TEST(WorkerOnTheWire, AnOutageRefusesFramesAndTheReplugDeliversNoneOfThem) {
  test::TempLogs logs;
  test::BoardSimProcess sim({"--com", "9"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  Recorder rec;
  SerialBoardWorker worker({"Board 3", "COM9", 500000}, rec.frame_handler(), rec.status_handler());
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return rec.frame_count() >= 4; }));

  ASSERT_TRUE(sim.unplug(9));
  // A second error shows that the worker keeps retrying, so the sends below fall into the outage
  // and not into the moment of the unplug.
  ASSERT_TRUE(test::wait_until([&] { return rec.count("CONNECT ERROR") >= 2; }));
  EXPECT_FALSE(worker.port_open());
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(worker.send(build_frame('G', 0, i)));
  ASSERT_TRUE(sim.replug(9));
  ASSERT_TRUE(test::wait_until([&] { return rec.count("CONNECTED COM9") == 2; }));
  const std::size_t frames_after_replug = rec.frame_count();
  ASSERT_TRUE(test::wait_until([&] { return rec.frame_count() > frames_after_replug + 4; }))
      << "telemetry flows again";
  // A request queued now arrives behind anything that could still have been waiting.
  ASSERT_TRUE(worker.send(QByteArray("[rd#]")));
  // '#' is in none of the default polls, so it marks this one request; its poll shape also keeps
  // it out of the without_polls() check below.
  ASSERT_TRUE(test::wait_until([&] {
    const auto got = sim.received(9);
    return std::any_of(got.begin(), got.end(), [](const Frame& f) { return f.v2 == '#'; });
  }));
  worker.stop();

  EXPECT_EQ(without_polls(sim.received(9)), std::vector<Frame>{}) << "no refused frame arrived";
  EXPECT_EQ(log_rows(worker.log().path(), "TX_DROP").size(), 20);

  // The order of what the link reported around the unplug.
  const QStringList s = rec.status_texts();
  const qsizetype io = s.indexOf(QRegularExpression("^Board 3: IO ERROR: .+"));
  ASSERT_GE(io, 1) << s;
  EXPECT_EQ(s[io + 1], "Board 3: DISCONNECTED");
  EXPECT_TRUE(s[io + 2].startsWith("Board 3: CONNECT ERROR: ")) << s;
  // Both successful opens report the same text, so the search runs from the end to find the
  // reopening.
  const qsizetype back = s.lastIndexOf("Board 3: CONNECTED COM9 @ 500000");
  ASSERT_GT(back, io + 2);
  for (qsizetype i = io + 2; i < back; ++i) EXPECT_TRUE(s[i].contains("CONNECT ERROR")) << s[i];
}

// An exception out of the frame handler is treated like a port failure: its text is reported as an
// IO ERROR and the port is opened again.
TEST(WorkerOnTheWire, AFailingFrameHandlerReopensThePort) {
  test::TempLogs logs;
  test::BoardSimProcess sim({"--com", "10"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  Recorder rec;
  std::atomic<int> seen{0};
  rec.on_frame_extra = [&seen](const Frame&) {
    // Only the third frame throws; the counter runs on, so frames after the reopen pass.
    if (++seen == 3) throw std::runtime_error("handler broke");
  };
  SerialBoardWorker worker({"Board 1", "COM10", 500000}, rec.frame_handler(), rec.status_handler());
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return rec.count("CONNECTED COM10") == 2; }));
  ASSERT_TRUE(test::wait_until([&] { return seen > 6; })) << "frames flow after the reopen";
  worker.stop();
  EXPECT_TRUE(rec.status_texts().contains("Board 1: IO ERROR: handler broke"))
      << rec.status_texts();
}

TEST(WorkerOnTheWire, EmptyPollListStillHandlesReceivedAndQueuedFrames) {
  test::TempLogs logs;
  test::BoardSimProcess sim({"--com", "11"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  Recorder rec;
  SerialBoardWorker worker({"Board 1", "COM11", 500000}, rec.frame_handler(), rec.status_handler());
  worker.set_poll_cmds({});
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return rec.count("CONNECTED") == 1; }));
  // Leaves time for a stray poll to show up before the list is checked for being empty.
  test::pump_for(300);
  EXPECT_TRUE(poll_ids(sim.received(11)).empty());
  worker.send(QByteArray("[rdY]"));  // a request sent by hand is answered and handed over
  ASSERT_TRUE(test::wait_until([&] { return rec.frame_count() == 1; }));
  EXPECT_EQ(rec.frames[0].id, 'Y');
  worker.set_poll_cmds({QByteArray("[rdQ]")});
  // One answer to the manual request plus three to the new list, which a running worker takes over
  // without a restart.
  ASSERT_TRUE(test::wait_until([&] { return rec.frame_count() >= 4; }));
  worker.stop();
  EXPECT_EQ(rec.frames[3].id, 'Q');
}

// The list is swapped after one poll, when the next position would be 1. Carrying that position
// over would send 'J' first; starting anew sends 'H', then 'J'.
TEST(WorkerOnTheWire, ANewPollListStartsAtItsFirstEntry) {
  test::TempLogs logs;
  test::BoardSimProcess sim({"--com", "12"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  Recorder rec;
  SerialBoardWorker worker({"Board 1", "COM12", 500000}, rec.frame_handler(), rec.status_handler(),
                           1.0);  // a second between polls: room to swap the list in between
  worker.set_poll_cmds({QByteArray("[rdD]"), QByteArray("[rdE]"), QByteArray("[rdG]")});
  worker.start();
  ASSERT_TRUE(test::wait_until([&] { return poll_ids(sim.received(12)).size() == 1; }));
  worker.set_poll_cmds({QByteArray("[rdH]"), QByteArray("[rdJ]")});
  ASSERT_TRUE(test::wait_until([&] { return poll_ids(sim.received(12)).size() >= 3; }));
  worker.stop();
  const std::vector<char> ids = poll_ids(sim.received(12));
  EXPECT_EQ(std::vector<char>(ids.begin(), ids.begin() + 3), (std::vector<char>{'D', 'H', 'J'}));
}

}  // namespace
}  // namespace velmarin
