#include "motion/motion_ticker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/rounding.h"
#include "motion/modes.h"

namespace velmarin {
namespace {

int clamp_target(double v) {
  return static_cast<int>(std::clamp(round_half_even(v), 0.0, 1023.0));
}

}  // namespace

TickRecord MotionTicker::tick(const MotionSnapshot& s, const UdpTargets& udp_fields, double now,
                              double dt, TickIO& io) {
  TickRecord r;
  const QString& code = s.mode_code;
  if (code == QLatin1String("manual")) {
    manual(s, io, r);
  } else if ((code == QLatin1String("udp") || is_generator_code(code)) &&
             held_after_connect(s, io, r)) {
    // nothing moves until the user starts the mode in this opening of the link
  } else if (code == QLatin1String("udp")) {
    udp(s, udp_fields, now, io, r);
  } else if (is_wave_code(code)) {
    wave(s, generator_settings(s), dt, io, r);
  } else if (code == QLatin1String("motion")) {
    motion(s, generator_settings(s), now, dt, io, r);
  } else {
    r.suppress_reason = QStringLiteral("monitor");
  }
  prev_code_ = code;
  return r;
}

bool MotionTicker::held_after_connect(const MotionSnapshot& s, TickIO& io, TickRecord& r) {
  if (s.armed_epoch == io.link_epoch()) return false;
  r.suppress_reason = QStringLiteral("hold_after_connect");
  seed_pending_ = true;  // once started, the slew limit counts from where the motors stand then
  return true;
}

// A target that does not change is sent once. A pair the worker refused is not remembered as
// sent, so it goes out as soon as the port takes frames again, but only within the same opening
// of the link: a slider moved while the board was away is not sent when it comes back.
void MotionTicker::manual(const MotionSnapshot& s, TickIO& io, TickRecord& r) {
  const int t1 = std::clamp(s.manual_a, 0, 1023);
  const int t2 = std::clamp(s.manual_b, 0, 1023);
  r.a = t1;
  r.b = t2;
  const std::uint64_t epoch = io.link_epoch();
  const std::array<bool, 2> was_taken = std::exchange(manual_taken_, s.manual_taken);
  if (prev_code_ != QLatin1String("manual") || epoch != manual_epoch_) {
    manual_last_a_ = t1;
    manual_last_b_ = t2;
    manual_epoch_ = epoch;
    r.suppress_reason = QStringLiteral("manual_enter_sync");
    return;
  }
  // A motor driven by a step test is not driven from its slider, and the one handed back is
  // already where its slider says: sending it would only repeat the test's last target.
  if (s.manual_taken[0] || was_taken[0]) manual_last_a_ = t1;
  if (s.manual_taken[1] || was_taken[1]) manual_last_b_ = t2;
  if (t1 == manual_last_a_ && t2 == manual_last_b_) {
    r.suppress_reason = QStringLiteral("manual_steady");
    return;
  }
  r.sent_a = !s.manual_taken[0] && io.send_target('A', t1, epoch);
  r.sent_b = !s.manual_taken[1] && io.send_target('B', t2, epoch);
  if ((r.sent_a || s.manual_taken[0]) && (r.sent_b || s.manual_taken[1])) {
    manual_last_a_ = t1;
    manual_last_b_ = t2;
  }
}

// Only a pair that arrived after the user started the mode is sent: one received before (or
// before the link came back) is what the motion software wanted then, not now.
void MotionTicker::udp(const MotionSnapshot& s, const UdpTargets& u, double now, TickIO& io,
                       TickRecord& r) {
  if (!u.enabled) {
    r.suppress_reason = QStringLiteral("udp_disabled");
    return;
  }
  if (!u.t1 || !u.t2 || u.last_rx <= 0.0 || u.last_rx < s.armed_at) {
    r.suppress_reason = QStringLiteral("udp_waiting");
    return;
  }
  const double age = std::max(0.0, now - u.last_rx);
  if (age > u.timeout_ms / 1000.0) {
    r.holding = true;
    r.suppress_reason = QStringLiteral("udp_timeout_hold_last");
  }
  r.a = std::clamp(*u.t1, 0, 1023);
  r.b = std::clamp(*u.t2, 0, 1023);
  r.sent_a = io.send_target('A', *r.a, s.armed_epoch);
  r.sent_b = io.send_target('B', *r.b, s.armed_epoch);
}

void MotionTicker::advance_phase(double freq, double dt) {
  phase_ = std::fmod(phase_ + kTwoPi * freq * dt, kTwoPi);
  if (phase_ < 0) phase_ += kTwoPi;
}

void MotionTicker::wave(const MotionSnapshot& s, const GeneratorSettings& g, double dt, TickIO& io,
                        TickRecord& r) {
  if (!prev_code_ || !is_wave_code(*prev_code_)) phase_ = 0.0;
  advance_phase(g.freq, dt);
  double (*shape)(double) = [](double x) { return std::sin(x); };
  if (s.mode_code == QLatin1String("triangle")) shape = tri_wave;
  if (s.mode_code == QLatin1String("square")) shape = square_wave;
  send_safe(s, clamp_target(g.c1 + g.amp1 * shape(phase_)),
            clamp_target(g.c2 + g.amp2 * shape(phase_ + g.ph2)), g, io, r);
}

double MotionTicker::motion_envelope(double freq, double now) {
  if (now >= seg_end_) {
    seg_index_ = (seg_index_ + 1) % 22;
    env_start_ = env_end_;
    env_end_ = kMotionEnvelope[seg_index_];
    const double len = freq <= 0.01 ? 1.2 : std::clamp(1.2 / freq, 0.6, 2.5);
    seg_end_ = now + len;
    ramp_start_ = now;
    ramp_end_ = now + std::clamp(0.35 * len, 0.15, 0.55);
  }
  if (ramp_end_ <= ramp_start_) return env_end_;
  const double u = (now - ramp_start_) / (ramp_end_ - ramp_start_);
  return env_start_ + (env_end_ - env_start_) * smoothstep(u);
}

void MotionTicker::motion(const MotionSnapshot& s, const GeneratorSettings& g, double now,
                          double dt, TickIO& io, TickRecord& r) {
  if (prev_code_ != QLatin1String("motion")) {
    seg_index_ = 0;
    seg_end_ = now;
    env_start_ = env_end_ = 0.25;
    ramp_start_ = ramp_end_ = now;
    out1_.reset();
    out2_.reset();
  }
  const double env = motion_envelope(g.freq, now);
  envelope_ = env;
  advance_phase(g.freq, dt);
  const int raw1 = clamp_target(g.c1 + g.amp1 * env * std::sin(phase_));
  const int raw2 = clamp_target(g.c2 + g.amp2 * env * std::sin(phase_ + g.ph2));
  if (!out1_) out1_ = raw1;
  if (!out2_) out2_ = raw2;
  const double max_step =
      std::min(120.0, 30.0 + 0.22 * std::max(g.amp1, g.amp2) * std::max(0.25, env));
  *out1_ += std::clamp(raw1 - *out1_, -max_step, max_step);
  *out2_ += std::clamp(raw2 - *out2_, -max_step, max_step);
  send_safe(s, clamp_target(std::clamp(*out1_, 0.0, 1023.0)),
            clamp_target(std::clamp(*out2_, 0.0, 1023.0)), g, io, r);
}

// The slew limit counts from the last target the board accepted; after a change of mode it counts
// from where the motor stands. A refused frame does not move that reference: the board never saw
// the target, so the next one must still be one step from what it did see. Where the motor
// stands is taken from what the board reported in this connection; until it has reported both
// motors, nothing is sent (a default or an old position could be far from the real one).
void MotionTicker::send_safe(const MotionSnapshot& s, int t1, int t2, const GeneratorSettings& g,
                             TickIO& io, TickRecord& r) {
  if (prev_code_ != s.mode_code) seed_pending_ = true;
  if (seed_pending_) {
    const std::optional<int> fb1 = io.feedback(1);
    const std::optional<int> fb2 = io.feedback(2);
    if (!fb1 || !fb2) {
      r.suppress_reason = QStringLiteral("feedback_wait");
      return;
    }
    auto_last1_ = *fb1;
    auto_last2_ = *fb2;
    seed_pending_ = false;
  }
  const int safe1 = pc_safe_target(t1, g.c1, s.clip1, auto_last1_);
  const int safe2 = pc_safe_target(t2, g.c2, s.clip2, auto_last2_);
  r.a = safe1;
  r.b = safe2;
  r.sent_a = io.send_target('A', safe1, s.armed_epoch);
  r.sent_b = io.send_target('B', safe2, s.armed_epoch);
  if (r.sent_a) auto_last1_ = safe1;
  if (r.sent_b) auto_last2_ = safe2;
}

}  // namespace velmarin
