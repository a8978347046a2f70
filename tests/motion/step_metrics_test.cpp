// The step-response figures on synthetic responses whose figures are known in closed form, each
// run as a step up and as its mirror image down, and on inputs a recorder could hand over broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "motion/step_metrics.h"

namespace velmarin {
namespace {

constexpr double kDt = 0.005;  // 200 Hz
constexpr double kTau = 0.2;
constexpr int kStart = 300;
constexpr int kTarget = 700;  // a step of 400 counts; with a dead zone of 4 the band is 12

// A figure as a case expects it: absent, or present within a tolerance.
struct Want {
  bool present = false;
  double value = 0.0;
  double tol = 0.0;
};
Want none() {
  return {};
}
Want near(double v, double tol) {
  return {true, v, tol};
}

void expect(const char* what, const std::optional<double>& got, const Want& w) {
  if (!w.present) {
    EXPECT_FALSE(got.has_value()) << what << " = " << got.value_or(0.0);
    return;
  }
  ASSERT_TRUE(got.has_value()) << what << " missing";
  EXPECT_NEAR(*got, w.value, w.tol) << what;
}

double first_order(double t) {
  return 1.0 - std::exp(-t / kTau);
}
// Stuck on friction at 80 % of the way.
double stalls(double t) {
  return 0.8 * first_order(t);
}
// Damping 0.3, natural frequency 12 rad/s: 37.2 % overshoot.
double second_order(double t) {
  const double z = 0.3, wn = 12.0, wd = wn * std::sqrt(1.0 - z * z);
  return 1.0 -
         std::exp(-z * wn * t) * (std::cos(wd * t) + z / std::sqrt(1.0 - z * z) * std::sin(wd * t));
}
// Gets there fast, then hunts +/- 30 counts at 2.5 Hz for good; the hold ends as it passes the
// target, inside the band.
double hunts(double t) {
  return 1.0 - std::exp(-t / 0.1) + 0.075 * std::sin(2.0 * std::numbers::pi * 2.5 * t);
}

struct Case {
  const char* name;
  double (*shape)(double t);  // 0 at the start, 1 at the target
  double hold_s;
  bool noise;  // +/- 1 count, deterministic
  int pwm_max;
  int sat_samples;  // the first this many samples drive at the PWM max, the rest at 100
  Want rise, dead, overshoot, settling, steady, saturation, osc_hz, osc_p2p;
};

// Samples of a step up; `down` mirrors them about the middle of the step, PWM sign included.
struct Recorded {
  std::vector<StepSample> samples;
  StepEdge edge;
};
Recorded generate(const Case& c, bool down) {
  Recorded r;
  r.edge = {kStart, kTarget, c.hold_s, 4, c.pwm_max};
  const int n = int(std::lround(c.hold_s / kDt)) + 1;
  for (int i = 0; i < n; ++i) {
    const double t = i * kDt;
    int fb = int(std::lround(kStart + (kTarget - kStart) * c.shape(t)));
    if (c.noise) fb += (i * 7) % 3 - 1;
    r.samples.push_back({t, kTarget, fb, i < c.sat_samples ? c.pwm_max : 100});
  }
  if (!down) return r;
  std::swap(r.edge.start, r.edge.target);
  for (StepSample& s : r.samples) {
    s.target = kStart;
    s.feedback = kStart + kTarget - s.feedback;
    s.pwm = -s.pwm;
  }
  return r;
}

const double kLn9 = std::log(9.0);

const Case kCases[] = {
    {"first_order", first_order, 3.0, false, 255, 100, near(kTau* kLn9, kDt),
     near(-kTau* std::log(0.95), kDt), near(0.0, 1e-9),
     near(kTau* std::log(400.0 / 12.5), kDt),  // inside once 400 e^-t/tau rounds to 12
     near(0.0, 0.5), near(100.0 / 601.0, 1e-9), none(), none()},
    {"first_order_noisy", first_order, 3.0, true, 255, 100, near(kTau* kLn9, 2 * kDt),
     near(-kTau* std::log(0.95), 2 * kDt), near(0.0, 0.3), near(kTau* std::log(400.0 / 12.5), 0.03),
     near(0.0, 1.0), near(100.0 / 601.0, 1e-9), none(), none()},
    {"second_order", second_order, 3.0, false, 255, 30, near(0.11011, kDt), near(0.02734, kDt),
     near(37.23, 0.3), near(0.91, 2 * kDt), near(0.0, 0.5), near(30.0 / 601.0, 1e-9), none(),
     none()},
    {"stalls_at_80_percent", stalls, 3.0, false, 200, 451, none(),
     near(-kTau* std::log(1.0 - 0.05 / 0.8), kDt), near(0.0, 1e-9), none(), near(80.0, 0.5),
     near(451.0 / 601.0, 1e-9), none(), near(0.0, 1.0)},
    {"hunts_at_2_5_hz", hunts, 4.0, false, 255, 40, near(0.32467, kDt), near(0.00457, kDt),
     near(7.5, 0.3), none(), near(0.0, 1.0), near(40.0 / 801.0, 1e-9), near(2.5, 0.05),
     near(60.0, 2.0)},
};

TEST(StepMetrics, SyntheticResponsesUpAndDown) {
  for (const Case& c : kCases) {
    for (bool down : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (down ? " down" : " up"));
      const Recorded r = generate(c, down);
      const StepMetrics m = step_metrics(r.samples, r.edge);
      expect("rise", m.rise_s, c.rise);
      expect("dead", m.dead_s, c.dead);
      expect("overshoot", m.overshoot_pct, c.overshoot);
      expect("settling", m.settling_s, c.settling);
      Want steady = c.steady;
      if (down) steady.value = -steady.value;
      expect("steady error", m.steady_error, steady);
      EXPECT_EQ(m.peak_pwm, c.pwm_max);
      expect("saturation", m.saturation, c.saturation);
      expect("oscillation Hz", m.oscillation_hz, c.osc_hz);
      expect("oscillation p2p", m.oscillation_p2p, c.osc_p2p);
      EXPECT_DOUBLE_EQ(m.band, 12.0);
    }
  }
}

void expect_same(const StepMetrics& a, const StepMetrics& b) {
  const auto same = [](const char* what, const std::optional<double>& x,
                       const std::optional<double>& y) {
    ASSERT_EQ(x.has_value(), y.has_value()) << what;
    if (x) {
      EXPECT_NEAR(*x, *y, 1e-12) << what;
    }
  };
  same("rise", a.rise_s, b.rise_s);
  same("dead", a.dead_s, b.dead_s);
  same("overshoot", a.overshoot_pct, b.overshoot_pct);
  same("settling", a.settling_s, b.settling_s);
  same("steady error", a.steady_error, b.steady_error);
  EXPECT_EQ(a.peak_pwm, b.peak_pwm);
  same("saturation", a.saturation, b.saturation);
  same("oscillation Hz", a.oscillation_hz, b.oscillation_hz);
  same("oscillation p2p", a.oscillation_p2p, b.oscillation_p2p);
}

// What a recorder may get wrong around a good edge changes none of its figures.
TEST(StepMetrics, DisorderAndBadTimesLeaveTheFiguresAlone) {
  const Recorded clean = generate(kCases[4], false);  // every figure present, the oscillation too
  const StepMetrics want = step_metrics(clean.samples, clean.edge);
  struct Mangle {
    const char* name;
    void (*apply)(Recorded&);
  };
  const Mangle mangles[] = {
      {"reversed", [](Recorded& r) { std::reverse(r.samples.begin(), r.samples.end()); }},
      {"rotated",
       [](Recorded& r) {
         std::rotate(r.samples.begin(), r.samples.begin() + 333, r.samples.end());
       }},
      {"every sample twice",
       [](Recorded& r) {
         std::vector<StepSample> twice;
         for (const StepSample& s : r.samples) twice.insert(twice.end(), {s, s});
         r.samples = twice;
       }},
      {"times not finite, before the step, after the hold",
       [](Recorded& r) {
         const double inf = std::numeric_limits<double>::infinity();
         for (double t : {std::nan(""), inf, -inf, -0.01, r.edge.hold_s + 0.01})
           r.samples.insert(r.samples.begin() + 50, {t, 0, 1023, 255});  // moves every figure
       }},
      {"hold unknown: up to the last sample", [](Recorded& r) { r.edge.hold_s = std::nan(""); }},
  };
  for (const Mangle& mg : mangles) {
    SCOPED_TRACE(mg.name);
    Recorded r = clean;
    mg.apply(r);
    expect_same(step_metrics(r.samples, r.edge), want);
  }
}

TEST(StepMetrics, NothingToMeasureGivesNoFigures) {
  const Recorded good = generate(kCases[0], false);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Degenerate {
    const char* name;
    std::vector<StepSample> samples;
    StepEdge edge;
  };
  const Degenerate cases[] = {
      {"empty", {}, good.edge},
      {"one sample", {good.samples[10]}, good.edge},
      {"a step of 0", good.samples, {500, 500, 3.0, 4, 255}},
      {"no finite time", {{nan, 700, 500, 255}, {nan, 700, 600, 255}}, good.edge},
      {"only the sample at the step, hold unknown",
       {{0.0, 700, 300, 255}},
       {300, 700, 0.0, 4, 255}},
  };
  for (const Degenerate& d : cases) {
    SCOPED_TRACE(d.name);
    const StepMetrics m = step_metrics(d.samples, d.edge);
    EXPECT_FALSE(m.rise_s || m.dead_s || m.overshoot_pct || m.settling_s || m.steady_error ||
                 m.peak_pwm || m.saturation || m.oscillation_hz || m.oscillation_p2p);
  }
}

TEST(StepMetrics, BandIsThreePercentOfTheStepOrTheDeadZoneAndTwo) {
  struct Row {
    StepEdge edge;
    double band;
  };
  const Row rows[] = {{{100, 1100, 1.0, 0, 255}, 30.0},  // 3 % of 1000
                      {{500, 460, 1.0, 10, 255}, 12.0},  // 3 % of 40 is 1.2; the dead zone wins
                      {{0, 0, 1.0, 0, 255}, 2.0}};
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(step_metrics({}, r.edge).band, r.band);
  // A motor that stops inside a wide dead zone has settled; one that only reaches the band in the
  // last tenth of the hold has not shown that it stays there.
  const StepEdge wide = {500, 460, 0.5, 10, 255};
  const std::vector<StepSample> stops = {
      {0.0, 460, 500, 80}, {0.1, 460, 470, 60}, {0.2, 460, 468, 0}, {0.5, 460, 468, 0}};
  EXPECT_NEAR(step_metrics(stops, wide).settling_s.value_or(-1.0), 0.1, 1e-12);
  const std::vector<StepSample> late = {
      {0.0, 460, 500, 80}, {0.1, 460, 480, 60}, {0.47, 460, 470, 0}, {0.5, 460, 468, 0}};
  EXPECT_FALSE(step_metrics(late, wide).settling_s);
}

// The board echoes the target on its own coarse scale; the steady error is against that echo, while
// the band and the step stay the edge's.
TEST(StepMetrics, SteadyErrorIsAgainstTheEchoedTarget) {
  Recorded r = generate(kCases[0], false);
  for (StepSample& s : r.samples) s.target = 704;
  const StepMetrics m = step_metrics(r.samples, r.edge);
  EXPECT_NEAR(m.steady_error.value_or(-1.0), 4.0, 0.5);
  EXPECT_NEAR(m.settling_s.value_or(-1.0), kTau * std::log(400.0 / 12.5), kDt);
}

TEST(StepMetrics, ExtremeNumbersNeitherOverflowNorCrash) {
  const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  const std::vector<StepSample> s = {{0.0, hi, lo, lo}, {0.5, lo, hi, hi}, {1.0, hi, hi, lo}};
  const StepMetrics m = step_metrics(s, {lo, hi, 1.0, hi, lo});
  EXPECT_EQ(m.peak_pwm, hi);
  EXPECT_TRUE(std::isfinite(m.band));
  EXPECT_NEAR(m.overshoot_pct.value_or(-1.0), 0.0, 1e-9);
}

}  // namespace
}  // namespace velmarin
