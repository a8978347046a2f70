#pragma once

#include "board/board_controller.h"

namespace velmarin::test {

// Stands in for a complete read-back of a board that holds what its editor shows: the editor's
// values become the baseline and nothing counts as unapplied. Tests without a simulator use it
// where the program would have read the board.
inline void inject_baseline(BoardController& board) {
  board.changes().set_baseline(collect_params(board.params()).params);
  board.changes().note_editor_captured();
  board.apply().schedule_apply_state_eval(10);
}

}  // namespace velmarin::test
