// The simulated board's motors, driven directly through BoardModel and Servo with a clock of the
// test's own: the PID loop, the drive stage, the motor, the limits and the catch-up after a gap.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "board_model.h"
#include "options.h"
#include "servo.h"

namespace velmarin::boardsim {
namespace {

using std::chrono::milliseconds;

constexpr TimePoint kStart{};

// Motor 1 as a bare proportional loop at the full loop rate: no integral, no derivative, the
// whole PWM range, no reverse drive; what is left shows Kp alone.
Params p_only(int kp) {
  Params p = Params::defaults();
  for (const auto& [key, value] :
       {std::pair{Key::kp1, kp}, std::pair{Key::ki1, 0}, std::pair{Key::kd1, 0},
        std::pair{Key::pwmmin1, 0}, std::pair{Key::pwmmax1, 255}, std::pair{Key::pwmrev1, 0},
        std::pair{Key::dead1, 1}, std::pair{Key::fpid_div, 1}}) {
    p.set(key, value);
  }
  return p;
}

struct StepResult {
  double rise_s = -1;  // 10 % to 90 % of the step
  double overshoot_pct = 0;
  double final_position = 0;
  double final_velocity = 0;
};

// A step of motor `motor` from 512 by `size`, looked at every millisecond for `seconds`.
StepResult step_response(const Params& params, int motor, int size, double seconds = 2.0) {
  BoardModel board(params, false, kStart);
  board.set_target(motor, 512 + size, kStart);
  double t10 = -1, t90 = -1, peak = 0;
  const int looks = static_cast<int>(seconds * 1000);
  for (int ms = 1; ms <= looks; ++ms) {
    const double share = (board.position(motor, kStart + milliseconds(ms)) - 512) / size;
    if (t10 < 0 && share >= 0.1) t10 = ms / 1000.0;
    if (t90 < 0 && share >= 0.9) t90 = ms / 1000.0;
    peak = std::max(peak, share);
  }
  const TimePoint end = kStart + milliseconds(looks);
  return {t90 - t10, std::max(0.0, peak - 1) * 100, board.position(motor, end),
          board.velocity(motor, end)};
}

TEST(BoardModel, AHigherKpRisesFasterAndOvershootsMore) {
  const int kps[] = {100, 400, 800};
  std::vector<StepResult> results;
  for (int kp : kps) results.push_back(step_response(p_only(kp), 0, 100));
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE("kp " + std::to_string(kps[i]));
    ASSERT_GT(results[i].rise_s, 0) << "never rose through 90 %";
    EXPECT_NEAR(results[i].final_position, 612, 3);
  }
  EXPECT_GT(results[0].rise_s, results[1].rise_s);
  EXPECT_GT(results[1].rise_s, results[2].rise_s);
  EXPECT_LT(results[0].overshoot_pct, 0.5) << "a low gain creeps up without passing the target";
  EXPECT_GT(results[2].overshoot_pct, results[1].overshoot_pct + 2);
}

TEST(BoardModel, TheDefaultBoardSettlesOnItsTargetsBothWays) {
  const Params params = Params::defaults();
  for (int motor : {0, 1}) {
    const int dead = params.get(motor == 0 ? Key::dead1 : Key::dead2);
    for (int size : {100, -100, 20, -300}) {
      SCOPED_TRACE("motor " + std::to_string(motor + 1) + ", step " + std::to_string(size));
      const StepResult r = step_response(params, motor, size);
      EXPECT_LE(std::abs(std::lround(r.final_position) - (512 + size)), dead);
      EXPECT_EQ(r.final_velocity, 0.0) << "still moving after two seconds";
    }
  }
}

// One PID run at a time on a motor that cannot move (no time passes), so every run sees the
// same error.
struct HeldServo {
  ServoParams p;
  Servo servo;
  int run(int target, bool enabled = true) {
    servo.run(p, target, enabled, 0.0, 1.0, MotorSettings{});
    return servo.drive();
  }
};

TEST(BoardModel, IntegralIsClampedAndResetInsideTheDeadZone) {
  HeldServo s;
  s.p.ki = 16;  // output = integral / 8
  s.p.dead = 2;
  s.p.pwm_max = 255;
  int integral = 0;
  for (int run = 0; run < 15; ++run) {
    s.run(512 + 100);
    integral = std::min(integral + 100, Servo::kIntegralLimit);
    ASSERT_EQ(s.servo.integral(), integral) << "run " << run;
  }
  EXPECT_EQ(s.servo.drive(), Servo::kIntegralLimit / 8);
  s.run(512 - 2);  // inside the dead zone: reset, and the motor brakes
  EXPECT_EQ(s.servo.integral(), 0);
  EXPECT_EQ(s.servo.drive(), 0);
  s.run(512 - 3);  // outside again: it starts from this error, not from the old sum
  EXPECT_EQ(s.servo.integral(), -3);
  for (int run = 0; run < 1000; ++run) s.run(512 - 100);
  EXPECT_EQ(s.servo.integral(), -Servo::kIntegralLimit);
  s.run(512, false);  // outputs off: the loop is held in reset
  EXPECT_EQ(s.servo.integral(), 0);
}

TEST(BoardModel, DerivativeSeesTheFeedbackEveryKsRunsNotTheTarget) {
  HeldServo s;
  s.p.kd = 128;  // output = -(change of the feedback since the previous refresh)
  s.p.ks = 3;
  s.p.pwm_max = 255;
  s.servo.place(500);  // 12 down from where the loop last looked
  struct Run {
    int target;
    std::optional<double> place_before;
    int drive;
  };
  const Run runs[] = {
      {700, {}, 0},   {700, {}, 0}, {700, {}, 12},  // the third run refreshes: moved down 12
      {700, 530, 12},  // held until the next refresh, though the motor moved again
      {300, {}, 12},   // a new target does not kick it
      {300, {}, -30},  // refreshed: up 30 since the last look
  };
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    if (runs[i].place_before) s.servo.place(*runs[i].place_before);
    EXPECT_EQ(s.run(runs[i].target), runs[i].drive) << "run " << i + 1;
  }
}

struct DriveCase {
  const char* what;
  int error;  // Kp 128: the PID output is the error, limited to +-255
  int pwm_min, pwm_max, dead;
  int drive;
};

TEST(BoardModel, DriveIsOutputPlusPwmMinCappedAtPwmMaxAndBrakesInTheDeadZone) {
  const DriveCase cases[] = {
      {"small error up", 10, 50, 200, 2, 60},
      {"small error down", -10, 50, 200, 2, -60},
      {"capped at PWM max", 180, 50, 200, 2, 200},
      {"saturated output, capped", -400, 50, 200, 2, -200},
      {"full range", 400, 0, 255, 0, 255},
      {"edge of the dead zone brakes", 2, 50, 200, 2, 0},
      {"just outside it drives", -3, 50, 200, 2, -53},
      {"PWM min above PWM max: the cap wins", 10, 100, 80, 0, 80},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeldServo s;
    s.p.kp = 128;
    s.p.pwm_min = c.pwm_min;
    s.p.pwm_max = c.pwm_max;
    s.p.dead = c.dead;
    EXPECT_EQ(s.run(512 + c.error), c.drive);
  }
}

TEST(BoardModel, ThePwmByteIsTheDriveMagnitudeAndABrakedMotorStops) {
  BoardModel board(Params::defaults(), false, kStart);
  EXPECT_EQ(board.pwm(0, kStart), 0) << "at rest on its target: braked";
  board.set_target(0, 312, kStart);
  TimePoint t = kStart + milliseconds(20);
  EXPECT_EQ(board.pwm(0, t), 200) << "a 200-count error drives down at PWM max, read unsigned";
  const double speed = -board.velocity(0, t);
  ASSERT_GT(speed, 500);
  // Target where the motor stands: inside the dead zone the drive drops to 0 and the speed
  // decays (it coasts past, is brought back and then rests).
  board.set_target(0, static_cast<int>(std::lround(board.position(0, t))), t);
  t += milliseconds(1);
  EXPECT_EQ(board.pwm(0, t), 0);
  EXPECT_LT(-board.velocity(0, t), speed);
  t += milliseconds(500);
  EXPECT_EQ(board.velocity(0, t), 0.0);
  board.disable(BoardModel::kAllMotors, t);
  board.set_target(0, 800, t);
  EXPECT_EQ(board.pwm(0, t + milliseconds(10)), 0) << "disabled";
}

struct ReverseCase {
  const char* what;
  int place;  // clip1 80, lim1 40: the window is [80, 943], the limits [40, 983]
  int pwm_rev;
  int pwm;
  double moves;  // sign of the motion, 0: none
};

TEST(BoardModel, PwmRevDrivesBackIntoTheClipWindow) {
  const ReverseCase cases[] = {
      {"below the window", 60, 180, 180, +1},
      {"above the window", 960, 120, 120, -1},
      {"PWM rev 0 leaves it", 60, 0, 0, 0},
      {"inside the window nothing", 500, 180, 0, 0},
  };
  for (const ReverseCase& c : cases) {
    SCOPED_TRACE(c.what);
    Params params = Params::defaults();
    params.set(Key::kp1, 0);  // no PID output at all: only the reverse drive moves it
    params.set(Key::ki1, 0);
    params.set(Key::kd1, 0);
    params.set(Key::pwmrev1, c.pwm_rev);
    BoardModel board(params, false, kStart);
    board.set_position(0, c.place, kStart);
    EXPECT_EQ(board.pwm(0, kStart + milliseconds(2)), c.pwm);
    const double moved = board.position(0, kStart + milliseconds(300)) - c.place;
    EXPECT_EQ(moved > 1 ? 1 : moved < -1 ? -1 : 0, c.moves) << moved;
    if (c.moves != 0) {  // back inside, where only the (absent) PID output counts
      const double at = board.position(0, kStart + milliseconds(300));
      EXPECT_TRUE(at >= 80 && at <= 943) << at;
      EXPECT_EQ(board.pwm(0, kStart + milliseconds(300)), 0);
    }
    EXPECT_EQ(board.disable_flags(kStart + milliseconds(300)), 0);
  }
}

TEST(BoardModel, AMotorCrossingMaxLimitsIsCutOutThereAndStaysOut) {
  Params params = Params::defaults();
  params.set(Key::clip1, 20);  // below lim1 40: the target lies outside the limits
  params.set(Key::pwmrev1, 0);
  BoardModel board(params, false, kStart);
  board.set_target(0, 20, kStart);
  TimePoint t = kStart;
  while (board.disable_flags(t) == 0 && t < kStart + std::chrono::seconds(2)) t += milliseconds(1);
  ASSERT_EQ(board.disable_flags(t), 1) << "motor 1 cut out, motor 2 not";
  EXPECT_EQ(board.pwm(0, t), 0);
  EXPECT_LT(board.position(0, t), 39.5);
  EXPECT_GT(board.position(0, t), 36) << "cut out within a millisecond of the crossing";
  // Undriven, it coasts on and stops: at most v_max x tau further.
  t += std::chrono::seconds(1);
  EXPECT_EQ(board.velocity(0, t), 0.0);
  EXPECT_GT(board.position(0, t), 39.5 - 1500 * 0.020);
  const double rest = board.position(0, t);
  board.enable(BoardModel::kAllMotors, t);  // still outside: out again at once
  EXPECT_EQ(board.disable_flags(t), 1);
  EXPECT_EQ(board.position(0, t + std::chrono::seconds(1)), rest);
}

TEST(BoardModel, MotorSpeedFollowsTheDriveWithItsTimeConstant) {
  struct Case {
    double v_max, tau_ms;
  };
  for (const Case c : {Case{1500, 20}, Case{600, 50}, Case{3000, 0}}) {
    SCOPED_TRACE(std::to_string(c.v_max) + " counts/s, " + std::to_string(c.tau_ms) + " ms");
    Params params = p_only(1000);  // saturated all the way: drive 255
    BoardModel board(params, false, kStart, MotorSettings{c.v_max, c.tau_ms / 1000.0, false});
    board.set_position(0, 100, kStart);
    board.set_target(0, 900, kStart);
    const TimePoint t = kStart + milliseconds(static_cast<int>(c.tau_ms) + 10);
    const double after = c.tau_ms == 0 ? 1.0 : 1 - std::exp(-(c.tau_ms + 10) / c.tau_ms);
    EXPECT_NEAR(board.velocity(0, t), c.v_max * after, c.v_max * 0.02);
  }
}

TEST(BoardModel, ALongGapIsCaughtUpExactlyOnceTheMotorsRest) {
  const auto gap = std::chrono::hours(5);
  BoardModel watched(Params::defaults(), false, kStart);
  BoardModel unwatched(Params::defaults(), false, kStart);
  for (BoardModel* board : {&watched, &unwatched}) {
    board->set_target(0, 700, kStart);
    board->set_target(1, 300, kStart);
  }
  for (int ms = 1; ms <= 2000; ++ms) watched.position(0, kStart + milliseconds(ms));
  for (int motor : {0, 1}) {
    EXPECT_EQ(unwatched.position(motor, kStart + gap), watched.position(motor, kStart + gap));
    EXPECT_EQ(unwatched.velocity(motor, kStart + gap), 0.0);
  }
  EXPECT_NEAR(unwatched.position(0, kStart + gap), 700, 2);
  EXPECT_NEAR(unwatched.position(1, kStart + gap), 300, 3);
  EXPECT_EQ(unwatched.disable_flags(kStart + gap), 0);
}

// What a gap at rest skips must leave the loop as running it would: the derivative's refresh
// phase and the change it last saw shape the answer to the next step.
TEST(BoardModel, SkippingRunsAtRestMatchesRunningThem) {
  const MotorSettings motor;
  const double dt = 0.001;
  const double keep = std::exp(-dt / motor.tau_s);
  for (int ks : {1, 2, 3}) {
    for (int lead_in : {0, 1, 2}) {
      for (int runs : {1, 2, 3, 4, 7}) {
        SCOPED_TRACE("ks " + std::to_string(ks) + ", lead-in " + std::to_string(lead_in) +
                     ", runs " + std::to_string(runs));
        ServoParams p = ServoParams::of(Params::defaults(), 0);
        p.ks = ks;
        Servo ran, skipped;
        for (Servo* s : {&ran, &skipped}) {
          s->place(514);  // a jump inside the dead zone the derivative has not seen yet
          for (int i = 0; i < lead_in; ++i) s->run(p, 512, true, dt, keep, motor);
          ASSERT_TRUE(s->at_rest(p, 512, true));
        }
        for (int i = 0; i < runs; ++i) ran.run(p, 512, true, dt, keep, motor);
        skipped.skip(p, true, runs);
        // A small step: the output stays below its limit, so the derivative's share shows.
        for (int i = 0; i < 100; ++i) {
          ran.run(p, 520, true, dt, keep, motor);
          skipped.run(p, 520, true, dt, keep, motor);
          ASSERT_EQ(ran.drive(), skipped.drive()) << "run " << i << " after the step";
          ASSERT_EQ(ran.position(), skipped.position()) << "run " << i << " after the step";
        }
      }
    }
  }
}

TEST(BoardModel, AMotorThatNeverRestsSurvivesALongGapAndTheLoopCountKeepsUp) {
  // Full drive the moment it leaves a zero dead zone, seen only every 2.5 ms: it hunts for ever.
  Params params = Params::defaults();
  for (const auto& [key, value] :
       {std::pair{Key::ki1, 0}, std::pair{Key::kd1, 0}, std::pair{Key::dead1, 0},
        std::pair{Key::pwmmin1, 255}, std::pair{Key::pwmmax1, 255}, std::pair{Key::fpid_div, 10}}) {
    params.set(key, value);
  }
  BoardModel board(params, false, kStart);
  board.set_target(0, 600, kStart);
  ASSERT_EQ(board.read('Z', kStart), (Frame{'Z', 0, 0}));
  const auto gap = std::chrono::hours(24);
  EXPECT_NEAR(board.position(0, kStart + gap), 600, 10);
  EXPECT_EQ(board.disable_flags(kStart + gap), 0);
  EXPECT_NE(board.velocity(0, kStart + gap), 0.0) << "still hunting";
  // 4000 loops a second over divider 10, on a 16-bit counter.
  const auto loops = static_cast<int>((24LL * 3600 * 400) % 65536);
  EXPECT_EQ(board.read('Z', kStart + gap),
            (Frame{'Z', std::uint8_t(loops >> 8), std::uint8_t(loops)}));
}

TEST(BoardModel, SimpleMotorKeepsThePlainLag) {
  BoardModel board(Params::defaults(), false, kStart, MotorSettings{1500, 0.02, true});
  EXPECT_EQ(board.pwm(0, kStart), 50) << "PWM min at rest";
  board.set_target(0, 612, kStart);
  EXPECT_EQ(board.pwm(0, kStart), 200) << "|error| * kp / 100, capped";
  // 30 steps of 5 ms: one time constant of 0.15 s.
  EXPECT_NEAR(board.position(0, kStart + milliseconds(150)), 612 - 100 * std::exp(-1.0), 1e-9);
  EXPECT_NEAR(board.position(0, kStart + std::chrono::seconds(5)), 612, 1e-9);
  EXPECT_EQ(board.pwm(0, kStart + std::chrono::seconds(5)), 50);
}

TEST(BoardModel, MotorSwitchesParseSharedAndPerBoard) {
  const char* argv[] = {"boardsim", "--vmax",           "3000",          "--com", "7", "--com",
                        "8",        "--motor-tau-ms=5", "--simple-motor"};
  Options options;
  std::string error;
  ASSERT_EQ(parse_options(std::size(argv), argv, &options, &error), ParseStatus::kRun) << error;
  ASSERT_EQ(options.boards.size(), 2u);
  EXPECT_EQ(options.boards[0].motor.v_max, 3000);
  EXPECT_EQ(options.boards[0].motor.tau_s, 0.020);
  EXPECT_FALSE(options.boards[0].motor.simple);
  EXPECT_EQ(options.boards[1].motor.v_max, 3000);
  EXPECT_EQ(options.boards[1].motor.tau_s, 0.005);
  EXPECT_TRUE(options.boards[1].motor.simple);

  for (const char* bad : {"--vmax=0", "--vmax=fast", "--motor-tau-ms=-1", "--motor-tau-ms=20000"}) {
    SCOPED_TRACE(bad);
    const char* args[] = {"boardsim", "--com", "7", bad};
    EXPECT_EQ(parse_options(std::size(args), args, &options, &error), ParseStatus::kError);
    EXPECT_NE(error.find(std::string(bad).substr(0, std::string(bad).find('='))), std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace velmarin::boardsim
