#pragma once

#include <atomic>

namespace velmarin {

// Latest telemetry of one motor. Written by the serial worker thread, read by the UI and motion
// threads without a lock: each field is read and written whole. The five fields of one record are
// not promised to be consistent with each other at any instant.
struct MotorTelemetry {
  std::atomic<int> target{512};      // target_raw * 4, 10-bit scale
  std::atomic<int> feedback{512};    // feedback_raw * 4
  std::atomic<int> target_raw{128};  // byte as the board reports it
  std::atomic<int> feedback_raw{128};
  std::atomic<int> pwm{0};  // PWM output byte
  // The board disabled this motor (its feedback left the Max Limits window) until `ena`.
  std::atomic<bool> cut_out{false};
};

}  // namespace velmarin
