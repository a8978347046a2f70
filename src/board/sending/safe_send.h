#pragma once

#include <QStringList>

#include "board/board_context.h"
#include "board/editing/change_tracker.h"
#include "board/params/params.h"
#include "board/readback/readback.h"

namespace velmarin {

enum class SafeSendOutcome { kSent, kRefused, kDropped };

// The safe send: only the safe changes go to the board, group by group; the risky ones stay
// pending. What the frames carried is then read back from the board. UI thread only.
class SafeSend {
 public:
  SafeSend(BoardContext& board, ParamFields& params, ChangeTracker& changes, Readback& readback);

  // Sends the safe changes among `changed`. Sent means queued: the values are then read back from
  // the board, and the baseline moves to what it reports. With `sent`, the caller verifies (an
  // EEPROM save reads back after the board's save pause) and gets what the frames carried.
  SafeSendOutcome apply_safe_send(const QStringList& changed, ParamSet* sent = nullptr);

 private:
  // Connection and baseline present; otherwise the user is told why and false is returned.
  bool may_start();

  BoardContext& board_;
  ParamFields& params_;
  ChangeTracker& changes_;
  Readback& readback_;
};

}  // namespace velmarin
