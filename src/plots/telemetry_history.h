#pragma once

#include <QVector>
#include <array>
#include <vector>

#include "common/motor_telemetry.h"

namespace velmarin {

// The six plotted telemetry values of one moment, on the 0..1020 scale (PWM times 4).
struct TelemetrySample {
  double t = 0;  // seconds since the panel was created
  int target1 = 0, feedback1 = 0, pwm1 = 0;
  int target2 = 0, feedback2 = 0, pwm2 = 0;
};

// Reads both motors' records once. PWM is a byte, so it is plotted times 4 to share the 0..1020
// axis with target and feedback.
TelemetrySample sample_telemetry(double t, const MotorTelemetry& m1, const MotorTelemetry& m2);

// Which of the six series of a thinned history.
enum class PlotSeries { kTarget1, kFeedback1, kPwm1, kTarget2, kFeedback2, kPwm2 };

// The samples to draw, thinned. The vectors keep their capacity between fills, so a steady
// history draws without reallocating here.
struct ThinnedHistory {
  QVector<double> t;
  std::array<QVector<double>, 6> values;
  int size() const { return static_cast<int>(t.size()); }
  const QVector<double>& series(PlotSeries s) const { return values[static_cast<int>(s)]; }
};

// The last 900 samples of a board's telemetry: seven ring buffers (time and six values) appended
// together on every user-interface tick, connected or not. UI thread only; owned by the panel.
class TelemetryHistory {
 public:
  static constexpr int kCapacity = 900;
  // A full history would be 900 points per series; beyond 650 samples only every step-th is
  // drawn, which halves a full history while keeping a nearly full one exact.
  static constexpr int kThinAbove = 650;
  static constexpr int kThinTarget = 450;
  static constexpr int kMinPointsToDraw = 3;

  TelemetryHistory();

  void append(const TelemetrySample& s);
  void clear() {
    head_ = 0;
    size_ = 0;
  }
  int size() const { return size_; }
  // Sample i counted from the oldest (0 <= i < size()).
  TelemetrySample at(int i) const;

  // 1 up to 650 samples, else n / 450 (whole part), never below 1.
  static int thinning_step(int n);
  // Samples 0, step, 2*step, ... from the oldest into `out`.
  void thin(ThinnedHistory& out) const;

 private:
  int index_of(int i) const { return (head_ + i) % kCapacity; }

  std::vector<double> t_;
  std::array<std::vector<int>, 6> v_;
  int head_ = 0;  // oldest sample
  int size_ = 0;
};

}  // namespace velmarin
