#pragma once

#include <cmath>

namespace velmarin {

// Nearest integer with ties going to the even neighbour (2.5 -> 2, 3.5 -> 4), independent of the
// floating-point rounding mode currently set.
inline double round_half_even(double x) {
  const double r = std::round(x);  // ties away from zero
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return r;
}

}  // namespace velmarin
