// What reaches the board, audited from the simulator's receive log: the exact frames (ids, both
// value bytes, order) and nothing else.
#include <gtest/gtest.h>

#include "board/params/wire.h"
#include "support/board_fixture.h"
#include "support/sim_board.h"

namespace velmarin {
namespace {

using test::SimBoard;

// The simulator's default image (see tools/boardsim/README.md). Every value differs from the
// others of its frame, so a swapped or borrowed value shows.
constexpr int kKp1 = 400, kKi1 = 40, kKd1 = 1200, kKp2 = 420, kKi2 = 30, kKd2 = 1100;
constexpr int kPwmMin1 = 50, kPwmMax1 = 200, kPwmMin2 = 45, kPwmMax2 = 210;
constexpr int kRev1 = 180, kRev2 = 190, kLim1 = 40, kClip1 = 80, kLim2 = 35, kClip2 = 90;

Frame word(char id, int value) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value & 0xFF)};
}
Frame pair(char id, int a, int b) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(a),
          static_cast<std::uint8_t>(b)};
}
const Frame kSav = pair('s', 'a', 'v');
const Frame kEna = pair('e', 'n', 'a');

using Edits = std::vector<std::pair<const char*, const char*>>;

class ApplyOnTheWire : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(b_.sim_ok()) << b_.sim_error();
    ASSERT_TRUE(b_.connect_and_read_back()) << b_.arduino;
    test::settle_board(*b_.board, 150);
    ASSERT_EQ(b_.board->apply().state(), ApplyState::NO_CHANGES);
  }
  void edit(const Edits& edits) {
    for (const auto& [key, text] : edits) b_.f().field(key)->set(text);
  }
  // Lets the debounced evaluation catch up with the edits, then presses Apply.
  void press(bool shift) {
    test::settle_board(*b_.board, 200);
    b_.board->apply().apply_click(shift);
  }
  // Waits until what was sent has been read back from the board (the baseline moves then).
  void wait_verified() {
    ASSERT_TRUE(test::wait_until([&] { return !b_.board->readback().busy(); }, 15000));
    test::settle_board(*b_.board, 50);
  }
  // The frames a step sent, and only those: everything queued by `step` has reached the board.
  std::vector<Frame> frames_of(const std::function<void()>& step) {
    const std::size_t before = b_.commands_after_sync().size();
    step();
    return b_.new_commands_after_sync(before);
  }

  SimBoard b_{31};
};

TEST_F(ApplyOnTheWire, SafeSendSendsEachChangedGroupExactly) {
  struct Case {
    const char* name;
    Edits edits;
    std::vector<Frame> frames;
  };
  // One case per group, then all groups at once; each case starts from the baseline the previous
  // one left behind.
  const std::vector<Case> cases = {
      {"motor 1 gains", {{"ki1", "41"}}, {word('D', kKp1), word('G', 41), word('J', kKd1)}},
      {"motor 2 gains", {{"kd2", "1101"}}, {word('E', kKp2), word('H', kKi2), word('K', 1101)}},
      {"PWM limits of motor 1", {{"pwmmin1", "51"}}, {pair('P', 51, kPwmMax1)}},
      {"PWM limits of motor 2", {{"pwmmax2", "211"}}, {pair('Q', kPwmMin2, 211)}},
      {"dead zone 1 with the board's reverse PWM", {{"dead1", "5"}}, {pair('V', 5, kRev1)}},
      {"dead zone 2 with the board's reverse PWM", {{"dead2", "6"}}, {pair('W', 6, kRev2)}},
      {"limit and clip of motor 1", {{"clip1", "85"}}, {pair('S', kLim1, 85)}},
      {"limit and clip of motor 2", {{"lim2", "36"}}, {pair('T', 36, kClip2)}},
      {"every group, in wire order",
       {{"lim2", "37"},
        {"clip1", "86"},
        {"dead2", "7"},
        {"dead1", "4"},
        {"pwmmax2", "212"},
        {"pwmmin1", "52"},
        {"kp2", "421"},
        {"kp1", "401"}},
       {word('D', 401), word('G', 41), word('J', kKd1), word('E', 421), word('H', kKi2),
        word('K', 1101), pair('P', 52, kPwmMax1), pair('Q', kPwmMin2, 212), pair('V', 4, kRev1),
        pair('W', 7, kRev2), pair('S', kLim1, 86), pair('T', 37, kClip2)}},
  };
  for (const Case& c : cases) {
    edit(c.edits);
    EXPECT_EQ(frames_of([&] { press(false); }), c.frames) << c.name;
    EXPECT_TRUE(b_.prompter.asked.empty()) << c.name;
    wait_verified();
    EXPECT_EQ(b_.arduino.last(), "Arduino: APPLIED SAFE \u2014 verified on the board") << c.name;
    EXPECT_EQ(b_.board->apply().state(), ApplyState::NO_CHANGES) << c.name;
  }
  EXPECT_EQ(b_.sim().param(31, "kd2"), 1101);
  EXPECT_EQ(b_.sim().param(31, "lim2"), 37);
}

TEST_F(ApplyOnTheWire, MixedSafeAndRiskyEditsSendNothingWithoutShiftAndOnlySafeGroupsOnSave) {
  edit({{"kp2", "500"}, {"pwmrev2", "100"}, {"dead2", "7"}, {"ks1", "5"}, {"lim1", "41"}});
  EXPECT_TRUE(frames_of([&] { press(false); }).empty());
  ASSERT_NE(b_.prompter.last(), nullptr);
  EXPECT_EQ(b_.prompter.last()->title, "Apply (risky changes detected)");

  // The safe part of an EEPROM save: the dead-zone frame keeps the board's reverse PWM.
  EXPECT_EQ(frames_of([&] { EXPECT_TRUE(b_.board->commands().save_eeprom(false)); }),
            (std::vector<Frame>{word('E', 500), word('H', kKi2), word('K', kKd2),
                                pair('W', 7, kRev2), pair('S', 41, kClip1), kSav}));
  wait_verified();
  EXPECT_EQ(b_.board->apply().state(), ApplyState::READY_RISKY);
  EXPECT_EQ(b_.board->apply().reason(), "safe=- risky=ks1,pwmrev2");
}

TEST_F(ApplyOnTheWire, ARiskyChangeNeedsShiftAndYesThenSendsTheFullSet) {
  b_.f().v_pwmrev1.set("150");
  b_.prompter.answers = {false};
  const std::vector<Frame> refused = frames_of([&] {
    press(false);  // no SHIFT: refused
    press(true);   // SHIFT, then No
  });
  EXPECT_TRUE(refused.empty());

  b_.prompter.answers = {true};
  const std::vector<Frame> expected = {word('D', kKp1),    word('G', kKi1),   word('J', kKd1),
                                       word('M', 1),       word('E', kKp2),   word('H', kKi2),
                                       word('K', kKd2),    word('N', 2),      pair('P', 50, 200),
                                       pair('Q', 45, 210), pair('V', 2, 150), pair('W', 3, 190),
                                       pair('S', 40, 80),  pair('T', 35, 90), pair('Z', 4, 0)};
  // The PWM frequency the board holds is left alone: not a frame for it.
  EXPECT_EQ(frames_of([&] { press(true); }), expected);
  wait_verified();
  EXPECT_EQ(b_.board->apply().state(), ApplyState::NO_CHANGES);
  EXPECT_EQ(b_.board->changes().baseline()->value("pwmrev1"), "150");
}

TEST_F(ApplyOnTheWire, FullApplyLiftsEachClipBelowItsLimitAndSyncsTheDivider) {
  struct Case {
    const char* name;
    Edits edits;
    std::size_t index;  // of the limit/clip frame among the 15
    Frame frame;
    const char* clip_key;
    QString status;
  };
  // A signed text slips past the typing rule; the full send fixes it.
  const std::vector<Case> cases = {
      {"motor 1",
       {{"lim1", "40"}, {"clip1", "+30"}},
       12,
       pair('S', 40, 40),
       "clip1",
       "Arduino: Auto-fix: Clip Input M1 -> 40 (>= Max Limits)"},
      {"motor 2",
       {{"lim2", "50"}, {"clip2", "+20"}},
       13,
       pair('T', 50, 50),
       "clip2",
       "Arduino: Auto-fix: Clip Input M2 -> 50 (>= Max Limits)"},
  };
  for (const Case& c : cases) {
    edit(c.edits);
    b_.f().v_div1.set("4");
    b_.f().v_div2.set("2");
    b_.arduino.clear();
    const std::vector<Frame> got =
        frames_of([&] { EXPECT_TRUE(b_.board->commands().apply_full()); });
    ASSERT_EQ(got.size(), 15u) << c.name;
    EXPECT_EQ(got[c.index], c.frame) << c.name;
    EXPECT_EQ(got[14], pair('Z', 4, 0)) << c.name;
    EXPECT_EQ(b_.f().field(c.clip_key)->get(), QString::number(c.frame.v1)) << c.name;
    EXPECT_EQ(b_.f().v_div2.get(), "4") << c.name;
    EXPECT_TRUE(b_.arduino.contains(c.status)) << c.name << b_.arduino.join(" | ");
    EXPECT_TRUE(b_.arduino.contains("Arduino: Auto-fix: Fpid divider synced (board-wide)"));
  }
}

// The PWM frequency goes out only when the user changed it against what this board reported; its
// second value keeps the board's other timer as read back.
TEST_F(ApplyOnTheWire, TheFullApplySendsThePwmFrequencyOnlyWhenChanged) {
  EXPECT_EQ(b_.f().v_fpwm_khz.get(), "16");  // read back from the board, not the editor's 31
  b_.f().v_ks1.set("3");
  const std::vector<Frame> unchanged =
      frames_of([&] { EXPECT_TRUE(b_.board->commands().apply_full()); });
  ASSERT_EQ(unchanged.size(), 15u);
  EXPECT_TRUE(
      std::none_of(unchanged.begin(), unchanged.end(), [](const Frame& f) { return f.id == '~'; }));
  b_.f().v_fpwm_khz.set("25");
  const std::vector<Frame> changed =
      frames_of([&] { EXPECT_TRUE(b_.board->commands().apply_full()); });
  ASSERT_EQ(changed.size(), 16u);
  EXPECT_EQ(changed.back(), pair('~', 25, 20));
  EXPECT_EQ(b_.sim().param(31, "fpwm_khz"), 25);
}

TEST_F(ApplyOnTheWire, BoardCommandsSendTheirFramesAndNothingElse) {
  EXPECT_EQ(frames_of([&] { b_.board->commands().enable_board(); }), std::vector<Frame>{kEna});

  b_.f().v_kp1.set("401");  // pending, but a refused field stops the whole full apply
  b_.f().v_fpwm_khz.set("80");
  EXPECT_TRUE(frames_of([&] { EXPECT_FALSE(b_.board->commands().apply_full()); }).empty());
  ASSERT_NE(b_.prompter.last(), nullptr);
  EXPECT_EQ(b_.prompter.last()->text, "Fpwm (kHz): range 1..60");
}

// While the board is unplugged every command is refused and the user is told; nothing of it
// reaches the board when it comes back, and nothing is reported as sent or applied.
TEST_F(ApplyOnTheWire, CommandsDuringAnOutageAreToldAndNeverDeliveredLater) {
  b_.f().v_kp1.set("450");
  test::settle_board(*b_.board, 200);
  ASSERT_EQ(b_.board->apply().state(), ApplyState::READY_SAFE);
  const std::size_t before = b_.commands_after_sync().size();
  ASSERT_TRUE(b_.sim().unplug(31));
  ASSERT_TRUE(test::wait_until([&] { return !b_.board->worker()->port_open(); }));
  b_.prompter.clear();
  b_.arduino.clear();

  b_.board->commands().enable_board();
  b_.board->apply().apply_click(false);
  EXPECT_FALSE(b_.board->commands().save_eeprom(false));  // its safe part is refused first
  b_.f().v_kp1.set("400");
  EXPECT_FALSE(b_.board->commands().save_eeprom(false));  // nothing pending: sav itself refused
  b_.prompter.answers = {true};
  b_.f().v_ks1.set("3");
  test::settle_board(*b_.board, 200);
  press(true);  // risky: SHIFT and Yes, then the full set is refused

  std::vector<std::pair<QString, QString>> told;
  for (const auto& a : b_.prompter.asked) told.emplace_back(a.title, a.text.section('\n', 0, 0));
  const std::vector<std::pair<QString, QString>> expected = {
      {"Not sent", "Enable (ena) was not sent: the port to the board is not open."},
      {"Apply", "Could not send all frames (TX drop)."},
      {"Apply", "Could not send all frames (TX drop)."},
      {"Not sent", "Save EEPROM (sav) was not sent: the port to the board is not open."},
      {"Apply \u2014 confirm (risky)", "Risky changes detected (e.g. fpwm/divider/pwmrev/Ks)."},
      {"Apply", "Could not send all frames (TX drop)."},
  };
  EXPECT_EQ(told, expected);
  for (const QString& line : b_.arduino) {
    EXPECT_FALSE(line.contains("sent") || line.contains("SAVED") || line.contains("APPLIED"))
        << line.toStdString();
  }
  EXPECT_EQ(b_.board->changes().baseline()->value("kp1"), "400");
  EXPECT_EQ(b_.board->changes().baseline()->value("ks1"), "1");

  ASSERT_TRUE(b_.sim().replug(31));
  ASSERT_TRUE(test::wait_until([&] { return b_.board->worker()->port_open(); }));
  EXPECT_EQ(b_.new_commands_after_sync(before), std::vector<Frame>{});
}

TEST_F(ApplyOnTheWire, EepromSaveSendsPendingSafeChangesThenSav) {
  struct Case {
    const char* name;
    Edits edits;
    std::vector<Frame> frames;
  };
  const std::vector<Case> cases = {
      {"nothing pending", {}, {kSav}},
      {"only a risky change", {{"ks2", "9"}}, {kSav}},
      {"dead zone and reverse PWM",
       {{"dead1", "6"}, {"pwmrev1", "120"}},
       {pair('V', 6, kRev1), kSav}},
  };
  for (const Case& c : cases) {
    edit(c.edits);
    test::settle_board(*b_.board, 200);
    EXPECT_EQ(frames_of([&] { EXPECT_TRUE(b_.board->commands().save_eeprom(false)) << c.name; }),
              c.frames)
        << c.name;
  }
  wait_verified();
  EXPECT_TRUE(b_.board->changes().is_pending("pwmrev1"));
  EXPECT_TRUE(b_.board->changes().is_pending("ks2"));
  EXPECT_FALSE(b_.board->changes().is_pending("dead1"));
  EXPECT_EQ(b_.board->apply().state(), ApplyState::READY_RISKY);
  EXPECT_FALSE(b_.board->changes().eeprom_dirty());
}

}  // namespace
}  // namespace velmarin
