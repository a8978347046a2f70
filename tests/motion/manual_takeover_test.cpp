// The Manual rule while a step test drives one motor: that motor gets nothing from its slider,
// the other one still follows its own, and handing the motor back sends nothing by itself.
#include <gtest/gtest.h>

#include <vector>

#include "motion/motion_ticker.h"

namespace velmarin {
namespace {

class SentLog : public TickIO {
 public:
  std::optional<int> feedback(int) const override { return 512; }
  bool send_word(char letter, int value) override {
    sent.emplace_back(letter, value);
    return true;
  }
  std::vector<std::pair<char, int>> take() { return std::exchange(sent, {}); }
  std::vector<std::pair<char, int>> sent;
};

TEST(ManualTakeover, TakenMotorIsLeftAloneAndHandedBackWithoutASend) {
  MotionTicker ticker;
  SentLog io;
  MotionSnapshot s;
  s.mode_code = "manual";
  s.manual_a = 300;
  s.manual_b = 700;
  double now = 0;
  auto tick = [&] { ticker.tick(s, {}, now += 0.02, 0.02, io); };
  tick();  // entering Manual sends nothing
  ASSERT_TRUE(io.take().empty());

  s.manual_taken[0] = true;
  s.manual_a = 350;  // a slider moved before it was locked
  tick();
  EXPECT_TRUE(io.take().empty()) << "the taken motor's slider is not sent";
  s.manual_b = 710;
  tick();
  EXPECT_EQ(io.take(), (std::vector<std::pair<char, int>>{{'B', 710}}))
      << "the other motor follows its slider alone";

  // Handed back with the slider where the test left the target, in the same copy.
  s.manual_a = 612;
  s.manual_taken[0] = false;
  tick();
  tick();
  EXPECT_TRUE(io.take().empty()) << "handing back sends no surprise target";
  s.manual_a = 620;
  tick();
  EXPECT_EQ(io.take(), (std::vector<std::pair<char, int>>{{'A', 620}, {'B', 710}}))
      << "after the hand-back the slider drives its motor again";
}

}  // namespace
}  // namespace velmarin
