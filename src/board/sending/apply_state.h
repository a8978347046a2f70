#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

#include "board/board_context.h"
#include "board/editing/change_tracker.h"
#include "board/params/params.h"
#include "board/readback/readback.h"
#include "board/sending/board_commands.h"
#include "board/sending/change_classes.h"
#include "board/sending/safe_send.h"

namespace velmarin {

enum class ApplyState {
  DISCONNECTED,
  RB_ACTIVE,
  RB_REQUIRED,
  NO_CHANGES,
  READY_SAFE,
  READY_RISKY,
  INVALID,
};

// The member's own name: shown in the badge, tooltip and messages, and written to the log.
QString apply_state_name(ApplyState state);

// What the apply state is decided from.
struct ApplyInputs {
  bool has_worker = false;
  bool readback_busy = false;     // a read-back runs or a verification waits
  bool readback_running = false;  // a read-back (not a verification) runs
  bool has_baseline = false;
  bool ini_loaded_pending = false;
  QStringList errors;   // the editor's validation errors
  QStringList changed;  // keys whose value differs from the baseline
};

struct ApplyDecision {
  ApplyState state = ApplyState::DISCONNECTED;
  QString reason;
  // Nothing differs from the board: INI values loaded earlier are no longer pending.
  bool clear_ini_pending = false;
  friend bool operator==(const ApplyDecision&, const ApplyDecision&) = default;
};

// The apply state for `in`, first matching rule wins: no connection, a read-back or verification
// under way, no baseline, invalid fields, nothing changed, then safe or risky by the changed keys.
ApplyDecision decide_apply_state(const ApplyInputs& in);

// Governs what edited parameters may be sent to the board and how: evaluates the state from the
// baseline and the editor, keeps the badge and tooltip texts, and handles a press of Apply (safe
// changes alone; risky ones only with SHIFT and a confirmation, then the full set). Every decision
// goes to the apply-safe log. UI thread only.
class ApplyStateMachine : public QObject {
  Q_OBJECT
 public:
  // `other_boards_pending`: names of the other boards whose apply state is ready to send.
  ApplyStateMachine(BoardContext& board, ParamFields& params, ChangeTracker& changes,
                    const Readback& readback, SafeSend& safe_send, BoardCommands& commands,
                    std::function<QStringList()> other_boards_pending);

  ApplyState state() const { return state_; }
  const QString& reason() const { return reason_; }
  bool buttons_enabled() const {
    return state_ == ApplyState::READY_SAFE || state_ == ApplyState::READY_RISKY;
  }
  // The state's code ("BL:yes INI:no READY_SAFE"), for the badge's tooltip and the logs.
  const QString& badge_text() const { return badge_; }
  // The badge in words a user reads at a glance ("1 safe change ready").
  QString badge_label() const;
  // The tuning card's caption: what the editor holds and whether Apply can send it.
  QString caption() const;
  QString tooltip_text() const;

  // Debounced: a waiting request is replaced.
  void schedule_apply_state_eval(int delay_ms = 120);
  bool evaluation_pending() const { return eval_timer_.isActive(); }
  void eval_apply_state();
  void set_apply_state(ApplyState state, const QString& reason);

  // The Apply button's press. shift_held: SHIFT was down during the press.
  void apply_click(bool shift_held);

 signals:
  // State, reason, badge or button enablement may have changed.
  void state_changed();

 private:
  void apply_click_locked(bool shift_held);
  void run_risky_apply(const ChangeClasses& classes);
  void log(const QString& message) const;

  BoardContext& board_;
  ParamFields& params_;
  ChangeTracker& changes_;
  const Readback& readback_;
  SafeSend& safe_send_;
  BoardCommands& commands_;
  std::function<QStringList()> other_boards_pending_;
  ApplyState state_ = ApplyState::DISCONNECTED;
  QString reason_ = QStringLiteral("init");
  std::optional<std::pair<ApplyState, QString>> logged_;
  QString badge_;
  int changed_count_ = 0;  // keys that differ from the baseline, at the last evaluation
  QTimer eval_timer_;
  bool apply_in_progress_ = false;  // a modal box of an earlier press is still open
};

}  // namespace velmarin
