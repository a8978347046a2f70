#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <optional>

#include "board/step_test/step_run.h"
#include "board/step_test/step_test_run.h"

namespace velmarin {

class ParamFields;
class SafeSend;
class StepTestSession;

// "Sweep Kp": the same step once for each of up to five Kp values. Each value goes to the board
// as a safe change (confirmed once for the whole sweep) and the run starts only after the board
// has reported it back; the original Kp is restored the same way at the end and after any abort,
// and the restore counts only when the board reports the original value again. Nothing is saved
// to EEPROM. The run with the least settling time among those that overshoot at most 10 % is
// marked. Owned by the StepTestSession. UI thread.
class KpSweep {
 public:
  static constexpr int kMaxValues = 5;
  static constexpr double kMaxOvershootPct = 10.0;

  KpSweep(StepTestSession& session, StepTestBoard& board, ParamFields& params, SafeSend& safe_send);

  // Refused (the translated reason) or started (empty).
  QString start(const StepTestConfig& cfg, const QList<int>& kp_values);
  bool active() const { return phase_ != Phase::kIdle; }
  void abort(StepAbort why);
  void on_run_finished(const StepRun& run);

 private:
  enum class Phase { kIdle, kApplying, kRunning, kRestoring };
  QString key() const;
  bool apply_kp(int value);
  void poll_confirmation();
  void next();
  void restore();
  void finish(const QString& message_key);
  void mark_best();
  bool board_reports(int value) const;

  StepTestSession& session_;
  StepTestBoard& b_;
  ParamFields& params_;
  SafeSend& safe_send_;
  QTimer confirm_timer_;
  Phase phase_ = Phase::kIdle;
  StepTestConfig cfg_;
  QList<int> values_;
  int index_ = 0;
  int original_ = 0;
  int waiting_for_ = 0;
  double waiting_since_ = 0.0;
  std::size_t first_run_ = 0;  // index in the session's runs of the sweep's first run
  std::optional<StepAbort> aborted_;
};

}  // namespace velmarin
