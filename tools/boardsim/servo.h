#pragma once

#include "params.h"

namespace velmarin::boardsim {

// How the simulated motors respond to their drive (the same for both motors of a board).
struct MotorSettings {
  double v_max = 1500.0;  // counts per second at drive 255
  double tau_s = 0.020;   // time constant of the velocity's lag behind the drive
  // The plain first-order follower of earlier versions instead of the PID loop: for tests that
  // want a motor that lands exactly on its target.
  bool simple = false;
};

// One motor's parameters as its PID loop reads them.
struct ServoParams {
  int kp = 0, ki = 0, kd = 0, ks = 1;
  int pwm_min = 0, pwm_max = 0, pwm_rev = 0;
  int clip = 0, dead = 0;

  // `motor` 0 or 1. Ks 0 counts as 1.
  static ServoParams of(const Params& params, int motor);
};

// What one PID run does to a motor, and the motor's answer: the board's loop (integer
// arithmetic on the 10-bit feedback, as the firmware does it) driving a DC motor whose velocity
// lags its drive. Pure state; time comes in as the length of one run.
class Servo {
 public:
  static constexpr int kIntegralLimit = 1024;
  static constexpr int kMaxDrive = 255;

  double position() const { return position_; }
  double velocity() const { return velocity_; }
  int integral() const { return integral_; }
  // The signed drive of the latest run: + towards 1023, - towards 0; 0 brakes.
  int drive() const { return drive_; }
  // The 10-bit reading the loop works on.
  int feedback() const;

  // One PID run (`enabled`: the output stage is on), then `dt` seconds of motion under its drive.
  // `keep` is exp(-dt / tau), the share of the velocity's lag left after dt.
  void run(const ServoParams& p, int target, bool enabled, double dt, double keep,
           const MotorSettings& motor);
  // True when a run changes nothing but the loop's bookkeeping: standing still, no drive coming.
  bool at_rest(const ServoParams& p, int target, bool enabled) const;
  // `runs` (>= 1) runs at rest, in one go; exact, as at_rest() promises.
  void skip(const ServoParams& p, bool enabled, long long runs);

  // Moves the motor by force: it stands still where it was put.
  void place(double position);
  // Sets the position as the simple follower moves it (no velocity of its own).
  void follow(double position) { position_ = position; }
  // The loop starts afresh (a reset of the board); the motor keeps moving as it did.
  void restart();

 private:
  void hold_reset();
  int pid_output(const ServoParams& p, int error);
  int choose_drive(const ServoParams& p, int error, int output) const;
  void move(double dt, double keep, const MotorSettings& motor);

  double position_ = 512.0;
  double velocity_ = 0.0;  // counts per second
  int integral_ = 0;
  int sample_ = 512;  // the feedback at the latest derivative refresh
  int delta_ = 0;     // change of the feedback between the latest two refreshes
  int runs_since_sample_ = 0;
  int drive_ = 0;
};

}  // namespace velmarin::boardsim
