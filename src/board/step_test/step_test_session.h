#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "board/step_test/step_run.h"
#include "board/step_test/step_test_run.h"

namespace velmarin {

class KpSweep;
class ParamFields;
class SafeSend;

// A board's step tests for the program's session: starts runs and Kp sweeps on the user's word,
// keeps every run, writes each to the logs when it ends, and compares two runs. Owned by the board
// controller; the step-test window only shows it and forwards. UI thread.
class StepTestSession : public QObject {
  Q_OBJECT
 public:
  StepTestSession(StepTestBoard board, ParamFields& params, SafeSend& safe_send,
                  QObject* parent = nullptr);
  ~StepTestSession() override;

  // Starts one run; the translated reason when it was refused (the user is told as well).
  QString run(const StepTestConfig& cfg);
  // Runs the step once per Kp value (1..5 of them), see KpSweep.
  QString sweep(const StepTestConfig& cfg, const QList<int>& kp_values);
  // Stop, and the window closing: a run or sweep going on is aborted.
  void stop(StepAbort why = StepAbort::kStop);
  bool busy() const;
  bool sweeping() const;

  const std::vector<StepRun>& runs() const { return runs_; }
  StepTestRun& live() { return run_; }
  // The log rows of the last run could not all be written.
  bool last_log_failed() const { return last_log_failed_; }

  // Two runs side by side: the parameters that differ and which metrics improved, in words.
  QString compare(int index_a, int index_b) const;

 signals:
  void run_started();
  void progressed();
  void run_finished(int index);  // index into runs()
  void sweep_finished(const QString& message);

 private:
  friend class KpSweep;
  QString refusal_text(const StepPlan& plan) const;
  void on_finished(const StepRun& run);

  StepTestBoard b_;
  StepTestRun run_;
  std::unique_ptr<KpSweep> sweep_;
  std::vector<StepRun> runs_;
  std::optional<int> sweep_kp_;  // the Kp of the sweep's run going on
  bool last_log_failed_ = false;
};

}  // namespace velmarin
