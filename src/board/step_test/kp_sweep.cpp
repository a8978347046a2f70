/*
 * Steps through the Kp values as a state machine driven by a 50 ms poll and by the end of each
 * run. A value is written into the editor and queued, the poll waits until the baseline shows it,
 * and the run then started advances the index when it ends. Once started, a sweep leaves through
 * the restore phase whether it completed or failed; that phase reuses the same send and poll and
 * ends in one sweep_finished signal.
 */
#include "board/step_test/kp_sweep.h"

#include "board/params/params.h"
#include "board/sending/safe_send.h"
#include "board/step_test/step_test_session.h"
#include "i18n/strings.h"

namespace velmarin {
namespace {

constexpr double kConfirmWaitS = 6.0;  // the verification read-back's own time-outs fit in it

}  // namespace

KpSweep::KpSweep(StepTestSession& session, StepTestBoard& board, ParamFields& params,
                 SafeSend& safe_send)
    : session_(session), b_(board), params_(params), safe_send_(safe_send) {
  confirm_timer_.setInterval(50);
  QObject::connect(&confirm_timer_, &QTimer::timeout, [this] { poll_confirmation(); });
}

QString KpSweep::key() const {
  return QStringLiteral("kp") + QString::number(cfg_.motor);
}

QString KpSweep::start(const StepTestConfig& cfg, const QList<int>& kp_values) {
  BoardContext& board = b_.board;
  const QString title = board.translate(QStringLiteral("step_title"));
  auto refuse = [&](const QString& text) {
    board.prompter().warning(title, text);
    return text;
  };
  // The kp1 range is applied to the values of either motor.
  const IntRange range = validation_range(QStringLiteral("kp1"));
  bool values_ok = !kp_values.isEmpty() && kp_values.size() <= kMaxValues;
  for (int v : kp_values) values_ok = values_ok && range.contains(v);
  if (active()) return refuse(board.translate(QStringLiteral("step_refuse_running")));
  if (!values_ok) return refuse(board.translate(QStringLiteral("step_sweep_bad_values")));
  const StepPlan plan = plan_step(cfg, session_.live().facts(cfg.motor));
  if (!plan.ok()) return refuse(session_.refusal_text(plan));
  cfg_ = cfg;
  QStringList shown;
  for (int v : kp_values) shown << QString::number(v);
  const QString ask = fill(board.translate(QStringLiteral("step_sweep_confirm")),
                           {{"motor", QString::number(cfg.motor)}, {"values", shown.join(", ")}});
  // Declining also returns text, so the caller sees that no sweep started, but no warning is
  // shown.
  if (!board.prompter().ask_yes_no(title, ask))
    return board.translate(QStringLiteral("step_sweep_cancelled"));
  values_ = kp_values;
  original_ = b_.changes.baseline()->value(key()).toInt();
  index_ = 0;
  aborted_.reset();
  // Keeps earlier runs out of the marking: with 4 runs already in the session, the sweep's first
  // has index 4.
  first_run_ = session_.runs().size();
  board.write_apply_safe_log(QStringLiteral("STEP_SWEEP start motor=%1 kp=%2 original=%3")
                                 .arg(cfg.motor)
                                 .arg(shown.join(u' '))
                                 .arg(original_));
  next();
  // Empty even when the first send failed; that failure is reported through sweep_finished.
  return {};
}

bool KpSweep::board_reports(int value) const {
  const auto& base = b_.changes.baseline();
  return base && base->contains(key()) && base->value(key()).toInt() == value;
}

// The editor's Kp becomes `value` and goes out as a safe change; its verification read-back
// moves the baseline to what the board then reports.
bool KpSweep::apply_kp(int value) {
  params_.field(key())->set(QString::number(value));
  waiting_for_ = value;
  waiting_since_ = b_.clock();
  if (board_reports(value) && !b_.changes.editor_differs_from_baseline()) {
    poll_confirmation();
    return true;
  }
  // One changed key sends the motor's whole gain group, so Ki and Kd go out with the values the
  // editor holds.
  if (safe_send_.apply_safe_send({key()}) != SafeSendOutcome::kSent) return false;
  confirm_timer_.start();
  return true;
}

void KpSweep::next() {
  if (index_ >= values_.size()) return restore();
  phase_ = Phase::kApplying;
  // A refused or dropped send ends the sweep; the remaining values are not tried.
  if (!apply_kp(values_[index_])) {
    aborted_ = StepAbort::kRefused;
    restore();
  }
}

void KpSweep::poll_confirmation() {
  const bool confirmed = !b_.readback.busy() && board_reports(waiting_for_);
  // Keeps polling until the wait is used up: with a start at 100.0, a poll at 105.95 returns,
  // while one at 106.0 goes on as unconfirmed.
  if (!confirmed && b_.clock() - waiting_since_ < kConfirmWaitS) return;
  confirm_timer_.stop();
  // Tested before the failure branch, since an unconfirmed restore would otherwise start another
  // restore, and a confirmed one another run.
  if (phase_ == Phase::kRestoring) {
    finish(confirmed ? (aborted_ ? QStringLiteral("step_sweep_aborted_restored")
                                 : QStringLiteral("step_sweep_done"))
                     : QStringLiteral("step_sweep_restore_failed"));
    return;
  }
  if (!confirmed) {
    aborted_ = StepAbort::kRefused;
    return restore();
  }
  // Set before the start because on_run_finished ignores a run that ends in any other phase.
  phase_ = Phase::kRunning;
  session_.sweep_kp_ = waiting_for_;
  const StepPlan plan = session_.live().start(cfg_, static_cast<int>(session_.runs().size()) + 1);
  if (!plan.ok()) {
    session_.sweep_kp_.reset();
    b_.board.write_apply_safe_log(QStringLiteral("STEP_SWEEP refused: ") + plan.refusal);
    aborted_ = StepAbort::kRefused;
    return restore();
  }
  if (session_.live().running()) emit session_.run_started();
}

void KpSweep::on_run_finished(const StepRun& run) {
  if (phase_ != Phase::kRunning) return;
  session_.sweep_kp_.reset();
  if (run.aborted()) {
    aborted_ = run.abort;
    return restore();
  }
  ++index_;
  next();
}

// A restore in progress is not interrupted, so the original Kp still gets its chance to return.
void KpSweep::abort(StepAbort why) {
  if (!active() || phase_ == Phase::kRestoring) return;
  aborted_ = why;
  if (phase_ == Phase::kRunning) {
    session_.live().abort(why);  // its end comes back through on_run_finished
    return;
  }
  confirm_timer_.stop();
  restore();
}

// The original goes back also when the link is gone: the safe send then refuses, and the
// message says that the board was not restored.
void KpSweep::restore() {
  // The phase must change before apply_kp, which may call poll_confirmation directly, and that
  // branches on it.
  phase_ = Phase::kRestoring;
  mark_best();
  if (!apply_kp(original_)) finish(QStringLiteral("step_sweep_restore_failed"));
}

// Runs after aborts too, so completed runs can still be marked. For example, 0.4 s with 12 %
// overshoot is passed over, and 0.5 s with 8 % beats 0.6 s with 3 %. On a tie the earlier run
// stays.
void KpSweep::mark_best() {
  std::vector<StepRun>& runs = session_.runs_;
  StepRun* best = nullptr;
  for (std::size_t i = first_run_; i < runs.size(); ++i) {
    StepRun& r = runs[i];
    if (r.aborted() || !r.sweep_kp || !r.out.settling_s || !r.out.overshoot_pct) continue;
    if (*r.out.overshoot_pct > kMaxOvershootPct) continue;
    if (!best || *r.out.settling_s < *best->out.settling_s) best = &r;
  }
  if (best) best->best = true;
}

void KpSweep::finish(const QString& message_key) {
  confirm_timer_.stop();
  // Idle before the signal, so a receiver already sees the sweep as inactive.
  phase_ = Phase::kIdle;
  const QString text = fill(b_.board.translate(message_key), {{"kp", QString::number(original_)}});
  b_.board.write_apply_safe_log(QStringLiteral("STEP_SWEEP end: ") + message_key);
  emit session_.sweep_finished(text);
}

}  // namespace velmarin
