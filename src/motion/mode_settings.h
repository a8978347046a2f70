#pragma once

#include "common/observable_int.h"
#include "common/observable_text.h"

namespace velmarin {

// The settings of one board's Mode card: the Manual targets and the generator settings shared by
// Sine, Triangle, Square and Motion. The card's widgets bind to these values, the motion snapshot
// is copied from them and the all-boards INI file saves and loads them. UI thread only.
struct ModeSettings {
  ObservableInt var_manual_t1{512};  // 0..1023
  ObservableInt var_manual_t2{512};
  // Bit 0: motor 1's slider is locked (a step test drives the motor), bit 1: motor 2's.
  ObservableInt var_manual_locked{0};
  ObservableText v_sine_freq_hz{QStringLiteral("0.60")};
  ObservableText v_sine_amp1{QStringLiteral("350")};
  ObservableText v_sine_amp2{QStringLiteral("350")};
  ObservableInt var_motion_range1{50};  // percent 0..100
  ObservableInt var_motion_range2{50};
  ObservableText v_sine_center1{QStringLiteral("512")};
  ObservableText v_sine_center2{QStringLiteral("512")};
  ObservableText v_sine_phase2_deg{QStringLiteral("0")};
};

}  // namespace velmarin
