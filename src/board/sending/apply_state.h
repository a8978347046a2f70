#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <utility>

#include "board/params/params.h"

namespace velmarin {

class BoardController;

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

// Keys whose change may be sent alone (gains Kp/Ki/Kd, PWM limits, Max Limits, Clip, dead zone).
// Every other key is risky: Ks, reverse PWM, PWM frequency, divider.
bool is_safe_key(const QString& key);

struct ChangeClasses {
  QStringList safe;
  QStringList risky;
};
ChangeClasses classify_changes(const QStringList& keys);

// "a,b" or "-" for an empty list.
QString join_keys(const QStringList& keys);

enum class SafeSendOutcome { Sent, Refused, Dropped };

// Governs what edited parameters may be sent to the board and how: evaluates the state from the
// baseline and the editor, keeps the badge and tooltip texts, and handles a press of Apply (safe
// changes alone; risky ones only with SHIFT and a confirmation, then the full set). Every decision
// goes to the apply-safe log. UI thread only.
class ApplyStateMachine : public QObject {
  Q_OBJECT
 public:
  explicit ApplyStateMachine(BoardController& board);

  ApplyState state() const { return state_; }
  const QString& reason() const { return reason_; }
  bool buttons_enabled() const {
    return state_ == ApplyState::READY_SAFE || state_ == ApplyState::READY_RISKY;
  }
  const QString& badge_text() const { return badge_; }
  QString tooltip_text() const;

  // Debounced: a waiting request is replaced.
  void schedule_apply_state_eval(int delay_ms = 120);
  bool evaluation_pending() const { return eval_timer_.isActive(); }
  void eval_apply_state();
  void set_apply_state(ApplyState state, const QString& reason);

  // Keys of `current` whose text differs from the baseline (all of them without a baseline).
  QStringList diff_from_baseline(const ParamSet& current) const;

  // The Apply button's press. shift_held: SHIFT was down during the press.
  void apply_click(bool shift_held);
  // Sends the safe changes among `changed`. Sent means queued: the values are then read back from
  // the board, and the baseline moves to what it reports. With `sent`, the caller verifies (an
  // EEPROM save reads back after the board's save pause) and gets what the frames carried.
  SafeSendOutcome apply_safe_send(const QStringList& changed, ParamSet* sent = nullptr);

 signals:
  // State, reason, badge or button enablement may have changed.
  void state_changed();

 private:
  void apply_click_locked(bool shift_held);
  // Connection and baseline present; otherwise the user is told why and false is returned.
  bool safe_send_may_start();
  void run_risky_apply(const ChangeClasses& classes);
  void log(const QString& message) const;

  BoardController& board_;
  ApplyState state_ = ApplyState::DISCONNECTED;
  QString reason_ = QStringLiteral("init");
  std::optional<std::pair<ApplyState, QString>> logged_;
  QString badge_;
  QTimer eval_timer_;
  bool apply_in_progress_ = false;  // a modal box of an earlier press is still open
};

}  // namespace velmarin
