#include "servo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmarin::boardsim {
namespace {

constexpr int kTop = 1023;
// Below this speed (counts per second) an undriven motor counts as stopped; what it would still
// travel is a ten-thousandth of a count at most, and a motor that stops can be skipped over.
constexpr double kStill = 1e-3;

}  // namespace

ServoParams ServoParams::of(const Params& params, int motor) {
  const bool first = motor == 0;
  ServoParams p;
  p.kp = params.get(first ? Key::kp1 : Key::kp2);
  p.ki = params.get(first ? Key::ki1 : Key::ki2);
  p.kd = params.get(first ? Key::kd1 : Key::kd2);
  p.ks = std::max(1, params.get(first ? Key::ks1 : Key::ks2));
  p.pwm_min = params.get(first ? Key::pwmmin1 : Key::pwmmin2);
  p.pwm_max = params.get(first ? Key::pwmmax1 : Key::pwmmax2);
  p.pwm_rev = params.get(first ? Key::pwmrev1 : Key::pwmrev2);
  p.clip = params.get(first ? Key::clip1 : Key::clip2);
  p.dead = params.get(first ? Key::dead1 : Key::dead2);
  return p;
}

int Servo::feedback() const {
  return static_cast<int>(std::clamp(std::lround(position_), 0L, static_cast<long>(kTop)));
}

// While the outputs are off the loop is held in reset, so an enable starts from a clean state
// instead of an integral wound up against a motor that could not move.
void Servo::hold_reset() {
  integral_ = 0;
  sample_ = feedback();
  delta_ = 0;
  runs_since_sample_ = 0;
  drive_ = 0;
}

void Servo::restart() {
  hold_reset();
}

void Servo::place(double position) {
  position_ = std::clamp(position, 0.0, double(kTop));
  velocity_ = 0;
}

// The derivative works on the change of the feedback, not of the error, so a new target does not
// kick it; it is refreshed every Ks runs and held in between.
int Servo::pid_output(const ServoParams& p, int error) {
  if (std::abs(error) <= p.dead) {
    integral_ = 0;
  } else {
    integral_ = std::clamp(integral_ + error, -kIntegralLimit, kIntegralLimit);
  }
  if (++runs_since_sample_ >= p.ks) {
    runs_since_sample_ = 0;
    const int now = feedback();
    delta_ = now - sample_;
    sample_ = now;
  }
  const long long sum = static_cast<long long>(p.kp) * error +
                        static_cast<long long>(p.ki) * integral_ -
                        static_cast<long long>(p.kd) * delta_;
  return static_cast<int>(std::clamp(sum / 128, -255LL, 255LL));
}

// Not std::clamp for the PWM limits: parameters may be inconsistent on purpose (pwmmin above
// pwmmax); the cap wins.
int Servo::choose_drive(const ServoParams& p, int error, int output) const {
  const int at = feedback();
  if (p.pwm_rev != 0 && at < p.clip) return p.pwm_rev;
  if (p.pwm_rev != 0 && at > kTop - p.clip) return -p.pwm_rev;
  if (std::abs(error) <= p.dead || output == 0) return 0;
  const int magnitude = std::min(std::abs(output) + p.pwm_min, p.pwm_max);
  return output > 0 ? magnitude : -magnitude;
}

// Exact for a drive held over dt: v(t) = v_drive + (v0 - v_drive) e^(-t/tau), integrated.
void Servo::move(double dt, double keep, const MotorSettings& motor) {
  const double driven = drive_ * motor.v_max / kMaxDrive;
  const double lagging = velocity_ - driven;
  position_ += driven * dt + lagging * motor.tau_s * (1.0 - keep);
  velocity_ = driven + lagging * keep;
  if (drive_ == 0 && std::abs(velocity_) < kStill) velocity_ = 0;
  if (position_ <= 0.0 || position_ >= kTop) {
    position_ = std::clamp(position_, 0.0, double(kTop));
    velocity_ = 0;
  }
}

void Servo::run(const ServoParams& p, int target, bool enabled, double dt, double keep,
                const MotorSettings& motor) {
  if (enabled) {
    const int error = target - feedback();
    const int output = pid_output(p, error);
    drive_ = choose_drive(p, error, output);
  } else {
    hold_reset();
  }
  move(dt, keep, motor);
}

bool Servo::at_rest(const ServoParams& p, int target, bool enabled) const {
  if (velocity_ != 0) return false;
  if (!enabled) return true;
  const int at = feedback();
  if (p.pwm_rev != 0 && (at < p.clip || at > kTop - p.clip)) return false;
  return std::abs(target - at) <= p.dead;
}

// At rest a run zeroes the integral and the drive and only moves the derivative's bookkeeping:
// the first refresh sees whatever changed since the last one, later ones see no change.
void Servo::skip(const ServoParams& p, bool enabled, long long runs) {
  if (!enabled || runs <= 0) {
    if (!enabled) hold_reset();
    return;
  }
  integral_ = 0;
  drive_ = 0;
  const long long first = std::max(1, p.ks - runs_since_sample_);
  if (runs < first) {
    runs_since_sample_ += static_cast<int>(runs);
    return;
  }
  const long long after_first = runs - first;
  const int now = feedback();
  delta_ = after_first >= p.ks ? 0 : now - sample_;
  sample_ = now;
  runs_since_sample_ = static_cast<int>(after_first % p.ks);
}

}  // namespace velmarin::boardsim
