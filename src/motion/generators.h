#pragma once

#include <optional>

#include "motion/motion_snapshot.h"

namespace velmarin {

// The pure arithmetic of the generator modes: wave shapes, the settings as the loop uses them and
// the safe-target rule that keeps every generated target near its centre and slow.

inline constexpr double kTwoPi = 6.283185307179586476925286766559;

// The generator settings of one tick, clamped and scaled.
struct GeneratorSettings {
  double freq = 0.0;  // 0..5 Hz
  int amp1 = 0;       // amplitude times range, 0..512
  int amp2 = 0;
  int c1 = 512;  // 0..1023
  int c2 = 512;
  double ph2 = 0.0;  // radians, [0, 2*pi)
};
GeneratorSettings generator_settings(const MotionSnapshot& s);

// 1 - 4*|p - 0.5| with p the position of x within its period: -1 at 0, +1 at half a period.
double tri_wave(double x);
// +1 where sin(x) >= 0, else -1.
double square_wave(double x);
// u*u*(3 - 2u) with u clamped to [0, 1].
double smoothstep(double u);

// The raw target clamped into centre +/- (clip*4) (200 when clip <= 0), then moved at most one
// step (window*0.04, 4..40) away from the last target sent, when there was one.
int pc_safe_target(int raw, int center, long long clip, std::optional<int> last);
// The slew step that pc_safe_target allows per tick for a clip value.
int safe_step_for_clip(long long clip);

// The 22 relative intensities the Motion simulator's envelope walks through, cyclically.
inline constexpr double kMotionEnvelope[22] = {0.12, 0.16, 0.2,  0.25, 0.31, 0.38, 0.46, 0.55,
                                               0.65, 0.76, 0.88, 1.0,  0.88, 0.76, 0.65, 0.55,
                                               0.46, 0.38, 0.31, 0.25, 0.2,  0.16};

}  // namespace velmarin
