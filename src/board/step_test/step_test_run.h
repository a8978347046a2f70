#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "board/board_context.h"
#include "board/editing/change_tracker.h"
#include "board/readback/readback.h"
#include "board/step_test/step_run.h"
#include "board/step_test/step_sampler.h"
#include "common/motor_telemetry.h"
#include "motion/motion_modes.h"

namespace velmarin {

class SerialBoardWorker;

// What a step test uses of its board. The controller fills it in.
struct StepTestBoard {
  BoardContext& board;
  ChangeTracker& changes;
  Readback& readback;
  MotionModes& modes;
  const MotorTelemetry& m1;
  const MotorTelemetry& m2;
  StepSampler& sampler;
  std::function<std::uint64_t()> link_epoch;
  std::function<bool(char letter, int value, std::uint64_t epoch)> send_target;
  std::function<bool(int motor)> feedback_reported;
  std::function<void()> wait_for_tick;  // returns once no motion tick runs
  std::function<double()> clock;        // monotonic seconds
};

// One step test at a time on one board: the motor's Manual target is taken over, the board is
// polled for that motor alone at 200 Hz, the step target is sent and held, then the return
// target, and the motor, the poll list and its rate are handed back. Any abort holds the motor
// where it stands and hands everything back the same way. UI thread; the samples come from the
// worker thread through the StepSampler.
class StepTestRun : public QObject {
  Q_OBJECT
 public:
  static constexpr double kPollHz = 200.0;
  static constexpr int kRunawayMargin = 50;  // counts beyond the step

  explicit StepTestRun(StepTestBoard board, QObject* parent = nullptr);
  ~StepTestRun() override;  // a run still going is aborted as closed

  // The facts the preconditions are judged on, as the board stands now.
  StepTestFacts facts(int motor) const;
  // Starts a run; the plan says why not when it was refused (nothing was sent then).
  StepPlan start(const StepTestConfig& cfg, int number);
  bool running() const { return phase_ != Phase::kIdle; }
  void abort(StepAbort why);
  // The run going on (its samples so far), or the last one.
  const StepRun& current() const { return run_; }

 signals:
  void progressed();                  // new samples arrived
  void finished(const StepRun& run);  // ended or aborted; everything handed back

 private:
  enum class Phase { kIdle, kOut, kBack };
  void take_over(const StepTestConfig& cfg);
  void tick();
  bool take_samples();  // false when a sample shows a runaway
  StepAbort lost_condition() const;
  void send_or_abort(int value);
  void end(StepAbort why);
  void hold_where_it_stands();
  void restore_polling();
  const MotorTelemetry& motor() const { return run_.cfg.motor == 1 ? b_.m1 : b_.m2; }
  char letter() const { return run_.cfg.motor == 1 ? 'A' : 'B'; }

  StepTestBoard b_;
  QTimer timer_;
  Phase phase_ = Phase::kIdle;
  StepRun run_;
  int target_now_ = 0;
  double origin_ = 0.0;  // clock seconds when the step was sent
  std::uint64_t epoch_ = 0;
  std::weak_ptr<SerialBoardWorker> worker_;
  std::vector<QByteArray> saved_polls_;
  double saved_hz_ = 30.0;
};

}  // namespace velmarin
