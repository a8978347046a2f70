/*
 * Turns a snapshot's raw settings into bounded generator values, computes the wave shapes, and
 * limits a raw target first by position, then by change per tick. The functions keep no state: the
 * caller passes the last target back in. Window and step both derive from the same clip value.
 */
#include "motion/generators.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"

namespace velmarin {

GeneratorSettings generator_settings(const MotionSnapshot& s) {
  GeneratorSettings g;
  g.freq = std::isfinite(s.sine_freq) ? std::clamp(s.sine_freq, 0.0, 5.0) : 0.0;
  // Amplitude 350 at range 50 gives 175; an unset range counts as 100 percent.
  auto scaled = [](int amp, std::optional<int> range) {
    const double a = std::clamp(amp, 0, 512);
    const double k = std::clamp(range.value_or(100), 0, 100) / 100.0;
    return static_cast<int>(round_half_even(a * k));
  };
  g.amp1 = scaled(s.sine_amp1, s.range1);
  g.amp2 = scaled(s.sine_amp2, s.range2);
  g.c1 = std::clamp(s.sine_c1, 0, 1023);
  g.c2 = std::clamp(s.sine_c2, 0, 1023);
  double deg = std::isfinite(s.sine_ph2) ? std::fmod(s.sine_ph2, 360.0) : 0.0;
  if (deg < 0) deg += 360.0;
  if (deg >= 360.0) deg = 0.0;  // a tiny negative angle rounds up to 360
  g.ph2 = deg * kTwoPi / 360.0;
  return g;
}

double tri_wave(double x) {
  double m = std::fmod(x, kTwoPi);
  if (m < 0) m += kTwoPi;
  const double p = m / kTwoPi;
  return 1.0 - 4.0 * std::fabs(p - 0.5);
}

double square_wave(double x) {
  return std::sin(x) >= 0.0 ? 1.0 : -1.0;
}

double smoothstep(double u) {
  u = std::clamp(u, 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u);
}

namespace {
long long window_for_clip(long long clip) {
  // Clamping before the multiplication keeps an extreme clip from overflowing.
  const long long w = std::clamp(clip, -1000000LL, 1000000LL) * 4;
  return w <= 0 ? 200 : w;
}
}  // namespace

int safe_step_for_clip(long long clip) {
  const long long step = static_cast<long long>(static_cast<double>(window_for_clip(clip)) * 0.04);
  return static_cast<int>(std::clamp(step, 4LL, 40LL));
}

int pc_safe_target(int raw, int center, long long clip, std::optional<int> last) {
  const long long window = window_for_clip(clip);
  const long long lo = std::max(0LL, center - window);
  const long long hi = std::min(1023LL, center + window);
  // std::clamp needs ordered bounds, and a centre above 1023 + window would put lo past hi.
  const long long v = std::clamp(static_cast<long long>(raw), lo, std::max(lo, hi));
  if (!last) return static_cast<int>(v);
  // Clip 50 allows a step of 8, so last 500 and v 600 give 508. A last target outside the window
  // returns by such steps.
  const long long step = safe_step_for_clip(clip);
  if (v - *last > step) return *last + static_cast<int>(step);
  if (v - *last < -step) return *last - static_cast<int>(step);
  return static_cast<int>(v);
}

}  // namespace velmarin
