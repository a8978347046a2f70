/*
 * Works out whether a board's edits can be sent, puts the answer into words for the user and
 * carries out a press of Apply. An evaluation gathers the facts from the connection, the
 * read-back, the baseline and the editor, decide_apply_state picks a state from them, and
 * set_apply_state stores it, logs it when it is new and signals the change. A press starts from
 * the stored state but reads the fields again, then hands safe changes to the safe send and risky
 * ones to a full send. Evaluations are put off by a timer, so the stored state can lag behind the
 * editor for a moment.
 */
#include "board/sending/apply_state.h"

#include <algorithm>

#include "i18n/strings.h"

namespace velmarin {

namespace {

// Upper case is for the tooltip, lower case for the badge code; neither is translated.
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

// Uses nothing but its argument, so equal inputs give equal decisions. The errors and changed keys
// count only once a connection, an idle read-back and a baseline are established; eval_apply_state
// leaves both lists empty otherwise.
ApplyDecision decide_apply_state(const ApplyInputs& in) {
  if (!in.has_worker) return {ApplyState::DISCONNECTED, QStringLiteral("no-connection")};
  if (in.readback_busy) {
    // What was sent is being read back: offering it again would send the same values twice.
    return {ApplyState::RB_ACTIVE, in.readback_running
                                       ? QStringLiteral("read-back in progress")
                                       : QStringLiteral("verifying what was sent on the board")};
  }
  if (!in.has_baseline) {
    // Loaded INI values change the reason only; without a baseline there is still nothing to
    // compare them with.
    return {ApplyState::RB_REQUIRED,
            in.ini_loaded_pending
                ? QStringLiteral("INI loaded (no baseline) \u2014 run Read-Back first")
                : QStringLiteral("no baseline (run Read-Back first)")};
  }
  // Tested before the changes, so one invalid field blocks everything, even when the other edits
  // are safe. The reason names at most four errors.
  if (!in.errors.isEmpty()) {
    return {ApplyState::INVALID,
            QStringLiteral("validation: ") + first_errors(in.errors, 4, QStringLiteral("; "))};
  }
  if (in.changed.isEmpty()) {
    return {ApplyState::NO_CHANGES, QStringLiteral("baseline == current"), in.ini_loaded_pending};
  }
  // One risky key is enough: three safe changes and one risky give READY_RISKY, and Apply then
  // takes the full send with SHIFT and a confirmation.
  const ChangeClasses classes = classify_changes(in.changed);
  return {
      classes.risky.isEmpty() ? ApplyState::READY_SAFE : ApplyState::READY_RISKY,
      QStringLiteral("safe=%1 risky=%2").arg(join_keys(classes.safe), join_keys(classes.risky))};
}

// Keeps references to its collaborators without owning them, so they must outlive this object.
ApplyStateMachine::ApplyStateMachine(BoardContext& board, ParamFields& params,
                                     ChangeTracker& changes, const Readback& readback,
                                     SafeSend& safe_send, BoardCommands& commands,
                                     std::function<QStringList()> other_boards_pending)
    : board_(board),
      params_(params),
      changes_(changes),
      readback_(readback),
      safe_send_(safe_send),
      commands_(commands),
      other_boards_pending_(std::move(other_boards_pending)) {
  eval_timer_.setSingleShot(true);
  QObject::connect(&eval_timer_, &QTimer::timeout, this, [this] { eval_apply_state(); });
}

void ApplyStateMachine::log(const QString& message) const {
  board_.write_apply_safe_log(message);
}

void ApplyStateMachine::schedule_apply_state_eval(int delay_ms) {
  // Starting a running timer begins its wait anew, so a burst of edits ends in one evaluation
  // after the last of them. A negative delay counts as 0.
  eval_timer_.start(std::max(0, delay_ms));
}

void ApplyStateMachine::eval_apply_state() {
  // A direct call does the work of a waiting request too, so that request is dropped.
  eval_timer_.stop();
  ApplyInputs in;
  in.has_worker = board_.has_worker();
  in.readback_busy = readback_.busy();
  // A verification also makes the read-back active; taking it out here lets the reason tell the
  // two apart.
  in.readback_running = readback_.active() && !readback_.verifying_now();
  in.has_baseline = changes_.has_baseline();
  in.ini_loaded_pending = changes_.ini_loaded_pending();
  // The fields are read only when the decision can depend on them. In the other cases the list
  // stays empty and changed_count_ becomes 0.
  if (in.has_worker && !in.readback_busy && in.has_baseline) {
    const Collected current = collect_params(params_);
    in.errors = current.errors;
    in.changed = changes_.diff_from_baseline(current.params);
  }
  // Stored before set_apply_state emits its signal, so a listener that asks for badge_label gets
  // the count that belongs to the new state.
  changed_count_ = static_cast<int>(in.changed.size());
  const ApplyDecision decision = decide_apply_state(in);
  // Done before the state is set, because the badge code built there shows the INI flag.
  if (decision.clear_ini_pending) changes_.clear_ini_pending(QStringLiteral("no_diff"));
  set_apply_state(decision.state, decision.reason);
}

void ApplyStateMachine::set_apply_state(ApplyState state, const QString& reason) {
  state_ = state;
  reason_ = reason;
  const std::pair<ApplyState, QString> pair{state, reason};
  // A new reason counts as news too: READY_SAFE is logged again when the set of safe keys changes.
  // logged_ starts empty, so the first state is logged in any case.
  if (logged_ != pair) {
    log(QStringLiteral("state=%1 reason=%2").arg(apply_state_name(state), reason));
    logged_ = pair;
  }
  badge_ = QStringLiteral("BL:%1 INI:%2 %3")
               .arg(yes_no(changes_.has_baseline(), false),
                    yes_no(changes_.ini_loaded_pending(), false), apply_state_name(state));
  // Emitted even when state and reason are the same, since the baseline or INI part of the badge
  // may differ.
  emit state_changed();
}

namespace {

// What the badge and the tuning caption say in each state (string-table keys). A safe change
// is counted, so its badge key is the base of a counted text.
struct StateWords {
  const char* badge;
  const char* caption;
};
StateWords state_words(ApplyState state) {
  switch (state) {
    case ApplyState::DISCONNECTED:
      return {"badge_offline", "tuning_caption_offline"};
    case ApplyState::RB_ACTIVE:
      return {"badge_reading", "tuning_caption_reading"};
    case ApplyState::RB_REQUIRED:
      return {"badge_read_first", "tuning_caption_read_first"};
    case ApplyState::NO_CHANGES:
      return {"badge_same", "tuning_caption_same"};
    case ApplyState::READY_SAFE:
      return {"badge_safe", "tuning_caption_ready"};
    case ApplyState::READY_RISKY:
      return {"badge_risky", "tuning_caption_ready"};
    case ApplyState::INVALID:
      // Leaves the switch for the return below, which also serves a value outside the enumeration.
      break;
  }
  return {"badge_invalid", "tuning_caption_invalid"};
}

}  // namespace

QString ApplyStateMachine::badge_label() const {
  QString key = QLatin1String(state_words(state_).badge);
  // Only this state's key is the base of a counted text; the other badges use their key as it is.
  if (state_ == ApplyState::READY_SAFE) key = count_key(key, changed_count_);
  return fill(board_.translate(key), {{QStringLiteral("n"), QString::number(changed_count_)}});
}

QString ApplyStateMachine::caption() const {
  return fill(board_.translate(QLatin1String(state_words(state_).caption)),
              {{QStringLiteral("n"), QString::number(changed_count_)}});
}

QString ApplyStateMachine::tooltip_text() const {
  const QString first =
      QStringLiteral("Baseline:%1 | INI pending:%2 | State:%3")
          .arg(yes_no(changes_.has_baseline(), true), yes_no(changes_.ini_loaded_pending(), true),
               apply_state_name(state_));
  QString second;
  // The two ready states have a text of their own; every other state is explained by its name and
  // the stored reason.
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
  // A message box keeps handling events while it is open, so a second press can arrive before the
  // first has returned. It is logged and ignored.
  if (apply_in_progress_) {
    log(QStringLiteral("APPLY_BLOCKED reason=apply_in_progress"));
    return;
  }
  apply_in_progress_ = true;
  // The destructor clears the flag on each way out of the press, early returns and exceptions
  // included; a flag left set would block Apply for good.
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{apply_in_progress_};
  apply_click_locked(shift_held);
}

void ApplyStateMachine::apply_click_locked(bool shift_held) {
  // Copied because an evaluation may run while a box is open and replace both members; the whole
  // press is judged and logged by the pair it began with.
  const ApplyState state = state_;
  const QString reason = reason_;
  Prompter& ask = board_.prompter();
  const QString apply_title = board_.translate(QStringLiteral("apply_title"));
  // Asks the board itself, since the connection may have gone after the last evaluation.
  if (!board_.has_worker()) {
    ask.warning(apply_title, board_.translate(QStringLiteral("apply_blocked_no_connection")));
    return log(QStringLiteral("APPLY_BLOCKED reason=no-connection"));
  }
  // The callback may be empty, and calling an empty std::function throws.
  const QStringList others = other_boards_pending_ ? other_boards_pending_() : QStringList();
  if (!others.isEmpty()) {
    QStringList shown;
    for (const QString& name : others) shown << shown_board_name(name, board_.language());
    const QString msg = fill(board_.translate(QStringLiteral("apply_other_boards_msg")),
                             {{"boards", shown.join(QStringLiteral(", "))}});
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
  // Read again, because the fields may have been edited since the last evaluation or while a box
  // was open.
  const Collected collected = collect_params(params_);
  if (!collected.errors.isEmpty()) {
    ask.error(board_.translate(QStringLiteral("validation_title")),
              first_errors(problem_texts(collected.problems, board_.language()), 6, "; "));
    return log(QStringLiteral("APPLY_BLOCKED validation=") +
               first_errors(collected.errors, 6, ";"));
  }
  const QStringList changed = changes_.diff_from_baseline(collected.params);
  if (state == ApplyState::READY_SAFE) {
    safe_send_.apply_safe_send(changed);  // tells the user itself when it could not send
    return;
  }
  // Needed for the log rows and the risky send; the path itself was chosen by the state copied
  // above.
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
  // On failure apply_full has already told the user, and the INI flag stays set because the loaded
  // values are still pending.
  if (!commands_.apply_full()) return;
  changes_.clear_ini_pending(QStringLiteral("after_apply_risky"));
  log(QStringLiteral("RISKY_APPLY full_apply safe=%1 risky=%2")
          .arg(join_keys(classes.safe), join_keys(classes.risky)));
  // By then the verification started by apply_full may still be waiting, in which case the state
  // becomes RB_ACTIVE and Apply is blocked until the answers are in.
  schedule_apply_state_eval(50);
}

}  // namespace velmarin
