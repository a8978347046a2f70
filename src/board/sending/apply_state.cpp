#include "board/sending/apply_state.h"

#include <algorithm>

#include "board/sending/board_commands.h"
#include "board/board_controller.h"
#include "board/params/wire.h"
#include "i18n/strings.h"

namespace velmarin {

namespace {

// Every key not listed here is risky (Ks, reverse PWM, PWM frequency, divider, and any key this
// list does not know): a new key must be shown safe before it may go out without SHIFT.
const QStringList kSafeKeys = {"kp1",     "ki1",     "kd1",     "kp2",     "ki2",  "kd2",
                               "pwmmin1", "pwmmax1", "pwmmin2", "pwmmax2", "lim1", "clip1",
                               "lim2",    "clip2",   "dead1",   "dead2"};

QString yes_no(bool v, bool upper) {
  if (upper) return v ? QStringLiteral("YES") : QStringLiteral("NO");
  return v ? QStringLiteral("yes") : QStringLiteral("no");
}

QString first_errors(const QStringList& errors, int count, const QString& separator) {
  return errors.mid(0, count).join(separator);
}

}  // namespace

QString apply_state_name(ApplyState state) {
  switch (state) {
    case ApplyState::DISCONNECTED:
      return QStringLiteral("DISCONNECTED");
    case ApplyState::RB_ACTIVE:
      return QStringLiteral("RB_ACTIVE");
    case ApplyState::RB_REQUIRED:
      return QStringLiteral("RB_REQUIRED");
    case ApplyState::NO_CHANGES:
      return QStringLiteral("NO_CHANGES");
    case ApplyState::READY_SAFE:
      return QStringLiteral("READY_SAFE");
    case ApplyState::READY_RISKY:
      return QStringLiteral("READY_RISKY");
    case ApplyState::INVALID:
      return QStringLiteral("INVALID");
  }
  return {};
}

bool is_safe_key(const QString& key) {
  return kSafeKeys.contains(key);
}

ChangeClasses classify_changes(const QStringList& keys) {
  ChangeClasses out;
  for (const QString& key : keys) (is_safe_key(key) ? out.safe : out.risky) << key;
  return out;
}

QString join_keys(const QStringList& keys) {
  return keys.isEmpty() ? QStringLiteral("-") : keys.join(u',');
}

ApplyStateMachine::ApplyStateMachine(BoardController& board) : QObject(&board), board_(board) {
  eval_timer_.setSingleShot(true);
  QObject::connect(&eval_timer_, &QTimer::timeout, this, [this] { eval_apply_state(); });
}

void ApplyStateMachine::log(const QString& message) const {
  board_.write_apply_safe_log(message);
}

void ApplyStateMachine::schedule_apply_state_eval(int delay_ms) {
  eval_timer_.start(std::max(0, delay_ms));
}

QStringList ApplyStateMachine::diff_from_baseline(const ParamSet& current) const {
  const auto& baseline = board_.changes().baseline();
  QStringList keys;
  for (const QString& key : current.keys()) {
    if (!baseline || !baseline->contains(key) || baseline->value(key) != current.value(key)) {
      keys << key;
    }
  }
  return keys;
}

void ApplyStateMachine::eval_apply_state() {
  eval_timer_.stop();
  ChangeTracker& changes = board_.changes();
  if (!board_.has_worker()) return set_apply_state(ApplyState::DISCONNECTED, "no-connection");
  if (const Readback& rb = board_.readback(); rb.busy()) {
    // What was sent is being read back: offering it again would send the same values twice.
    return set_apply_state(ApplyState::RB_ACTIVE,
                           rb.active() && !rb.verifying_now()
                               ? QStringLiteral("read-back in progress")
                               : QStringLiteral("verifying what was sent on the board"));
  }
  if (!changes.has_baseline()) {
    return set_apply_state(
        ApplyState::RB_REQUIRED,
        changes.ini_loaded_pending
            ? QStringLiteral("INI loaded (no baseline) \u2014 run Read-Back first")
            : QStringLiteral("no baseline (run Read-Back first)"));
  }
  const Collected current = collect_params(board_.params());
  if (!current.errors.isEmpty()) {
    return set_apply_state(ApplyState::INVALID,
                           QStringLiteral("validation: ") + first_errors(current.errors, 4, "; "));
  }
  const QStringList changed = diff_from_baseline(current.params);
  if (changed.isEmpty()) {
    if (changes.ini_loaded_pending) {
      changes.ini_loaded_pending = false;
      log(QStringLiteral("INI_PENDING_CLEARED no_diff"));
    }
    return set_apply_state(ApplyState::NO_CHANGES, QStringLiteral("baseline == current"));
  }
  const ChangeClasses classes = classify_changes(changed);
  const QString reason =
      QStringLiteral("safe=%1 risky=%2").arg(join_keys(classes.safe), join_keys(classes.risky));
  set_apply_state(classes.risky.isEmpty() ? ApplyState::READY_SAFE : ApplyState::READY_RISKY,
                  reason);
}

void ApplyStateMachine::set_apply_state(ApplyState state, const QString& reason) {
  state_ = state;
  reason_ = reason;
  const std::pair<ApplyState, QString> pair{state, reason};
  if (logged_ != pair) {
    log(QStringLiteral("state=%1 reason=%2").arg(apply_state_name(state), reason));
    logged_ = pair;
  }
  const ChangeTracker& changes = board_.changes();
  badge_ = QStringLiteral("BL:%1 INI:%2 %3")
               .arg(yes_no(changes.has_baseline(), false),
                    yes_no(changes.ini_loaded_pending, false), apply_state_name(state));
  emit state_changed();
}

QString ApplyStateMachine::tooltip_text() const {
  const ChangeTracker& changes = board_.changes();
  const QString first =
      QStringLiteral("Baseline:%1 | INI pending:%2 | State:%3")
          .arg(yes_no(changes.has_baseline(), true), yes_no(changes.ini_loaded_pending, true),
               apply_state_name(state_));
  QString second;
  if (state_ == ApplyState::READY_SAFE) {
    second = board_.translate(QStringLiteral("apply_tt_ready_safe"));
  } else if (state_ == ApplyState::READY_RISKY) {
    second = board_.translate(QStringLiteral("apply_tt_ready_risky"));
  } else {
    second = fill(board_.translate(QStringLiteral("apply_tt_blocked")),
                  {{"state", apply_state_name(state_)}, {"reason", reason_}});
  }
  return first + u'\n' + second;
}

void ApplyStateMachine::apply_click(bool shift_held) {
  if (apply_in_progress_) {
    log(QStringLiteral("APPLY_BLOCKED reason=apply_in_progress"));
    return;
  }
  apply_in_progress_ = true;
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{apply_in_progress_};
  apply_click_locked(shift_held);
}

void ApplyStateMachine::apply_click_locked(bool shift_held) {
  const ApplyState state = state_;
  const QString reason = reason_;
  Prompter& ask = board_.prompter();
  const QString apply_title = board_.translate(QStringLiteral("apply_title"));
  if (!board_.has_worker()) {
    ask.warning(apply_title, board_.translate(QStringLiteral("apply_blocked_no_connection")));
    return log(QStringLiteral("APPLY_BLOCKED reason=no-connection"));
  }
  const QStringList others = board_.other_boards_pending();
  if (!others.isEmpty()) {
    const QString msg = fill(board_.translate(QStringLiteral("apply_other_boards_msg")),
                             {{"boards", others.join(QStringLiteral(", "))}});
    if (!ask.ask_yes_no(board_.translate(QStringLiteral("apply_other_boards_title")), msg)) {
      return log(QStringLiteral("APPLY_CANCELLED reason=other_boards_pending boards=") +
                 others.join(u','));
    }
  }
  if (state != ApplyState::READY_SAFE && state != ApplyState::READY_RISKY) {
    ask.warning(apply_title, fill(board_.translate(QStringLiteral("apply_blocked_state")),
                                  {{"state", apply_state_name(state)}, {"reason", reason}}));
    return log(
        QStringLiteral("APPLY_BLOCKED state=%1 reason=%2").arg(apply_state_name(state), reason));
  }
  const Collected collected = collect_params(board_.params());
  if (!collected.errors.isEmpty()) {
    ask.error(board_.translate(QStringLiteral("validation_title")),
              first_errors(collected.errors, 6, "; "));
    return log(QStringLiteral("APPLY_BLOCKED validation=") +
               first_errors(collected.errors, 6, ";"));
  }
  const QStringList changed = diff_from_baseline(collected.params);
  if (state == ApplyState::READY_SAFE) {
    apply_safe_send(changed);  // tells the user itself when it could not send
    return;
  }
  const ChangeClasses classes = classify_changes(changed);
  if (!shift_held) {
    ask.warning(board_.translate(QStringLiteral("apply_risky_title")),
                board_.translate(QStringLiteral("apply_risky_msg")));
    return log(QStringLiteral("APPLY_BLOCKED shift_required safe=%1 risky=%2")
                   .arg(join_keys(classes.safe), join_keys(classes.risky)));
  }
  if (!ask.ask_yes_no(board_.translate(QStringLiteral("apply_risky_confirm_title")),
                      board_.translate(QStringLiteral("apply_risky_confirm_msg")))) {
    return log(QStringLiteral("APPLY_CANCELLED (risky confirm)"));
  }
  run_risky_apply(classes);
}

// The baseline moves once the board has reported the values (apply_full reads them back).
void ApplyStateMachine::run_risky_apply(const ChangeClasses& classes) {
  if (!board_.commands().apply_full()) return;
  ChangeTracker& changes = board_.changes();
  if (changes.ini_loaded_pending) {
    changes.ini_loaded_pending = false;
    log(QStringLiteral("INI_PENDING_CLEARED after_apply_risky"));
  }
  log(QStringLiteral("RISKY_APPLY full_apply safe=%1 risky=%2")
          .arg(join_keys(classes.safe), join_keys(classes.risky)));
  schedule_apply_state_eval(50);
}

}  // namespace velmarin
