#pragma once

#include <chrono>

namespace velmarin {

// Seconds on a clock that never steps: for ages, gates and time axes, which must not stall or run
// backwards when the system's time is set or corrected.
inline double monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace velmarin
