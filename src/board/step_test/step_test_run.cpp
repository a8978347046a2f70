/*
 * Drives one motor to the step target and back from a 10 ms timer. start() plans on facts(), takes
 * over the motor and the poll list and sends the step; tick() then collects samples, checks that
 * the run may go on and moves the phase from kOut to kBack to the end. Completion and aborts alike
 * pass through end(), which stops sampling, hands polling and motor back, computes the metrics and
 * emits finished. epoch_ is fixed at takeover and goes with each target, and a changed link epoch
 * ends the run.
 */
#include "board/step_test/step_test_run.h"

#include <algorithm>
#include <cmath>

#include "board/params/wire.h"
#include "link/serial_board_worker.h"

namespace velmarin {

StepTestRun::StepTestRun(StepTestBoard board, QObject* parent)
    : QObject(parent), b_(std::move(board)) {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  // Leaving Manual ends the run before the new mode's first target.
  connect(&b_.modes, &MotionModes::mode_shown, this, [this](const QString& code) {
    if (running() && code != QLatin1String("manual")) abort(StepAbort::kMode);
  });
}

StepTestRun::~StepTestRun() {
  if (running()) end(StepAbort::kClosed);
}

StepTestFacts StepTestRun::facts(int motor) const {
  StepTestFacts f;
  const auto w = b_.board.worker();
  f.connected = w && w->port_open();
  const auto& base = b_.changes.baseline();
  f.has_baseline = base.has_value();
  f.pending_edit = f.has_baseline && !b_.changes.edited_keys().isEmpty();
  f.readback_busy = b_.readback.busy();
  f.running = running();
  const MotorTelemetry& m = motor == 1 ? b_.m1 : b_.m2;
  f.cut_out = m.cut_out.load();
  f.manual = b_.modes.current_code() == QLatin1String("manual");
  // Feedback stays unset until the motor has reported, so that a default value is not taken for
  // its position.
  if (b_.feedback_reported(motor)) f.feedback = m.feedback.load();
  const QString n = QString::number(motor);
  if (base && base->contains(QStringLiteral("clip") + n) &&
      base->contains(QStringLiteral("lim") + n)) {
    f.clip = base->value(QStringLiteral("clip") + n).toInt();
    f.lim = base->value(QStringLiteral("lim") + n).toInt();
  }
  return f;
}

StepPlan StepTestRun::start(const StepTestConfig& cfg, int number) {
  const StepPlan plan = plan_step(cfg, facts(cfg.motor));
  // A refusal returns before run_ is reset, so current() still gives the previous run.
  if (!plan.ok()) return plan;
  run_ = StepRun{};
  run_.number = number;
  run_.started = QDateTime::currentDateTime();
  run_.cfg = cfg;
  run_.params = *b_.changes.baseline();
  run_.start = plan.start;
  run_.end = plan.end;
  take_over(cfg);
  origin_ = b_.clock();
  b_.sampler.start(cfg.motor, origin_);
  // Set before the send, so that running() afterwards tells whether send_or_abort() has already
  // ended the run; the timer must not start then.
  phase_ = Phase::kOut;
  b_.board.write_apply_safe_log(QStringLiteral("STEP_TEST start motor=%1 from=%2 to=%3 hold=%4")
                                    .arg(cfg.motor)
                                    .arg(run_.start)
                                    .arg(run_.end)
                                    .arg(cfg.hold_s));
  send_or_abort(run_.end);
  if (running()) timer_.start();
  return plan;
}

// The motor leaves its slider first, and a motion tick that copied the slider before that has
// queued its targets before the step goes: the step is the motor's newest target.
void StepTestRun::take_over(const StepTestConfig& cfg) {
  b_.modes.take_manual_motor(cfg.motor);
  b_.wait_for_tick();
  epoch_ = b_.link_epoch();
  const auto w = b_.board.worker();
  worker_ = w;
  if (!w) return;
  saved_polls_ = w->poll_cmds();
  if (saved_polls_.empty()) saved_polls_ = SerialBoardWorker::telemetry_poll_cmds();
  const double period = w->poll_period_s();
  // A period of 0.02 s is saved as 50 Hz; a zero, negative or huge period can't be turned into a
  // useful rate and becomes 30 Hz.
  saved_hz_ = period > 0 && period < 1e6 ? 1.0 / period : 30.0;
  const char pos = cfg.motor == 1 ? 'A' : 'B';
  const char pwm = cfg.motor == 1 ? 'a' : 'b';
  w->set_poll_cmds({wire::read_request(pos), wire::read_request(pwm)});
  w->set_poll_hz(kPollHz);
}

void StepTestRun::send_or_abort(int value) {
  target_now_ = value;
  if (!b_.send_target(letter(), value, epoch_)) end(StepAbort::kRefused);
}

void StepTestRun::abort(StepAbort why) {
  if (running()) end(why);
}

StepAbort StepTestRun::lost_condition() const {
  const auto w = b_.board.worker();
  // An open port is not enough: the worker must be the one taken over and the epoch unchanged,
  // since the saved poll list and the targets belong to that link.
  if (!w || w != worker_.lock() || !w->port_open() || b_.link_epoch() != epoch_) {
    return StepAbort::kLink;
  }
  if (motor().cut_out.load()) return StepAbort::kCutOut;
  if (b_.modes.current_code() != QLatin1String("manual")) return StepAbort::kMode;
  return StepAbort::kNone;
}

void StepTestRun::tick() {
  if (!running()) return;
  if (!take_samples()) return end(StepAbort::kRunaway);
  if (const StepAbort lost = lost_condition(); lost != StepAbort::kNone) return end(lost);
  const double t = b_.clock() - origin_;
  // Both holds are measured from when the tick acted. With a hold of 2 s and the return sent at
  // 2.01 s, the run ends at the first tick from 4.01 s on.
  if (phase_ == Phase::kOut && t >= run_.cfg.hold_s) {
    phase_ = Phase::kBack;
    run_.back_at = t;
    send_or_abort(run_.start);
  } else if (phase_ == Phase::kBack && t >= run_.back_at + run_.cfg.hold_s) {
    end(StepAbort::kNone);
  }
}

bool StepTestRun::take_samples() {
  std::vector<StepSample> fresh = b_.sampler.take();
  if (fresh.empty()) return true;
  // The distance is taken from the current target, so it must allow for the full step just after a
  // send. With a step of 100 the limit is 150: against target 600, feedback 450 passes and 449 is
  // a runaway.
  const int limit = run_.cfg.step + kRunawayMargin;
  bool runaway = false;
  for (const StepSample& s : fresh) runaway = runaway || std::abs(s.feedback - target_now_) > limit;
  run_.samples.insert(run_.samples.end(), fresh.begin(), fresh.end());
  emit progressed();
  return !runaway;
}

void StepTestRun::end(StepAbort why) {
  timer_.stop();
  b_.sampler.stop();
  // Picks up what arrived since the last tick, so the metrics see it. A runaway comes from tick(),
  // which has just taken the samples.
  if (why != StepAbort::kRunaway) take_samples();
  run_.abort = why;
  int slider = target_now_;
  if (why != StepAbort::kNone) {
    hold_where_it_stands();
    if (run_.hold_target) slider = *run_.hold_target;
  }
  restore_polling();
  // Idle before the motor goes back, so a mode change shown from here on can't abort the run a
  // second time.
  phase_ = Phase::kIdle;
  b_.modes.give_back_manual_motor(run_.cfg.motor, slider);
  compute_step_metrics(run_);
  b_.board.write_apply_safe_log(
      QStringLiteral("STEP_TEST end motor=%1 result=%2 samples=%3")
          .arg(run_.cfg.motor)
          .arg(why == StepAbort::kNone ? QStringLiteral("done") : step_abort_key(why))
          .arg(run_.samples.size()));
  // run_ goes out by reference, and a slot that starts another run overwrites it; a receiver that
  // needs the result longer must copy it.
  emit finished(run_);
}

void StepTestRun::hold_where_it_stands() {
  if (!b_.feedback_reported(run_.cfg.motor)) return;
  const int where = std::clamp(motor().feedback.load(), 0, 1023);
  if (b_.send_target(letter(), where, epoch_)) {
    run_.hold_target = where;
    target_now_ = where;
  }
}

// The worker of the run gets its list back even when it is no longer the board's (it may still
// be reopening after an outage); one that is gone has nothing to restore.
void StepTestRun::restore_polling() {
  if (const auto w = worker_.lock()) {
    w->set_poll_cmds(saved_polls_);
    w->set_poll_hz(saved_hz_);
  }
  worker_.reset();
}

}  // namespace velmarin
