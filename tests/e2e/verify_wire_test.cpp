// "Sent" is not "done": what a send did is what the board reports afterwards. Against the
// simulator: a verified apply, one the board never confirms, one it contradicts, an EEPROM save
// with an invalid field, and what an outage keeps and loses.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/board_fixture.h"
#include "support/sim_board.h"

namespace velmarin {
namespace {

using test::SimBoard;

Frame word(char id, int value) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value & 0xFF)};
}
const Frame kSav{'s', 'a', 'v'};

QStringList apply_log(SimBoard& b) {
  return test::apply_log_messages(*b.board);
}

// Connected and read back in Monitor, nothing pending, the board's defaults (kp1 400, ki1 40,
// kd1 1200) in the editor; `edits` typed afterwards.
void start(SimBoard& b, const std::vector<std::pair<const char*, const char*>>& edits) {
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino.join("\n").toStdString();
  test::settle_board(*b.board, 150);
  ASSERT_EQ(b.board->apply().state(), ApplyState::NO_CHANGES);
  for (const auto& [key, text] : edits) b.f().field(key)->set(text);
  test::settle_board(*b.board, 200);
}

bool verification_over(SimBoard& b) {
  return test::wait_until([&] { return !b.board->readback().busy(); }, 15000);
}

TEST(VerifiedApply, SuccessIsShownOnceTheBoardReportsWhatWasSent) {
  SimBoard b(61);
  start(b, {{"kp1", "450"}});
  ASSERT_EQ(b.board->apply().state(), ApplyState::READY_SAFE);
  const std::size_t before = b.commands_after_sync().size();
  b.board->apply().apply_click(false);
  EXPECT_EQ(b.board->apply().state(), ApplyState::RB_ACTIVE);
  b.board->apply().apply_click(false);  // pressed again while the board is read back
  ASSERT_NE(b.prompter.last(), nullptr);
  EXPECT_EQ(b.prompter.last()->text,
            "Apply blocked: RB_ACTIVE \u2014 verifying what was sent on the board");
  ASSERT_TRUE(verification_over(b));
  EXPECT_EQ(b.new_commands_after_sync(before),
            (std::vector<Frame>{word('D', 450), word('G', 40), word('J', 1200)}));
  // The check is the board's own answers to read requests that followed the frames.
  const std::vector<Frame> rx = b.sim().received(61);
  const auto sent_at = std::find(rx.begin(), rx.end(), word('D', 450));
  ASSERT_NE(sent_at, rx.end());
  for (char id : {'D', 'G', 'J'}) {
    EXPECT_NE(std::find(sent_at, rx.end(), Frame{'r', 'd', static_cast<std::uint8_t>(id)}),
              rx.end())
        << id;
  }
  EXPECT_TRUE(b.arduino.contains("Arduino: APPLIED SAFE \u2014 verified on the board"))
      << b.arduino.join("\n").toStdString();
  EXPECT_TRUE(
      apply_log(b).contains("VERIFY safe_apply verified=kp1,ki1,kd1 mismatched=- "
                            "no_answer=-: APPLIED SAFE \u2014 verified on the board"));
  EXPECT_EQ(b.board->changes().baseline()->value("kp1"), "450");
  test::settle_board(*b.board, 100);
  EXPECT_EQ(b.board->apply().state(), ApplyState::NO_CHANGES);

  // The save is judged by the working values read after the board's save pause.
  const std::size_t before_save = b.commands_after_sync().size();
  ASSERT_TRUE(b.board->commands().save_eeprom(true));
  ASSERT_TRUE(verification_over(b));
  EXPECT_EQ(b.new_commands_after_sync(before_save), std::vector<Frame>{kSav});
  ASSERT_NE(b.prompter.last(), nullptr);
  EXPECT_EQ(b.prompter.last()->kind, "information");
  EXPECT_EQ(b.prompter.last()->text,
            "EEPROM save (sav) sent \u2014 afterwards the board still holds the applied values "
            "(kp1); the EEPROM itself cannot be read back");
  EXPECT_FALSE(b.board->changes().eeprom_dirty());
  EXPECT_EQ(b.sim().param(61, "kp1"), 450);
}

// The board stops reading, then is unplugged with the frames and the read requests in its port:
// no success is ever shown, and the edit stays pending against what the board last reported.
TEST(VerifiedApply, AStalledThenUnpluggedBoardNeverShowsSuccess) {
  SimBoard b(62);
  start(b, {{"kp1", "450"}});
  ASSERT_TRUE(b.sim().stall(62, 60000));
  b.board->apply().apply_click(false);
  ASSERT_EQ(b.board->apply().state(), ApplyState::RB_ACTIVE);
  ASSERT_TRUE(b.sim().unplug(62));
  ASSERT_TRUE(verification_over(b));
  EXPECT_EQ(b.arduino.last(),
            "Arduino: APPLIED SAFE \u2014 not verified (no answer): kp1, ki1, kd1");
  for (const QString& line : b.arduino) {
    EXPECT_FALSE(line.contains("verified on the board")) << line.toStdString();
  }
  EXPECT_TRUE(
      apply_log(b).contains("VERIFY safe_apply verified=- mismatched=- "
                            "no_answer=kp1,ki1,kd1: APPLIED SAFE \u2014 not verified (no "
                            "answer): kp1, ki1, kd1"));
  EXPECT_EQ(b.board->changes().baseline()->value("kp1"), "400");
  test::settle_board(*b.board, 100);
  EXPECT_EQ(b.board->apply().state(), ApplyState::READY_SAFE);
  EXPECT_TRUE(b.board->changes().is_pending("kp1"));
  EXPECT_TRUE(b.board->changes().eeprom_dirty()) << "the frames may have reached the board";
}

// A board whose answer for Kp M1 stays 400 whatever it is sent.
TEST(VerifiedApply, AValueTheBoardDoesNotHoldIsNamed) {
  SimBoard b(63, {"--answer", "D=1,144"});
  start(b, {{"kp1", "450"}});
  b.board->apply().apply_click(false);
  ASSERT_TRUE(verification_over(b));
  EXPECT_EQ(b.arduino.last(), "Arduino: APPLIED SAFE \u2014 kp1: sent 450, board holds 400");
  EXPECT_TRUE(
      apply_log(b).contains("VERIFY safe_apply verified=ki1,kd1 mismatched=kp1 "
                            "no_answer=-: APPLIED SAFE \u2014 kp1: sent 450, board holds "
                            "400"));
  EXPECT_EQ(b.board->changes().baseline()->value("kp1"), "400");
  test::settle_board(*b.board, 100);
  EXPECT_EQ(b.board->apply().state(), ApplyState::READY_SAFE);
  EXPECT_TRUE(b.board->changes().is_pending("kp1"));
}

TEST(VerifiedApply, AnEepromSaveWithAnInvalidFieldSendsOnlySavAndNamesWhatStayedBehind) {
  SimBoard b(64);
  start(b, {{"kp1", "450"}, {"ki1", "4x"}});
  ASSERT_EQ(b.board->apply().state(), ApplyState::INVALID);
  const std::size_t before = b.commands_after_sync().size();
  ASSERT_TRUE(b.board->commands().save_eeprom(true));
  const QString unsent =
      "pending edits NOT sent (invalid): ki1: not an int; the board stores the values it already "
      "holds. Also not sent: kp1.";
  EXPECT_EQ(b.arduino.last(),
            "Arduino: EEPROM save (sav) sent \u2014 reading the board back after its save pause "
            "\u2014 " +
                unsent);
  EXPECT_TRUE(
      apply_log(b).contains("SAV_WITHOUT_PENDING_EDITS invalid=ki1: not an int "
                            "held_back=kp1"));
  ASSERT_TRUE(verification_over(b));
  EXPECT_EQ(b.new_commands_after_sync(before), std::vector<Frame>{kSav});
  ASSERT_NE(b.prompter.last(), nullptr);
  EXPECT_EQ(b.prompter.last()->kind, "warning");
  EXPECT_EQ(b.prompter.last()->text,
            "EEPROM save (sav) sent \u2014 the board answered after it; nothing was applied since "
            "the last save (the EEPROM itself cannot be read back) \u2014 " +
                unsent);
  EXPECT_EQ(b.sim().param(64, "kp1"), 400);
  EXPECT_FALSE(b.board->changes().eeprom_dirty());
  EXPECT_EQ(b.f().v_kp1.get(), "450");
}

// A board that resets when its port opens comes back from its EEPROM: the verified but unsaved
// Kp M1 is gone and said so, the EEPROM marker follows, and an edit never sent stays pending.
TEST(VerifiedApply, AnOutageKeepsPendingEditsAndReportsWhatTheBoardLost) {
  SimBoard b(65, {"--reset-on-open", "300"});
  start(b, {{"kp1", "450"}});
  b.board->apply().apply_click(false);
  ASSERT_TRUE(verification_over(b));
  ASSERT_TRUE(b.arduino.contains("Arduino: APPLIED SAFE \u2014 verified on the board"));
  ASSERT_TRUE(b.board->changes().eeprom_dirty());
  b.f().v_ki1.set("41");
  test::settle_board(*b.board, 200);

  b.arduino.clear();
  ASSERT_TRUE(b.sim().unplug(65));
  ASSERT_TRUE(test::wait_until([&] { return b.board->var_conn.get().contains("DISCONNECTED"); }));
  ASSERT_TRUE(b.sim().replug(65));
  const QString lost = "Board 1 restarted and lost 1 unsaved change: kp1 450 \u2192 400";
  ASSERT_TRUE(test::wait_until([&] { return b.arduino.contains("Arduino: " + lost); }, 20000))
      << b.arduino.join("\n").toStdString();
  test::settle_board(*b.board, 100);
  const QStringList log = apply_log(b);
  EXPECT_TRUE(log.contains("pending edits kept over the read-back: ki1"));
  EXPECT_TRUE(log.contains(lost));
  EXPECT_TRUE(log.contains("EEPROM marker cleared: the board holds its EEPROM values again"));
  EXPECT_FALSE(b.board->changes().eeprom_dirty());
  EXPECT_EQ(b.f().v_kp1.get(), "400");
  EXPECT_EQ(b.f().v_ki1.get(), "41");
  EXPECT_EQ(b.board->changes().baseline()->value("ki1"), "40");
  EXPECT_EQ(b.board->changes().pending_keys(), QSet<QString>{"ki1"});
  EXPECT_EQ(b.board->apply().state(), ApplyState::READY_SAFE);
}

}  // namespace
}  // namespace velmarin
