#include "board/editing/change_tracker.h"

#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace velmarin {
namespace {

using ChangeTracking = test::BoardFixture;

TEST(ChangeTrackingAlone, NoBaselineUntilABoardIsReadBack) {
  test::TempLogs logs;
  BoardController board("Board 1");
  test::pump_for(300);
  EXPECT_FALSE(board.changes().has_baseline());
  EXPECT_FALSE(board.changes().ui_dirty());
}

TEST_F(ChangeTracking, ConnectingClearsTheBaselineAndAsksForARead) {
  ChangeTracker& c = board().changes();
  ASSERT_TRUE(c.has_baseline());
  board().var_mode.set(QStringLiteral("Manual"));  // no automatic read-back
  board().var_com_num.set(QStringLiteral("203"));
  board().connect();
  settle();
  EXPECT_FALSE(c.has_baseline());
  EXPECT_EQ(board().apply().state(), ApplyState::RB_REQUIRED);
  EXPECT_EQ(board().apply().reason(), "no baseline (run Read-Back first)");
  EXPECT_TRUE(apply_log().contains("baseline cleared (connect)"));
}

TEST_F(ChangeTracking, HighlightFollowsTheValueButUnsavedStays) {
  ChangeTracker& c = board().changes();
  f().v_kp1.set("12");
  settle(150);
  EXPECT_TRUE(c.is_pending("kp1"));
  EXPECT_TRUE(c.ui_dirty());
  f().v_kp1.set(" 000 ");  // the baseline value again, written differently
  settle(150);
  EXPECT_FALSE(c.is_pending("kp1"));
  EXPECT_TRUE(c.ui_dirty());
  EXPECT_TRUE(c.has_pending_changes());
}

TEST_F(ChangeTracking, InvalidValuesAreNeverHighlighted) {
  ChangeTracker& c = board().changes();
  for (const char* text : {"abc", "300", "", "5.5", "99999999999999999999"}) {
    f().v_pwmmin1.set(text);
    settle(100);
    EXPECT_FALSE(c.is_pending("pwmmin1")) << text;
  }
  // A key that breaks only a dependency rule is still compared.
  f().v_pwmmin1.set("20");  // above pwmmax1 = 0
  settle(100);
  EXPECT_TRUE(c.is_pending("pwmmin1"));
}

TEST_F(ChangeTracking, ResetButtonWritesTheBaselineBack) {
  f().v_kd2.set("55");
  settle(100);
  board().changes().reset_param_to_baseline("kd2", f().v_kd2);
  EXPECT_EQ(f().v_kd2.get(), "0");
  settle(100);
  EXPECT_FALSE(board().changes().is_pending("kd2"));
  EXPECT_TRUE(board().changes().ui_dirty());  // the reset is an edit like any other
}

// Keystrokes are not finished values: the rule leaves both fields as typed (the tuning editor
// applies it when the entry is finished).
TEST_F(ChangeTracking, TheClipRuleLeavesTypingAlone) {
  f().v_lim1.set("95");
  f().v_clip1.set("80");
  for (const char* typed : {"1", "12", "120", "7", "999"}) {
    f().v_clip1.set(typed);
    EXPECT_EQ(f().v_clip1.get(), typed);
    EXPECT_EQ(f().v_lim1.get(), "95");
  }
  f().v_clip2.set("80");
  f().v_lim2.set("300");
  EXPECT_EQ(f().v_lim2.get(), "300");
  EXPECT_EQ(f().v_clip2.get(), "80");
}

// Bulk writers (read-back, copy, INI load, restore) write whole values, limit before clip.
TEST_F(ChangeTracking, SuppressedWritesAreNotEditsButTheClipRuleStillHolds) {
  ChangeTracker& c = board().changes();
  {
    ChangeTracker::Suppress quiet(c);
    f().v_lim1.set("40");
    f().v_clip1.set("30");
    f().v_lim2.set("300");
  }
  EXPECT_FALSE(c.suppress_dirty());
  EXPECT_FALSE(c.ui_dirty());
  EXPECT_EQ(f().v_clip1.get(), "40");
  EXPECT_EQ(f().v_lim2.get(), "255");
  EXPECT_EQ(f().v_clip2.get(), "255");
}

TEST_F(ChangeTracking, DisconnectClearsBaselineAndEveryHighlight) {
  ChangeTracker& c = board().changes();
  connect_board();
  f().v_kp1.set("12");
  f().v_dead2.set("3");
  c.note_ini_loaded();
  settle(100);
  ASSERT_EQ(c.pending_keys().size(), 2);
  board().disconnect();
  settle(100);
  EXPECT_FALSE(c.has_baseline());
  EXPECT_FALSE(c.ini_loaded_pending());
  EXPECT_TRUE(c.pending_keys().isEmpty());
  EXPECT_EQ(f().v_kp1.get(), "12");  // the editor keeps what the user typed
}

}  // namespace
}  // namespace velmarin
