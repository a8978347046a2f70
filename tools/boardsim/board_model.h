#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "link/frame.h"
#include "params.h"
#include "servo.h"

namespace velmarin::boardsim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// What one board does with the frames it understands: two motors, the parameter set, the
// per-motor disable flags and the PID loop counter. Only the board's own logic lives here; how
// frames reach it (parsing, pauses, resets on open) is SimBoard's business.
//
// Each motor runs the board's PID loop (Servo) 4000 times a second divided by the PID divider,
// one run per fixed step of the monotonic clock. The steps are taken lazily whenever the board is
// looked at, so an idle simulator costs no wake-ups and the result does not depend on how often it
// is asked; while both motors stand still with nothing to drive them, any number of steps is
// skipped in one go, and a motor that never comes to rest is simulated for at most kMaxCatchUpS
// of a longer gap (it carries on from there: only its phase over the gap is lost). The Max Limits
// check runs on every look and after every step: a motor whose feedback leaves
// [lim, 1023 - lim] is cut out where it crossed, and stays cut out until an enable command.
// MotorSettings::simple swaps the loop for a first-order lag onto the target (0.15 s, 5 ms steps).
class BoardModel {
 public:
  static constexpr int kMotors = 2;
  static constexpr int kMiddle = 512;
  static constexpr int kMaxPosition = 1023;
  // Disable flags as the board reports them: bit 0 motor 1, bit 1 motor 2, bit 2 motor 3 (which
  // this model has no feedback for; only the enable commands touch its flag).
  static constexpr std::uint8_t kAllMotors = 0x07;
  // PID loops per second at divider 1; the divider divides it. Both the `Z` counter and the
  // model's steps run at this rate.
  static constexpr double kPidLoopHz = 4000.0;
  // The longest stretch of a gap simulated run by run while a motor keeps moving.
  static constexpr double kMaxCatchUpS = 10.0;

  BoardModel(const Params& params, bool start_disabled, TimePoint now,
             const MotorSettings& motor = {});

  // Applies a command frame (targets, parameters, enables). False for a frame it does not know;
  // read requests and "sav" are not commands of the model.
  bool apply(const Frame& frame, TimePoint now);
  // The board's answer to a read request for `id`, or nothing for an id it has no answer for.
  // Reading `Z` restarts the PID loop count.
  std::optional<Frame> read(std::uint8_t id, TimePoint now);
  // A reset: the working parameters come back from `stored`, the outputs start as at power-on,
  // each target is set where its motor stands (nothing moves until the tool sends one) and the
  // loop counter starts afresh. The motors themselves stay where they are.
  void restart(const Params& stored, TimePoint now);

  const Params& params() const { return params_; }
  // The loop ran on the old value up to `now`.
  void set_param(Key key, int value, TimePoint now);

  std::uint8_t disable_flags(TimePoint now);
  // Clears the disable flags of `motors` (a mask of the bits above).
  void enable(std::uint8_t motors, TimePoint now);
  void disable(std::uint8_t motors, TimePoint now);
  // `motor` is 0 or 1. A target is clipped to [clip, 1023 - clip] of its motor, as the board
  // clips what it receives.
  void set_target(int motor, int target, TimePoint now);
  int target(int motor) const { return motors_[idx(motor)].target; }
  double position(int motor, TimePoint now);
  // Moves a motor by force (a hand on the actuator); the limit check sees it at once.
  void set_position(int motor, double position, TimePoint now);
  double velocity(int motor, TimePoint now);
  // PWM output byte, whichever way the motor drives: 0 while cut out or disabled, otherwise the
  // magnitude of the latest PID run's drive (0 when braking inside the dead zone). The simple
  // follower reports PWM min at rest and |error| * kp / 100 limited to pwmmin..pwmmax otherwise.
  int pwm(int motor, TimePoint now);

 private:
  struct Motor {
    Servo servo;
    int target = kMiddle;
  };
  static std::size_t idx(int motor) { return motor == 0 ? 0 : 1; }
  static std::uint8_t bit(int motor) { return static_cast<std::uint8_t>(1U << idx(motor)); }
  bool enabled(int motor) const { return (disabled_ & bit(motor)) == 0; }
  void advance(TimePoint now);
  void advance_simple(TimePoint now);
  void run_pid(long long runs, double dt);
  using ServoPair = std::array<ServoParams, kMotors>;
  bool both_at_rest(const ServoPair& params) const;
  void follow(int motor, long long steps, double keep_per_step);
  bool outside_limits(int motor, double position) const;
  void check_limits();
  int limit(int motor) const;
  int feedback_byte(int motor, TimePoint now);
  int status_byte(TimePoint now);
  void count_loops(TimePoint now);
  Frame answer_loop_count(TimePoint now);

  Params params_;
  MotorSettings motor_;
  bool start_disabled_;
  std::uint8_t disabled_ = 0;
  std::array<Motor, kMotors> motors_{};
  TimePoint last_step_;
  // PID loops since the previous `Z` read; nothing is counted before the first one after boot.
  std::optional<TimePoint> loops_counted_to_;
  double loops_ = 0;
};

}  // namespace velmarin::boardsim
