#pragma once

#include <QMutex>
#include <atomic>
#include <functional>
#include <vector>

#include "link/frame.h"
#include "motion/step_metrics.h"

namespace velmarin {

// Records one motor's answers while a step test runs. Each position answer becomes a sample
// stamped when it was decoded, with the last PWM answer of that motor beside it. The serial
// worker's frame handler feeds it; the UI thread starts, stops and takes the samples. Owned by the
// board controller.
class StepSampler {
 public:
  using Clock = std::function<double()>;
  explicit StepSampler(Clock clock);

  // Starts recording `motor` (1 or 2); sample times count from `origin` (the clock's seconds).
  void start(int motor, double origin);
  void stop();
  bool recording() const { return recording_.load(); }
  // Worker thread.
  void on_frame_worker(const Frame& frame);
  // The samples recorded since the last call, oldest first.
  std::vector<StepSample> take();

 private:
  const Clock clock_;
  std::atomic<bool> recording_{false};
  mutable QMutex mutex_;
  int motor_ = 1;                  // under mutex_
  double origin_ = 0;              // under mutex_
  int last_pwm_ = 0;               // under mutex_
  std::vector<StepSample> fresh_;  // under mutex_
};

}  // namespace velmarin
