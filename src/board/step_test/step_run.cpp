/*
 * Decides whether a step may start and where it ends, and turns a run's samples into metrics for
 * the step out and the step back. The planner works only from the facts passed in, and answers
 * with a target or with a refusal key and its fill-in values.
 */
#include "board/step_test/step_run.h"

#include <algorithm>

namespace velmarin {

QString step_abort_key(StepAbort why) {
  switch (why) {
    case StepAbort::kNone:
      return {};
    case StepAbort::kStop:
      return QStringLiteral("step_abort_stop");
    case StepAbort::kLink:
      return QStringLiteral("step_abort_link");
    case StepAbort::kCutOut:
      return QStringLiteral("step_abort_cut_out");
    case StepAbort::kMode:
      return QStringLiteral("step_abort_mode");
    case StepAbort::kClosed:
      return QStringLiteral("step_abort_closed");
    case StepAbort::kRunaway:
      return QStringLiteral("step_abort_runaway");
    case StepAbort::kRefused:
      return QStringLiteral("step_abort_refused");
  }
  return {};
}

// Stays out of the clip zone and 20 counts inside the limit at both ends: clip 10 and lim 50 give
// 70 to 953.
SafeWindow step_safe_window(int clip, int lim) {
  return {std::max(clip, lim + 20), std::min(1023 - clip, 1023 - lim - 20)};
}

namespace {

StepPlan refuse(const QString& key, QList<std::pair<QString, QString>> values = {}) {
  StepPlan p;
  p.refusal = key;
  p.refusal_values = std::move(values);
  return p;
}

}  // namespace

StepPlan plan_step(const StepTestConfig& cfg, const StepTestFacts& f) {
  const QString motor = QString::number(cfg.motor);
  if (f.running) return refuse(QStringLiteral("step_refuse_running"));
  if (!f.connected) return refuse(QStringLiteral("step_refuse_not_connected"));
  // Must precede the window check, which dereferences clip and lim.
  if (!f.has_baseline || !f.clip || !f.lim) return refuse(QStringLiteral("step_refuse_baseline"));
  if (f.pending_edit || f.readback_busy) return refuse(QStringLiteral("step_refuse_pending"));
  if (f.cut_out) return refuse(QStringLiteral("step_refuse_cut_out"), {{"motor", motor}});
  if (!f.manual) return refuse(QStringLiteral("step_refuse_manual"));
  if (!f.feedback) return refuse(QStringLiteral("step_refuse_no_feedback"), {{"motor", motor}});
  StepPlan p;
  p.start = std::clamp(*f.feedback, 0, 1023);
  p.end = p.start + (cfg.up ? cfg.step : -cfg.step);
  const SafeWindow w = step_safe_window(*f.clip, *f.lim);
  // Only the end is checked, not the start. A large limit leaves no window: clip 0 and lim 510
  // give lo 530 and hi 493.
  if (w.lo > w.hi || !w.contains(p.end)) {
    return refuse(QStringLiteral("step_refuse_window"), {{"motor", motor},
                                                         {"end", QString::number(p.end)},
                                                         {"lo", QString::number(w.lo)},
                                                         {"hi", QString::number(w.hi)}});
  }
  return p;
}

// The divider key carries no motor number; a missing key gives -1.
int StepRun::param(const QString& base) const {
  const QString key = base == QLatin1String("fpid_div") ? base : base + QString::number(cfg.motor);
  return params.contains(key) ? params.value(key).toInt() : -1;
}

void compute_step_metrics(StepRun& run) {
  // A missing dead zone counts as 0, and a missing or zero PWM maximum as 255.
  const int dead = std::max(0, run.param(QStringLiteral("dead")));
  const int pwm_max = run.param(QStringLiteral("pwmmax"));
  StepEdge out{run.start, run.end, run.back_at > 0 ? run.back_at : 0.0, dead,
               pwm_max > 0 ? pwm_max : 255};
  run.out = step_metrics(run.samples, out);
  run.back.reset();
  if (run.back_at <= 0 || run.aborted()) return;
  std::vector<StepSample> shifted = run.samples;
  // Moves the step back to time 0: with back_at 2.0, a sample at 2.5 becomes 0.5, and earlier
  // samples turn negative.
  for (StepSample& s : shifted) s.t -= run.back_at;
  StepEdge back{run.end, run.start, run.cfg.hold_s, dead, out.pwm_max};
  run.back = step_metrics(shifted, back);
}

}  // namespace velmarin
