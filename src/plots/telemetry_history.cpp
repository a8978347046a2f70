/*
 * Keeps the latest telemetry samples in a fixed-size ring and copies them out, thinned when there
 * are many. Time and the six values lie in parallel arrays sharing one slot number, and readers'
 * indexes count from the oldest sample.
 */
#include "plots/telemetry_history.h"

#include <algorithm>

namespace velmarin {

TelemetrySample sample_telemetry(double t, const MotorTelemetry& m1, const MotorTelemetry& m2) {
  TelemetrySample s;
  s.t = t;
  // Relaxed loads make each value whole by itself, but the six need not come from the same
  // instant.
  s.target1 = m1.target.load(std::memory_order_relaxed);
  s.feedback1 = m1.feedback.load(std::memory_order_relaxed);
  s.pwm1 = m1.pwm.load(std::memory_order_relaxed) * 4;
  s.target2 = m2.target.load(std::memory_order_relaxed);
  s.feedback2 = m2.feedback.load(std::memory_order_relaxed);
  s.pwm2 = m2.pwm.load(std::memory_order_relaxed) * 4;
  return s;
}

TelemetryHistory::TelemetryHistory() : t_(kCapacity) {
  for (auto& v : v_) v.assign(kCapacity, 0);
}

void TelemetryHistory::append(const TelemetrySample& s) {
  int slot;
  if (size_ < kCapacity) {
    slot = index_of(size_);
    ++size_;
  } else {
    slot = head_;  // the oldest sample drops out
    head_ = (head_ + 1) % kCapacity;
  }
  t_[slot] = s.t;
  // This order of the six columns is also relied on by at() and by whoever reads the thinned
  // values.
  const int values[6] = {s.target1, s.feedback1, s.pwm1, s.target2, s.feedback2, s.pwm2};
  for (int k = 0; k < 6; ++k) v_[k][slot] = values[k];
}

TelemetrySample TelemetryHistory::at(int i) const {
  const int slot = index_of(i);
  TelemetrySample s;
  s.t = t_[slot];
  s.target1 = v_[0][slot];
  s.feedback1 = v_[1][slot];
  s.pwm1 = v_[2][slot];
  s.target2 = v_[3][slot];
  s.feedback2 = v_[4][slot];
  s.pwm2 = v_[5][slot];
  return s;
}

int TelemetryHistory::thinning_step(int n) {
  // The division rounds down, so the thinned copy can hold more than kThinTarget points.
  return n > kThinAbove ? std::max(1, n / kThinTarget) : 1;
}

void TelemetryHistory::thin(ThinnedHistory& out) const {
  const int step = thinning_step(size_);
  // Rounded so that the last index stays inside: 11 samples with step 3 give 4 points, at 0, 3, 6
  // and 9.
  const int count = size_ == 0 ? 0 : (size_ - 1) / step + 1;
  out.t.resize(count);
  for (auto& v : out.values) v.resize(count);
  for (int j = 0; j < count; ++j) {
    const int slot = index_of(j * step);
    out.t[j] = t_[slot];
    for (int k = 0; k < 6; ++k) out.values[k][j] = v_[k][slot];
  }
}

}  // namespace velmarin
