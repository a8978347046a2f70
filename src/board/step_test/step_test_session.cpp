/*
 * Keeps the history of a board's step tests and links the single run, the Kp sweep, the logs and
 * the comparison. Each run that ends, completed or aborted, arrives in on_finished(), which tags
 * it with the sweep's Kp, logs it, stores it in runs_ and only then tells the listeners and the
 * sweep. Runs are only ever appended, so an index given out by run_finished stays valid for
 * compare().
 */
#include "board/step_test/step_test_session.h"

#include <cmath>

#include "board/step_test/kp_sweep.h"
#include "board/step_test/step_test_log.h"
#include "i18n/strings.h"

namespace velmarin {

StepTestSession::StepTestSession(StepTestBoard board, ParamFields& params, SafeSend& safe_send,
                                 QObject* parent)
    : QObject(parent), b_(board), run_(board) {
  sweep_ = std::make_unique<KpSweep>(*this, b_, params, safe_send);
  connect(&run_, &StepTestRun::progressed, this, &StepTestSession::progressed);
  connect(&run_, &StepTestRun::finished, this, &StepTestSession::on_finished);
}

StepTestSession::~StepTestSession() {
  // Stopping here lets a run still going be logged and stored while the members exist. Left to the
  // destructor of run_, its finished signal would come after runs_ is destroyed, as members go in
  // reverse order.
  stop(StepAbort::kClosed);
}

QString StepTestSession::refusal_text(const StepPlan& plan) const {
  return fill_list(b_.board.translate(plan.refusal), plan.refusal_values);
}

QString StepTestSession::run(const StepTestConfig& cfg) {
  // run_ may be idle between two runs of a sweep, so its own facts might not show that the board
  // is taken; running is set by hand instead.
  if (sweeping()) return refusal_text(plan_step(cfg, StepTestFacts{.running = true}));
  const StepPlan plan = run_.start(cfg, static_cast<int>(runs_.size()) + 1);
  if (!plan.ok()) {
    const QString text = refusal_text(plan);
    b_.board.prompter().warning(b_.board.translate(QStringLiteral("step_title")), text);
    return text;
  }
  emit run_started();
  return {};
}

QString StepTestSession::sweep(const StepTestConfig& cfg, const QList<int>& kp_values) {
  return sweep_->start(cfg, kp_values);
}

void StepTestSession::stop(StepAbort why) {
  // The sweep is told first, because ending the run calls its on_run_finished() at once, from
  // within run_.abort().
  if (sweep_) sweep_->abort(why);
  run_.abort(why);
}

bool StepTestSession::busy() const {
  return run_.running() || sweeping();
}

bool StepTestSession::sweeping() const {
  return sweep_ && sweep_->active();
}

void StepTestSession::on_finished(const StepRun& finished) {
  StepRun run = finished;
  run.sweep_kp = sweep_kp_;
  const StepTestLogResult log = write_step_test_log(b_.board.board_name(), run);
  last_log_failed_ = !log.ok;
  // A failed log does not discard the run: it is still stored and can be compared.
  if (!log.ok) {
    b_.board.write_apply_safe_log(QStringLiteral("STEP_TEST log not written completely"));
  }
  runs_.push_back(std::move(run));
  emit run_finished(static_cast<int>(runs_.size()) - 1);
  if (sweep_) sweep_->on_run_finished(runs_.back());
}

}  // namespace velmarin

namespace velmarin {
namespace {

struct Figure {
  const char* key;  // string-table key of its name
  std::optional<double> StepMetrics::*field;
};
// Metrics where the smaller value wins. Steady error is left out because it has a sign, and
// compare() handles it by magnitude.
constexpr Figure kLowerIsBetter[] = {
    {"step_col_rise", &StepMetrics::rise_s},
    {"step_col_dead", &StepMetrics::dead_s},
    {"step_col_overshoot", &StepMetrics::overshoot_pct},
    {"step_col_settling", &StepMetrics::settling_s},
    {"step_col_saturation", &StepMetrics::saturation},
};

}  // namespace

QString StepTestSession::compare(int index_a, int index_b) const {
  const int n = static_cast<int>(runs_.size());
  if (index_a < 0 || index_b < 0 || index_a >= n || index_b >= n) return {};
  const StepRun& a = runs_[index_a];
  const StepRun& b = runs_[index_b];
  QStringList changed;
  for (const char* base : {"kp", "ki", "kd", "ks", "pwmmin", "pwmmax", "dead", "fpid_div"}) {
    const int va = a.param(QLatin1String(base)), vb = b.param(QLatin1String(base));
    if (va != vb) changed << QStringLiteral("%1 %2→%3").arg(QLatin1String(base)).arg(va).arg(vb);
  }
  if (a.cfg.motor != b.cfg.motor)
    changed << QStringLiteral("M%1→M%2").arg(a.cfg.motor).arg(b.cfg.motor);
  QStringList better, worse;
  for (const Figure& f : kLowerIsBetter) {
    const auto& x = a.out.*(f.field);
    const auto& y = b.out.*(f.field);
    // A metric missing in either run, or equal in both, counts as neither better nor worse.
    // Otherwise the verdict is on b: a rise time going from 0.30 to 0.25 s is listed as better.
    if (!x || !y || *x == *y) continue;
    (*y < *x ? better : worse) << b_.board.translate(QLatin1String(f.key));
  }
  // Magnitudes are compared, so going from -4 to 3 counts as better although the number grew.
  if (a.out.steady_error && b.out.steady_error &&
      std::abs(*a.out.steady_error) != std::abs(*b.out.steady_error)) {
    (std::abs(*b.out.steady_error) < std::abs(*a.out.steady_error) ? better : worse)
        << b_.board.translate(QStringLiteral("step_col_steady"));
  }
  const QString none = b_.board.translate(QStringLiteral("step_compare_none"));
  return fill(b_.board.translate(QStringLiteral("step_compare")),
              {{"a", QString::number(a.number)},
               {"b", QString::number(b.number)},
               {"changed", changed.isEmpty() ? none : changed.join(", ")},
               {"better", better.isEmpty() ? none : better.join(", ")},
               {"worse", worse.isEmpty() ? none : worse.join(", ")}});
}

}  // namespace velmarin
