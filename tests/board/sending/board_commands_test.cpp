#include "board/sending/board_commands.h"

#include <gtest/gtest.h>

#include "support/board_answers.h"
#include "support/parts_fixture.h"

namespace velmarin {
namespace {

using BoardCommandsTest = test::PartsFixture;

TEST_F(BoardCommandsTest, EveryCommandNeedsAConnection) {
  BoardCommands& cmd = parts().commands;
  EXPECT_FALSE(cmd.apply_full());
  cmd.enable_board();
  EXPECT_FALSE(cmd.save_eeprom(false));  // warns even without its popup
  ASSERT_EQ(prompter_.asked.size(), 3u);
  for (const auto& asked : prompter_.asked) {
    EXPECT_EQ(asked.kind, "warning");
    EXPECT_EQ(asked.title, "Connection required");
    EXPECT_EQ(asked.text, "Connect to COM first.");
  }
}

TEST_F(BoardCommandsTest, FullApplyRefusesOutOfRangeValuesInTheUsersLanguage) {
  connect_board();
  const std::vector<std::tuple<const char*, const char*, QString, QString>> cases = {
      {"pl", "fpwm_khz", "80", "Fpwm (kHz): zakres 1..60"},
      {"pl", "fpid_div", "", "Fpid divider: wpisz liczbę całkowitą 1..10"},
      {"pl", "ks2", "65536", "Ks M2: zakres 0..65535"},
      {"pl", "kp1", "1.5", "Kp M1: wpisz liczbę całkowitą 0..65535"},
      {"pl", "pwmrev1", "256", "PWMrev M1: zakres 0..255"},
      {"pl", "dead2", "-1", "Deadzone M2: zakres 0..255"},
      {"en", "fpwm_khz", "80", "Fpwm (kHz): range 1..60"},
      {"en", "kp1", "1.5", "Kp M1: enter a whole number 0..65535"},
  };
  for (const auto& [lang, key, text, message] : cases) {
    ctx().lang = QLatin1String(lang);
    const QString before = f().field(key)->get();
    f().field(key)->set(text);
    prompter_.clear();
    changes().note_saved_to_eeprom();
    EXPECT_FALSE(parts().commands.apply_full()) << key;
    ASSERT_EQ(prompter_.asked.size(), 1u) << key;
    EXPECT_EQ(prompter_.asked[0].title,
              QString::fromUtf8(lang == std::string("pl") ? "Walidacja" : "Validation"));
    EXPECT_EQ(prompter_.asked[0].text, message);
    EXPECT_FALSE(changes().eeprom_dirty()) << key;
    EXPECT_TRUE(handed_to_worker().isEmpty()) << key << ": nothing may go out";
    f().field(key)->set(before);
  }
}

// The frames of a full apply are audited on the wire (apply_wire_test); here, what stays behind
// when a later field fails, and the flags of a full apply that went out.
TEST_F(BoardCommandsTest, FullApplyKeepsTheDividerSyncWhenALaterFieldFails) {
  connect_board();
  f().v_div1.set("4");
  f().v_div2.set("2");
  f().v_kp1.set("x");  // fails after the divider step: the sync stays
  EXPECT_FALSE(parts().commands.apply_full());
  EXPECT_EQ(f().v_div2.get(), "4");
  EXPECT_EQ(arduino_line(), "Arduino: Auto-fix: Fpid divider synced (board-wide)");
  EXPECT_TRUE(handed_to_worker().isEmpty());

  f().v_kp1.set("0");
  changes().note_edited();
  EXPECT_TRUE(parts().commands.apply_full());
  EXPECT_EQ(handed_to_worker().size(), 15) << "the PWM frequency is unchanged";
  EXPECT_FALSE(changes().ui_dirty());
  EXPECT_TRUE(changes().eeprom_dirty());
  // Sent, then read back: the 15 frames' ids (the divider's answer is Y).
  EXPECT_EQ(arduino_line(), "Arduino: Verifying on the board: 0/15");
}

// The EEPROM cannot be read: the save is judged by what the board answers after its save pause,
// and nothing is claimed before. Here nothing was applied, so one answer is all there is.
TEST_F(BoardCommandsTest, EepromSaveWithNothingPendingWaitsForTheBoardsAnswer) {
  connect_board();
  changes().note_partly_sent();
  EXPECT_TRUE(parts().commands.save_eeprom(true));
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_TRUE(changes().eeprom_dirty());
  EXPECT_EQ(arduino_line(),
            "Arduino: EEPROM save (sav) sent \u2014 reading the board back after its save pause");
  EXPECT_EQ(apply().state(), ApplyState::RB_ACTIVE);
  EXPECT_FALSE(readback().active()) << "the board is read only after its save pause";
  readback().end_save_pause();
  ASSERT_TRUE(readback().active());
  feed_answers({Frame{'Y', 0x10, 0}});
  ASSERT_FALSE(readback().busy());
  const QString said =
      "EEPROM save (sav) sent \u2014 the board answered after it; nothing was applied since the "
      "last save (the EEPROM itself cannot be read back)";
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "information");
  EXPECT_EQ(prompter_.asked[0].title, "EEPROM");
  EXPECT_EQ(prompter_.asked[0].text, said);
  EXPECT_FALSE(changes().eeprom_dirty());
  EXPECT_EQ(arduino_line(), "Arduino: " + said);

  // A board that stays silent after the save: nothing is claimed, the marker stays.
  changes().note_partly_sent();
  EXPECT_TRUE(parts().commands.save_eeprom(false));
  readback().end_save_pause();
  let_readback_time_out(15000);
  ASSERT_FALSE(readback().busy());
  EXPECT_EQ(prompter_.asked.size(), 1u);
  EXPECT_TRUE(changes().eeprom_dirty());
  EXPECT_EQ(arduino_line(),
            "Arduino: EEPROM save (sav) sent \u2014 the board did not answer afterwards: not "
            "verified");
}

TEST_F(BoardCommandsTest, EepromSaveStopsWhenTheSafeSendIsRefused) {
  connect_board();
  disconnect_board();
  connect_board(false);  // connected again, not read back
  f().v_kp1.set("9");
  changes().note_partly_sent();
  EXPECT_FALSE(parts().commands.save_eeprom(true));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].text,
            "The board's values have not been read yet. Press “Read back” first.");
  EXPECT_TRUE(changes().eeprom_dirty());
  EXPECT_TRUE(handed_to_worker().isEmpty()) << "neither parameters nor sav";
}

TEST_F(BoardCommandsTest, EnableReportsOnTheStatusLine) {
  connect_board();
  parts().commands.enable_board();
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_EQ(arduino_line(), "Arduino: ENABLE sent");
  EXPECT_EQ(parts().enabled, 1);
  EXPECT_EQ(handed_to_worker(), QStringList{"[ena]"});
}

}  // namespace
}  // namespace velmarin
