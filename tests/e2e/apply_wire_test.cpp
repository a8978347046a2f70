// What reaches the board, audited from the simulator's receive log.
#include <gtest/gtest.h>

#include "board/wire.h"
#include "support/board_fixture.h"
#include "support/sim_board.h"

namespace velmarin {
namespace {

using test::SimBoard;

// The simulator's default image (see tools/boardsim/README.md).
constexpr int kRev1 = 180;

Frame word(char id, int value) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value & 0xFF)};
}
Frame pair(char id, int a, int b) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(a),
          static_cast<std::uint8_t>(b)};
}

class ApplyOnTheWire : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(b_.sim_ok()) << b_.sim_error();
    ASSERT_TRUE(b_.connect_and_read_back()) << b_.arduino;
    test::settle_board(*b_.board, 150);
    ASSERT_EQ(b_.board->apply().state(), ApplyState::NO_CHANGES);
  }
  // Lets the debounced evaluation catch up with the edits, then presses Apply.
  void press(bool shift) {
    test::settle_board(*b_.board, 200);
    b_.board->apply().apply_click(shift);
  }
  std::vector<Frame> sent_after_settling() {
    test::pump_for(300);
    return b_.commands();
  }

  SimBoard b_{31};
};

TEST_F(ApplyOnTheWire, AGainChangeSendsItsMotorsThreeGainsAndNothingElse) {
  b_.f().v_kp1.set("450");
  press(false);
  ASSERT_TRUE(b_.wait_commands(3));
  EXPECT_EQ(sent_after_settling(),
            (std::vector<Frame>{word('D', 450), word('G', 40), word('J', 1200)}));
  EXPECT_TRUE(b_.prompter.asked.empty());
}

TEST_F(ApplyOnTheWire, ADeadZoneChangeCarriesTheBaselinesReversePwm) {
  b_.f().v_dead1.set("5");
  press(false);
  ASSERT_TRUE(b_.wait_commands(1));
  EXPECT_EQ(sent_after_settling(), (std::vector<Frame>{pair('V', 5, kRev1)}));
  EXPECT_EQ(b_.sim().param(31, "dead1"), 5);
  EXPECT_EQ(b_.sim().param(31, "pwmrev1"), kRev1);
}

TEST_F(ApplyOnTheWire, ARiskyChangeNeedsShiftAndYes) {
  b_.f().v_pwmrev1.set("150");
  press(false);  // no SHIFT: refused
  b_.prompter.answers = {false};
  press(true);  // SHIFT, then No
  test::pump_for(300);
  EXPECT_TRUE(b_.commands().empty());

  b_.prompter.answers = {true};
  press(true);
  ASSERT_TRUE(b_.wait_commands(16));
  const std::vector<Frame> expected = {
      word('D', 400),     word('G', 40),      word('J', 1200),   word('M', 1),
      word('E', 420),     word('H', 30),      word('K', 1100),   word('N', 2),
      pair('P', 50, 200), pair('Q', 45, 210), pair('V', 2, 150), pair('W', 3, 190),
      pair('S', 40, 80),  pair('T', 35, 90),  pair('Z', 4, 0),   pair('~', 31, 31)};
  // The PWM frequency is never read back: the editor's own value goes out.
  EXPECT_EQ(sent_after_settling(), expected);
  test::settle_board(*b_.board, 100);
  EXPECT_EQ(b_.board->apply().state(), ApplyState::NO_CHANGES);
  EXPECT_EQ(b_.board->changes().baseline()->value("pwmrev1"), "150");
}

TEST_F(ApplyOnTheWire, FullApplyWithFixedUpDividerAndClip) {
  b_.f().v_fpwm_khz.set("31");
  b_.f().v_div1.set("4");
  b_.f().v_div2.set("2");
  b_.f().v_lim1.set("40");
  b_.f().v_clip1.set("+30");  // a signed text slips past the typing rule; the full send fixes it
  ASSERT_TRUE(b_.board->commands().apply_full());
  ASSERT_TRUE(b_.wait_commands(16));
  const std::vector<Frame> got = sent_after_settling();
  ASSERT_EQ(got.size(), 16u);
  EXPECT_EQ(got[12], pair('S', 40, 40));
  EXPECT_EQ(got[14], pair('Z', 4, 0));
  EXPECT_EQ(got[15], pair('~', 31, 31));
  EXPECT_EQ(b_.f().v_clip1.get(), "40");
  EXPECT_EQ(b_.f().v_div2.get(), "4");
  EXPECT_EQ(b_.sim().param(31, "fpwm_khz"), 31);
}

TEST_F(ApplyOnTheWire, EepromSaveSendsPendingSafeChangesThenSav) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> edits;
    std::vector<Frame> frames;
  };
  const std::vector<Case> cases = {
      {"nothing pending", {}, {pair('s', 'a', 'v')}},
      {"only a risky change", {{"ks2", "9"}}, {pair('s', 'a', 'v')}},
      {"dead zone and reverse PWM",
       {{"dead1", "6"}, {"pwmrev1", "120"}},
       {pair('V', 6, kRev1), pair('s', 'a', 'v')}},
  };
  std::size_t before = 0;
  for (const auto& c : cases) {
    for (const auto& [key, text] : c.edits) b_.f().field(key)->set(text);
    test::settle_board(*b_.board, 200);
    ASSERT_TRUE(b_.board->commands().save_eeprom(false)) << c.name;
    ASSERT_TRUE(b_.wait_commands(before + c.frames.size())) << c.name;
    const std::vector<Frame> all = sent_after_settling();
    EXPECT_EQ(std::vector<Frame>(all.begin() + before, all.end()), c.frames) << c.name;
    before = all.size();
  }
  test::settle_board(*b_.board, 200);
  EXPECT_TRUE(b_.board->changes().is_pending("pwmrev1"));
  EXPECT_TRUE(b_.board->changes().is_pending("ks2"));
  EXPECT_FALSE(b_.board->changes().is_pending("dead1"));
  EXPECT_EQ(b_.board->apply().state(), ApplyState::READY_RISKY);
  EXPECT_FALSE(b_.board->changes().eeprom_dirty);
}

}  // namespace
}  // namespace velmarin
