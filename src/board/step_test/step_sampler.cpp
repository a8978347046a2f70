/*
 * Carries samples from the worker thread to the UI thread through one buffer under a mutex:
 * start() empties it, on_frame_worker() fills it and take() swaps it out, even after stop().
 */
#include "board/step_test/step_sampler.h"

#include <utility>

namespace velmarin {

StepSampler::StepSampler(Clock clock) : clock_(std::move(clock)) {}

void StepSampler::start(int motor, double origin) {
  QMutexLocker lock(&mutex_);
  motor_ = motor;
  origin_ = origin;
  last_pwm_ = 0;
  fresh_.clear();
  recording_.store(true);
}

void StepSampler::stop() {
  QMutexLocker lock(&mutex_);
  recording_.store(false);
}

void StepSampler::on_frame_worker(const Frame& frame) {
  if (!recording_.load()) return;
  const double now = clock_();  // when the answer was decoded, before waiting for the lock
  QMutexLocker lock(&mutex_);
  // Checked again under the lock because stop() may have run while this thread waited; once stop()
  // returns, no sample is added.
  if (!recording_.load()) return;
  const char position = motor_ == 1 ? 'A' : 'B';
  const char pwm = motor_ == 1 ? 'a' : 'b';
  if (frame.id == pwm) {
    last_pwm_ = frame.v2;
  } else if (frame.id == position) {
    fresh_.push_back(StepSample{now - origin_, frame.v2 * 4, frame.v1 * 4, last_pwm_});
  }
}

std::vector<StepSample> StepSampler::take() {
  QMutexLocker lock(&mutex_);
  return std::exchange(fresh_, {});
}

}  // namespace velmarin
