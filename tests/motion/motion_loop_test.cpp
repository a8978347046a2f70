// The motion thread itself: it waits for a worker, ticks while there is one, and stops at once.
#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "motion/motion_loop.h"
#include "support/qt_wait.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

class FakeBoard : public MotionBoard {
 public:
  bool has_worker() const override { return worker.load(); }
  int feedback_raw(int) const override { return 128; }
  std::optional<int> feedback(int) const override { return 512; }
  bool send_word(char letter, int value) override {
    std::lock_guard lock(mutex);
    sent.emplace_back(letter, value);
    return true;
  }
  std::size_t sent_count() {
    std::lock_guard lock(mutex);
    return sent.size();
  }
  std::atomic<bool> worker{false};
  std::mutex mutex;
  std::vector<std::pair<char, int>> sent;
};

TEST(MotionLoop, WaitsForAWorkerThenTicksAndStopsPromptly) {
  test::TempLogs logs;
  MotionShared shared;
  {
    std::lock_guard lock(shared.motion_lock);
    shared.snapshot.mode_code = "sine";
  }
  FakeBoard board;
  MotionLoop loop(shared, board, "Board 3", 0.0);
  loop.motion_start();
  EXPECT_TRUE(loop.running());
  test::pump_for(200);
  EXPECT_EQ(loop.ticks(), 0u) << "no ticks without a worker";
  EXPECT_EQ(board.sent_count(), 0u);
  EXPECT_EQ(loop.tick_log().rows_appended.load(), 0);

  board.worker = true;
  loop.worker_changed();
  ASSERT_TRUE(test::wait_until([&] { return loop.ticks() >= 10; }));
  EXPECT_GE(board.sent_count(), 20u);
  {
    std::lock_guard lock(board.mutex);
    for (std::size_t i = 0; i + 1 < board.sent.size(); i += 2) {
      EXPECT_EQ(board.sent[i].first, 'A');
      EXPECT_EQ(board.sent[i + 1].first, 'B');
    }
  }
  // Rows are kept per tick and reach the file in batches.
  EXPECT_GT(loop.tick_log().rows_appended.load(), 0);

  // Losing the worker stops the ticks.
  board.worker = false;
  test::pump_for(60);
  const auto ticks = loop.ticks();
  test::pump_for(200);
  EXPECT_LE(loop.ticks(), ticks + 1);

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop.motion_shutdown(1.0));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
  EXPECT_FALSE(loop.running());
  loop.motion_start();  // a second start after a shutdown runs again
  EXPECT_TRUE(loop.running());
}

TEST(MotionLoop, DestructorJoinsARunningLoop) {
  test::TempLogs logs;
  MotionShared shared;
  FakeBoard board;
  board.worker = true;
  auto loop = std::make_unique<MotionLoop>(shared, board, "Board 1", 0.0);
  loop->motion_start();
  ASSERT_TRUE(test::wait_until([&] { return loop->ticks() >= 3; }));
  loop.reset();  // joins; the sanitizers catch a thread outliving its loop
  SUCCEED();
}

// A fresh UDP pair goes out at once, through the same rules as a tick, instead of waiting for the
// next tick; another one within 5 ms waits for its turn, and then only the newest goes. The clock
// stands still here, so no tick is ever due: every frame below is an early one.
TEST(MotionLoop, FreshUdpPairIsSentAtOnceAtMostOneIn5ms) {
  test::TempLogs logs;
  MotionShared shared;
  {
    std::lock_guard lock(shared.motion_lock);
    shared.snapshot.mode_code = "udp";
  }
  FakeBoard board;
  board.worker = true;
  std::atomic<double> now{1000.0};
  MotionLoop loop(shared, board, "Board 2", 0.0,
                  MotionClock{[&] { return now.load(); }, [] { return 2000.0; }});
  auto store = [&](int a, int b) {
    {
      std::lock_guard lock(shared.motion_lock);
      shared.udp.t1 = a;
      shared.udp.t2 = b;
      shared.udp.last_rx = now.load();
      ++shared.udp.seq;
    }
    loop.udp_arrived();
  };
  auto sent = [&] {
    std::lock_guard lock(board.mutex);
    return board.sent;
  };
  loop.motion_start();
  test::pump_for(100);
  EXPECT_TRUE(sent().empty());

  store(300, 700);
  ASSERT_TRUE(test::wait_until([&] { return board.sent_count() == 2; }));
  EXPECT_EQ(sent(), (std::vector<std::pair<char, int>>{{'A', 300}, {'B', 700}}));

  store(301, 701);
  store(302, 702);
  test::pump_for(150);
  EXPECT_EQ(board.sent_count(), 2u) << "less than 5 ms after the last one: it waits";
  now = 1000.006;
  ASSERT_TRUE(test::wait_until([&] { return board.sent_count() == 4; }));
  EXPECT_EQ(sent()[2], (std::pair{'A', 302}));
  EXPECT_EQ(sent()[3], (std::pair{'B', 702}));
  test::pump_for(100);
  EXPECT_EQ(board.sent_count(), 4u) << "a pair goes once between ticks";

  // Outside UDP mode a stored pair waits for nothing.
  {
    std::lock_guard lock(shared.motion_lock);
    shared.snapshot.mode_code = "monitor";
  }
  now = 1000.012;
  store(5, 5);
  test::pump_for(100);
  EXPECT_EQ(board.sent_count(), 4u);
  EXPECT_EQ(loop.ticks(), 0u);
  EXPECT_EQ(loop.early_sends(), 2u);
  EXPECT_EQ(loop.tick_log().rows_appended.load(), 2) << "each early pair leaves its row";
}

}  // namespace
}  // namespace velmarin
