#pragma once

#include <QObject>

#include "board/board_context.h"
#include "board/editing/change_tracker.h"
#include "board/params/params.h"
#include "board/readback/readback.h"
#include "board/sending/safe_send.h"

namespace velmarin {

// The operations that change the board itself: the full parameter send, the enable command and
// the EEPROM save. Parameter edits reach the board only through these and the safe send; nothing
// is sent while the user types. UI thread only.
class BoardCommands : public QObject {
  Q_OBJECT
 public:
  BoardCommands(BoardContext& board, ParamFields& params, ChangeTracker& changes,
                Readback& readback, SafeSend& safe_send);

  // Sends the complete parameter set: 15 frames, and the PWM frequency only when it differs from
  // what this board holds. True when every frame was queued. False when it stopped before
  // sending (no connection, a value refused with a Validation message) or the worker refused a
  // frame (the user is told; nothing is reported as applied).
  bool apply_full();
  // Queues `ena`; a refused frame is told, never reported as sent.
  void enable_board();
  // Safe-applies pending safe changes, then tells the board to store its parameters. True when
  // `sav` was queued. The board's values are read back after its save pause: the result (and,
  // with show_popup, a message box) says what was verified; the EEPROM itself cannot be read.
  // With an invalid field only `sav` goes out, and the result names the edits left unsent.
  bool save_eeprom(bool show_popup = true);

 signals:
  // The enable command was queued (the motion side starts UDP input when that mode is chosen).
  void enabled();

 private:
  bool require_worker();
  bool read_full_set(struct FullSet& values);
  void fix_clips(struct FullSet& values);
  // True when every frame was queued; `any_queued` tells whether at least one was.
  // `fpwm_sent`: the PWM frequency frame went out.
  bool queue_full_set(const struct FullSet& values, bool* any_queued, bool* fpwm_sent);

  BoardContext& board_;
  ParamFields& params_;
  ChangeTracker& changes_;
  Readback& readback_;
  SafeSend& safe_send_;
};

}  // namespace velmarin
