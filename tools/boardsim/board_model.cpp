#include "board_model.h"

#include <algorithm>
#include <cmath>

namespace velmarin::boardsim {
namespace {

constexpr auto kStep = std::chrono::milliseconds(5);
constexpr double kTimeConstantS = 0.15;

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

BoardModel::BoardModel(const Params& params, bool enabled, TimePoint now)
    : params_(params), enabled_(enabled), last_step_(now) {}

void BoardModel::advance(TimePoint now) {
  if (now <= last_step_) return;
  const auto steps = (now - last_step_) / kStep;
  if (steps <= 0) return;
  last_step_ += steps * kStep;
  if (!enabled_) return;
  static const double keep_per_step =
      std::exp(-std::chrono::duration<double>(kStep).count() / kTimeConstantS);
  const double keep = std::pow(keep_per_step, static_cast<double>(steps));
  for (auto& motor : motors_) {
    motor.position = motor.target + (motor.position - motor.target) * keep;
  }
}

void BoardModel::set_enabled(bool enabled, TimePoint now) {
  advance(now);
  enabled_ = enabled;
}

void BoardModel::set_target(int motor, int target, TimePoint now) {
  advance(now);
  motors_[idx(motor)].target = std::clamp(target, 0, kMaxPosition);
}

double BoardModel::position(int motor, TimePoint now) {
  advance(now);
  return motors_[idx(motor)].position;
}

int BoardModel::pwm(int motor, TimePoint now) {
  advance(now);
  if (!enabled_) return 0;
  const Motor& m = motors_[idx(motor)];
  const bool first = idx(motor) == 0;
  const double error = std::abs(m.target - m.position);
  if (error <= params_.get(first ? Key::dead1 : Key::dead2)) return 0;
  const double raw = error * params_.get(first ? Key::kp1 : Key::kp2) / 100.0;
  // Not std::clamp: parameters may be set inconsistent on purpose (pwmmin above pwmmax).
  const double low = params_.get(first ? Key::pwmmin1 : Key::pwmmin2);
  const double high = params_.get(first ? Key::pwmmax1 : Key::pwmmax2);
  return static_cast<int>(std::lround(std::min(std::max(raw, low), high)));
}

int BoardModel::feedback_byte(int motor, TimePoint now) {
  const long reading = std::lround(position(motor, now));
  return static_cast<int>(std::clamp(reading, 0L, static_cast<long>(kMaxPosition)) >> 2);
}

bool BoardModel::apply(const Frame& frame, TimePoint now) {
  if (frame.id == 'A' || frame.id == 'B') {
    set_target(frame.id == 'A' ? 0 : 1, frame.word(), now);
  } else if (const WordParam* word = find_word(frame.id)) {
    params_.set(word->key, frame.word());
  } else if (const PairParam* pair = find_pair(frame.id)) {
    params_.set(pair->first, frame.v1);
    params_.set(pair->second, frame.v2);
  } else if (frame.id == 'Z') {
    params_.set(Key::fpid_div, frame.v1);
  } else if (frame.id == '~') {
    params_.set(Key::fpwm_khz, frame.v1);
  } else if (frame.id == 'e' && frame.v1 == 'n' && frame.v2 == 'a') {
    set_enabled(true, now);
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
  if (id == 'a' || id == 'b') return make(id, 0, pwm(id == 'a' ? 0 : 1, now));
  if (const WordParam* word = find_word(id)) {
    const int value = params_.get(word->key);
    return make(id, value >> 8, value);
  }
  if (const PairParam* pair = find_pair(id)) {
    return make(id, params_.get(pair->first), params_.get(pair->second));
  }
  if (id == 'Y') return make(id, params_.get(Key::fpid_div) * 16, 0);
  if (id == 'Z') return make(id, 0, 0);
  if (id == '~') return make(id, params_.get(Key::fpwm_khz), 0);
  return std::nullopt;
}

}  // namespace velmarin::boardsim
