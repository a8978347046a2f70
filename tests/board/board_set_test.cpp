/*
 * Checks that a set of three boards lists the others with pending changes, finds a board's index
 * and passes a language change on to its boards.
 */
#include "board/board_set.h"

#include <gtest/gtest.h>

#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

TEST(BoardSet, OtherBoardsPendingInTabOrder) {
  test::TempLogs logs;
  test::ScriptedPrompter prompter;
  BoardSet set(&prompter, "en");
  ASSERT_EQ(set.size(), 3);
  EXPECT_EQ(set.board(2).board_name(), "Board 3");
  // The states are set from the last board to the first, so the expected list shows tab order and
  // not the order of the changes.
  set.board(2).apply().set_apply_state(ApplyState::READY_RISKY, "r");
  set.board(1).apply().set_apply_state(ApplyState::READY_SAFE, "s");
  set.board(0).apply().set_apply_state(ApplyState::READY_SAFE, "s");
  EXPECT_EQ(set.any_other_panels_pending(&set.board(0)), (QStringList{"Board 2", "Board 3"}));
  // INVALID does not count as pending, so this board leaves the list.
  set.board(1).apply().set_apply_state(ApplyState::INVALID, "v");
  EXPECT_EQ(set.any_other_panels_pending(&set.board(2)), QStringList{"Board 1"});
  EXPECT_EQ(set.index_of(&set.board(1)), 1);
  set.language().set_language("pl");
  EXPECT_EQ(set.board(0).translate("btn_connect"), "Połącz");
}

}  // namespace
}  // namespace velmarin
