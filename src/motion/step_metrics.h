#pragma once

#include <optional>
#include <span>

namespace velmarin {

// The figures a tuner reads off one edge of a step-response run: how fast the motor gets going,
// how fast it gets there, how far it swings past, whether and when it stays put, and how hard the
// drive worked. Pure arithmetic on recorded samples; thread-safe.

// One sample of the motor while the edge runs.
struct StepSample {
  double t = 0.0;    // seconds since the step was sent, monotonic
  int target = 0;    // counts 0..1023, as the board echoes it
  int feedback = 0;  // counts
  int pwm = 0;       // as the board reports it; only its magnitude is used
};

// The edge itself: where the motor was told to go from and to, and the settings in effect.
struct StepEdge {
  int start = 0;        // counts, the position when the step was sent
  int target = 0;       // counts, the step's goal
  double hold_s = 0.0;  // how long the target was held; <= 0 or not finite: up to the last sample
  int dead_zone = 0;    // counts
  int pwm_max = 255;    // the PWM limit in effect
};

// Each figure is absent where the edge gives no honest value for it.
struct StepMetrics {
  std::optional<double> rise_s;         // 10 % to 90 % of the step
  std::optional<double> dead_s;         // until the feedback has moved 5 % of the step
  std::optional<double> overshoot_pct;  // percent of the step beyond the target, 0 when none
  std::optional<double> settling_s;     // from then on inside the band until the end of the hold
  std::optional<double> steady_error;   // mean of target - feedback, last 20 % of the hold, counts
  std::optional<int> peak_pwm;          // largest PWM magnitude
  std::optional<double> saturation;     // share 0..1 of samples at or above the PWM max
  // Only when the edge never settles, over the last half of the hold:
  std::optional<double> oscillation_hz;   // none when under two full periods were seen
  std::optional<double> oscillation_p2p;  // counts
  double band = 0.0;                      // counts either side of the target that count as settled
};

// The metrics of one edge. Samples may come in any order, repeated, or with times that are not
// finite (those are dropped); samples before the step or after the hold are not part of the edge.
StepMetrics step_metrics(std::span<const StepSample> samples, const StepEdge& edge);

}  // namespace velmarin
