#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "board/params/params.h"
#include "motion/step_metrics.h"

namespace velmarin {

// What the user asks of one step test.
struct StepTestConfig {
  int motor = 1;        // 1 or 2
  int step = 100;       // counts, 10..400
  double hold_s = 2.0;  // per edge, 0.5..10
  bool up = true;       // up then back, or down then back
};

// Why a run stopped before its end.
enum class StepAbort { kNone, kStop, kLink, kCutOut, kMode, kClosed, kRunaway, kRefused };
// The string-table key that says why.
QString step_abort_key(StepAbort why);

// The window a step may end in so that neither the clip nor the cut-out limit is touched:
// [max(clip, lim + 20), min(1023 - clip, 1023 - lim - 20)].
struct SafeWindow {
  int lo = 0;
  int hi = 1023;
  bool contains(int v) const { return v >= lo && v <= hi; }
};
SafeWindow step_safe_window(int clip, int lim);

// What decides whether a run may start.
struct StepTestFacts {
  bool connected = false;     // a worker with its port open
  bool has_baseline = false;  // read back during this connection
  bool pending_edit = false;  // the editor differs from the baseline, or a send awaits its check
  bool readback_busy = false;
  bool running = false;         // another run (or sweep step) goes on
  bool cut_out = false;         // the motor
  bool manual = false;          // the board is in Manual
  std::optional<int> feedback;  // where the motor stands, when it has reported
  std::optional<int> clip;      // the motor's Clip Input and Max Limits from the baseline
  std::optional<int> lim;
};

// Either the two targets of the run or the reason it is refused (a string-table key, and the
// values its placeholders take).
struct StepPlan {
  int start = 0;  // the return target: where the motor stands
  int end = 0;    // the step target
  QString refusal;
  QList<std::pair<QString, QString>> refusal_values;
  bool ok() const { return refusal.isEmpty(); }
};
StepPlan plan_step(const StepTestConfig& cfg, const StepTestFacts& facts);

// One run: what was asked, the settings in effect, what the motor did and what it means.
struct StepRun {
  int number = 0;
  QDateTime started;  // wall clock, for the table and the logs
  StepTestConfig cfg;
  ParamSet params;  // the baseline when the run started
  int start = 0;
  int end = 0;
  double back_at = 0.0;             // seconds from the step until the return target; 0 before
  std::vector<StepSample> samples;  // seconds from the step
  StepMetrics out;                  // the step edge
  std::optional<StepMetrics> back;  // the return edge, when it was held to its end
  StepAbort abort = StepAbort::kNone;
  std::optional<int> hold_target;  // where an aborted run held the motor
  std::optional<int> sweep_kp;     // the Kp a sweep set for this run
  bool best = false;               // the sweep's pick
  bool aborted() const { return abort != StepAbort::kNone; }
  // A parameter of the run's motor ("kp", "pwmmin", …; "fpid_div" as is), or -1.
  int param(const QString& base) const;
};

// Fills in the metrics of both edges from the run's samples.
void compute_step_metrics(StepRun& run);

}  // namespace velmarin
