#include "board_model.h"

#include <algorithm>
#include <cmath>

namespace velmarin::boardsim {
namespace {

// The simple follower's step and time constant.
constexpr auto kFollowStep = std::chrono::milliseconds(5);
constexpr double kFollowTimeConstantS = 0.15;
// One PID run at divider 1.
constexpr auto kPidRun = std::chrono::microseconds(250);
static_assert(kPidRun.count() * BoardModel::kPidLoopHz == 1e6);

// Gains travel as words, D..N in the same order for commands and answers.
struct WordParam {
  char id;
  Key key;
};
constexpr WordParam kWordParams[] = {
    {'D', Key::kp1}, {'E', Key::kp2}, {'G', Key::ki1}, {'H', Key::ki2},
    {'J', Key::kd1}, {'K', Key::kd2}, {'M', Key::ks1}, {'N', Key::ks2},
};

// Byte pairs: (v1, v2) of the frame.
struct PairParam {
  char id;
  Key first;
  Key second;
};
constexpr PairParam kPairParams[] = {
    {'P', Key::pwmmin1, Key::pwmmax1}, {'Q', Key::pwmmin2, Key::pwmmax2},
    {'S', Key::lim1, Key::clip1},      {'T', Key::lim2, Key::clip2},
    {'V', Key::dead1, Key::pwmrev1},   {'W', Key::dead2, Key::pwmrev2},
};

const WordParam* find_word(std::uint8_t id) {
  for (const auto& p : kWordParams) {
    if (static_cast<std::uint8_t>(p.id) == id) return &p;
  }
  return nullptr;
}

const PairParam* find_pair(std::uint8_t id) {
  for (const auto& p : kPairParams) {
    if (static_cast<std::uint8_t>(p.id) == id) return &p;
  }
  return nullptr;
}

Frame make(std::uint8_t id, int v1, int v2) {
  return Frame{id, static_cast<std::uint8_t>(v1 & 0xFF), static_cast<std::uint8_t>(v2 & 0xFF)};
}

}  // namespace

BoardModel::BoardModel(const Params& params, bool start_disabled, TimePoint now,
                       const MotorSettings& motor)
    : params_(params),
      motor_(motor),
      start_disabled_(start_disabled),
      disabled_(start_disabled ? kAllMotors : 0),
      last_step_(now) {}

void BoardModel::restart(const Params& stored, TimePoint now) {
  advance(now);
  params_ = stored;
  disabled_ = start_disabled_ ? kAllMotors : 0;
  for (int motor = 0; motor < kMotors; ++motor) {
    motors_[idx(motor)].servo.restart();
    set_target(motor, motors_[idx(motor)].servo.feedback(), now);
  }
  loops_counted_to_.reset();
  loops_ = 0;
}

int BoardModel::limit(int motor) const {
  return params_.get(idx(motor) == 0 ? Key::lim1 : Key::lim2);
}

// The board compares its 10-bit feedback reading, the rounded position, with the window.
bool BoardModel::outside_limits(int motor, double position) const {
  const double lim = limit(motor);
  return position < lim - 0.5 || position > kMaxPosition - lim + 0.5;
}

void BoardModel::check_limits() {
  for (int motor = 0; motor < kMotors; ++motor) {
    if (enabled(motor) && outside_limits(motor, motors_[idx(motor)].servo.position())) {
      disabled_ |= bit(motor);
    }
  }
}

// `steps` lag steps of one enabled motor, stopping at the step whose position leaves the limit
// window: there the board cuts the motor out and it stays put.
void BoardModel::follow(int motor, long long steps, double keep_per_step) {
  Motor& m = motors_[idx(motor)];
  const double position = m.servo.position();
  const double lim = limit(motor);
  const double low = lim - 0.5;
  const double high = kMaxPosition - lim + 0.5;
  long long taken = steps;
  bool leaves = false;
  if (m.target < low || m.target > high) {
    // position_k = target + (position_0 - target) * keep^k reaches the bound on the target's side
    // when keep^k drops below ratio.
    const double bound = m.target < low ? low : high;
    const double ratio = (bound - m.target) / (position - m.target);
    if (ratio > 0 && ratio < 1) {
      const double exact = std::log(ratio) / std::log(keep_per_step);
      const auto crossing = static_cast<long long>(std::floor(exact)) + 1;
      if (crossing <= steps) {
        taken = std::max(1LL, crossing);
        leaves = true;
      }
    }
  }
  m.servo.follow(m.target + (position - m.target) * std::pow(keep_per_step, double(taken)));
  if (leaves || outside_limits(motor, m.servo.position())) disabled_ |= bit(motor);
}

void BoardModel::advance_simple(TimePoint now) {
  const auto steps = (now - last_step_) / kFollowStep;
  if (steps <= 0) return;
  last_step_ += steps * kFollowStep;
  static const double keep_per_step =
      std::exp(-std::chrono::duration<double>(kFollowStep).count() / kFollowTimeConstantS);
  for (int motor = 0; motor < kMotors; ++motor) {
    if (enabled(motor)) follow(motor, steps, keep_per_step);
  }
}

bool BoardModel::both_at_rest(const ServoPair& params) const {
  for (int motor = 0; motor < kMotors; ++motor) {
    const Motor& m = motors_[idx(motor)];
    if (!m.servo.at_rest(params[idx(motor)], m.target, enabled(motor))) return false;
  }
  return true;
}

// Run by run while anything moves; once both motors rest, the remaining runs change nothing but
// the loops' bookkeeping and are taken at once. A gap longer than kMaxCatchUpS that never comes
// to rest (a motor hunting around its target) is cut short.
void BoardModel::run_pid(long long runs, double dt) {
  const double keep = motor_.tau_s > 0 ? std::exp(-dt / motor_.tau_s) : 0.0;
  const auto most = static_cast<long long>(kMaxCatchUpS / dt);
  const ServoPair params = {ServoParams::of(params_, 0), ServoParams::of(params_, 1)};
  for (long long done = 0; done < runs && done < most; ++done) {
    if (both_at_rest(params)) {
      for (int motor = 0; motor < kMotors; ++motor) {
        motors_[idx(motor)].servo.skip(params[idx(motor)], enabled(motor), runs - done);
      }
      return;
    }
    for (int motor = 0; motor < kMotors; ++motor) {
      Motor& m = motors_[idx(motor)];
      m.servo.run(params[idx(motor)], m.target, enabled(motor), dt, keep, motor_);
    }
    check_limits();
  }
}

void BoardModel::advance(TimePoint now) {
  check_limits();
  if (now <= last_step_) return;
  if (motor_.simple) return advance_simple(now);
  const auto run = kPidRun * std::max(1, params_.get(Key::fpid_div));
  const auto runs = (now - last_step_) / run;
  if (runs <= 0) return;
  last_step_ += runs * run;
  run_pid(runs, std::chrono::duration<double>(run).count());
}

std::uint8_t BoardModel::disable_flags(TimePoint now) {
  advance(now);
  return disabled_;
}

void BoardModel::enable(std::uint8_t motors, TimePoint now) {
  advance(now);
  disabled_ &= static_cast<std::uint8_t>(~motors);
  check_limits();  // a motor still outside its window is cut out again by the next loop
}

void BoardModel::disable(std::uint8_t motors, TimePoint now) {
  advance(now);
  disabled_ |= static_cast<std::uint8_t>(motors & kAllMotors);
}

void BoardModel::set_target(int motor, int target, TimePoint now) {
  advance(now);
  const int clip = params_.get(idx(motor) == 0 ? Key::clip1 : Key::clip2);
  motors_[idx(motor)].target = std::clamp(target, clip, kMaxPosition - clip);
}

void BoardModel::set_param(Key key, int value, TimePoint now) {
  advance(now);
  params_.set(key, value);
}

double BoardModel::position(int motor, TimePoint now) {
  advance(now);
  return motors_[idx(motor)].servo.position();
}

double BoardModel::velocity(int motor, TimePoint now) {
  advance(now);
  return motors_[idx(motor)].servo.velocity();
}

void BoardModel::set_position(int motor, double position, TimePoint now) {
  advance(now);
  motors_[idx(motor)].servo.place(position);
  check_limits();
}

int BoardModel::pwm(int motor, TimePoint now) {
  advance(now);
  if (!enabled(motor)) return 0;
  const Motor& m = motors_[idx(motor)];
  if (!motor_.simple) return std::abs(m.servo.drive());
  const bool first = idx(motor) == 0;
  const double error = std::abs(m.target - m.servo.position());
  const int low = params_.get(first ? Key::pwmmin1 : Key::pwmmin2);
  if (error <= params_.get(first ? Key::dead1 : Key::dead2)) return low;
  const double raw = error * params_.get(first ? Key::kp1 : Key::kp2) / 100.0;
  // Not std::clamp: parameters may be set inconsistent on purpose (pwmmin above pwmmax).
  const double high = params_.get(first ? Key::pwmmax1 : Key::pwmmax2);
  return static_cast<int>(std::lround(std::min(std::max(raw, double(low)), high)));
}

int BoardModel::feedback_byte(int motor, TimePoint now) {
  advance(now);
  return motors_[idx(motor)].servo.feedback() >> 2;
}

// v1 of `a`, `b` and `Y`: the divider in the high nibble, the disable flags in the low one.
int BoardModel::status_byte(TimePoint now) {
  return params_.get(Key::fpid_div) * 16 + disable_flags(now);
}

void BoardModel::count_loops(TimePoint now) {
  if (!loops_counted_to_) return;
  const double seconds = std::chrono::duration<double>(now - *loops_counted_to_).count();
  loops_ += std::max(0.0, seconds) * kPidLoopHz / std::max(1, params_.get(Key::fpid_div));
  loops_counted_to_ = now;
}

// The count is a 16-bit counter on the board: it wraps.
Frame BoardModel::answer_loop_count(TimePoint now) {
  if (!loops_counted_to_) {
    loops_counted_to_ = now;
    return make('Z', 0, 0);
  }
  count_loops(now);
  const double whole = std::floor(loops_);
  loops_ -= whole;
  const auto count = static_cast<unsigned>(std::fmod(whole, 65536.0));
  return make('Z', static_cast<int>(count >> 8), static_cast<int>(count));
}

bool BoardModel::apply(const Frame& frame, TimePoint now) {
  advance(now);  // what ran so far ran on the old values
  if (frame.id == 'A' || frame.id == 'B') {
    set_target(frame.id == 'A' ? 0 : 1, frame.word(), now);
  } else if (const WordParam* word = find_word(frame.id)) {
    params_.set(word->key, frame.word());
  } else if (const PairParam* pair = find_pair(frame.id)) {
    params_.set(pair->first, frame.v1);
    params_.set(pair->second, frame.v2);
  } else if (frame.id == 'Z') {
    count_loops(now);  // the loops so far ran at the old divider
    params_.set(Key::fpid_div, std::clamp(int(frame.v1), 1, 10));
  } else if (frame.id == '~') {
    params_.set(Key::fpwm_khz, frame.v1);
    params_.set(Key::fpwm3_khz, frame.v2);
  } else if (frame.id == 'e' && frame.v1 == 'n' && frame.v2 == 'a') {
    enable(kAllMotors, now);
  } else if (frame.id == 'e' && frame.v1 == 'n' && (frame.v2 == '1' || frame.v2 == '2')) {
    enable(bit(frame.v2 - '1'), now);
  } else {
    return false;
  }
  return true;
}

std::optional<Frame> BoardModel::read(std::uint8_t id, TimePoint now) {
  if (id == 'A' || id == 'B') {
    const int motor = id == 'A' ? 0 : 1;
    return make(id, feedback_byte(motor, now), target(motor) >> 2);
  }
  if (id == 'a' || id == 'b') return make(id, status_byte(now), pwm(id == 'a' ? 0 : 1, now));
  if (const WordParam* word = find_word(id)) {
    const int value = params_.get(word->key);
    return make(id, value >> 8, value);
  }
  if (const PairParam* pair = find_pair(id)) {
    return make(id, params_.get(pair->first), params_.get(pair->second));
  }
  if (id == 'Y') return make(id, status_byte(now), 0);
  if (id == 'Z') return answer_loop_count(now);
  if (id == '~') return make(id, params_.get(Key::fpwm_khz), params_.get(Key::fpwm3_khz));
  return std::nullopt;
}

}  // namespace velmarin::boardsim
