#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "link/frame.h"
#include "params.h"

namespace velmarin::boardsim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// What one board does with the frames it understands: two motors and the parameter set.
//
// Each motor's position follows its target through a first-order lag (time constant 0.15 s),
// advanced in fixed 5 ms steps of the monotonic clock while outputs are enabled. The steps are
// taken lazily, in closed form, whenever the board is looked at, so an idle simulator costs no
// wake-ups and the result does not depend on how often it is asked.
class BoardModel {
 public:
  static constexpr int kMotors = 2;
  static constexpr int kMiddle = 512;
  static constexpr int kMaxPosition = 1023;

  BoardModel(const Params& params, bool enabled, TimePoint now);

  // Applies a command frame (targets, parameters, enable). False for a frame it does not know;
  // read requests and "sav" are not commands of the model.
  bool apply(const Frame& frame, TimePoint now);
  // The board's answer to a read request for `id`, or nothing for an id it has no answer for.
  std::optional<Frame> read(std::uint8_t id, TimePoint now);

  const Params& params() const { return params_; }
  void set_param(Key key, int value) { params_.set(key, value); }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled, TimePoint now);
  // `motor` is 0 or 1; targets beyond the 10-bit range are clamped to it.
  void set_target(int motor, int target, TimePoint now);
  int target(int motor) const { return motors_[idx(motor)].target; }
  double position(int motor, TimePoint now);
  // PWM output byte: 0 when disabled or inside the dead zone, otherwise |error| * kp / 100
  // limited to pwmmin..pwmmax.
  int pwm(int motor, TimePoint now);

 private:
  struct Motor {
    double position = kMiddle;
    int target = kMiddle;
  };
  static std::size_t idx(int motor) { return motor == 0 ? 0 : 1; }
  void advance(TimePoint now);
  int feedback_byte(int motor, TimePoint now);

  Params params_;
  bool enabled_;
  std::array<Motor, kMotors> motors_{};
  TimePoint last_step_;
};

}  // namespace velmarin::boardsim
