#include "board/editing/change_tracker.h"

#include <gtest/gtest.h>

#include "support/parts_fixture.h"

namespace velmarin {
namespace {

using ChangeTracking = test::PartsFixture;

TEST(ChangeTrackingAlone, NoBaselineUntilABoardIsReadBack) {
  test::TempLogs logs;
  test::ScriptedPrompter prompter;
  test::FakeBoardContext board(prompter);
  test::BoardParts parts(board, {});
  parts.apply.eval_apply_state();
  parts.changes.update_pending_highlights();
  EXPECT_FALSE(parts.changes.has_baseline());
  EXPECT_FALSE(parts.changes.ui_dirty());
  EXPECT_TRUE(parts.changes.pending_keys().isEmpty());
}

TEST_F(ChangeTracking, HighlightFollowsTheValueButUnsavedStays) {
  ChangeTracker& c = changes();
  f().v_kp1.set("12");
  settle();
  EXPECT_TRUE(c.is_pending("kp1"));
  EXPECT_TRUE(c.ui_dirty());
  f().v_kp1.set(" 000 ");  // the baseline value again, written differently
  settle();
  EXPECT_FALSE(c.is_pending("kp1"));
  EXPECT_TRUE(c.ui_dirty());
  EXPECT_TRUE(c.has_pending_changes());
}

TEST_F(ChangeTracking, InvalidValuesAreNeverHighlighted) {
  ChangeTracker& c = changes();
  for (const char* text : {"abc", "300", "", "5.5", "99999999999999999999"}) {
    f().v_pwmmin1.set(text);
    settle();
    EXPECT_FALSE(c.is_pending("pwmmin1")) << text;
  }
  // A key that breaks only a dependency rule is still compared.
  f().v_pwmmin1.set("20");  // above pwmmax1 = 0
  settle();
  EXPECT_TRUE(c.is_pending("pwmmin1"));
}

TEST_F(ChangeTracking, ResetButtonWritesTheBaselineBack) {
  f().v_kd2.set("55");
  settle();
  changes().reset_param_to_baseline("kd2", f().v_kd2);
  EXPECT_EQ(f().v_kd2.get(), "0");
  settle();
  EXPECT_FALSE(changes().is_pending("kd2"));
  EXPECT_TRUE(changes().ui_dirty());  // the reset is an edit like any other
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
  ChangeTracker& c = changes();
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

}  // namespace
}  // namespace velmarin
