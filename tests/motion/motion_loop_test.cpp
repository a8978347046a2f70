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
    shared.snapshot.mode_display = "Sine";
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

}  // namespace
}  // namespace velmarin
