#include "motion/step_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace velmarin {
namespace {

// Times are rounded in the recorder's arithmetic; a sample stamped a hair after the end of the
// hold still belongs to it.
constexpr double kTimeSlack = 1e-9;
// The share of the hold the feedback must end inside the band for to count as settled.
constexpr double kMinSettledShare = 0.1;

// The edge's usable samples, in time order. Stable, so samples stamped alike keep the order in
// which they were recorded.
std::vector<StepSample> usable_samples(std::span<const StepSample> samples, double hold_end) {
  std::vector<StepSample> out;
  out.reserve(samples.size());
  for (const StepSample& s : samples) {
    if (!std::isfinite(s.t) || s.t < 0.0) continue;
    if (hold_end > 0.0 && s.t > hold_end + kTimeSlack) continue;
    out.push_back(s);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const StepSample& a, const StepSample& b) { return a.t < b.t; });
  return out;
}

// The hold's end: as given, or the last finite sample when the caller could not say.
double hold_end_of(std::span<const StepSample> samples, double hold_s) {
  if (std::isfinite(hold_s) && hold_s > 0.0) return hold_s;
  double last = 0.0;
  for (const StepSample& s : samples)
    if (std::isfinite(s.t)) last = std::max(last, s.t);
  return last;
}

// How far along the step a feedback value is: 0 at the start, 1 at the target, whichever way the
// step goes, so every test below is one direction only.
double progress(int feedback, const StepEdge& e) {
  return (double(feedback) - e.start) / (double(e.target) - e.start);
}

// When progress first reaches `level`, interpolated between the samples either side. The first
// crossing, not an equality, so noise of a count or two around the level cannot hide it.
std::optional<double> first_crossing(const std::vector<StepSample>& s, const StepEdge& e,
                                     double level) {
  for (size_t i = 0; i < s.size(); ++i) {
    const double p = progress(s[i].feedback, e);
    if (p < level) continue;
    if (i == 0) return s[0].t;
    const double p0 = progress(s[i - 1].feedback, e);
    return s[i - 1].t + (level - p0) / (p - p0) * (s[i].t - s[i - 1].t);
  }
  return std::nullopt;
}

double overshoot_pct(const std::vector<StepSample>& s, const StepEdge& e) {
  double most = 0.0;
  for (const StepSample& x : s) most = std::max(most, progress(x.feedback, e));
  return std::max(0.0, (most - 1.0) * 100.0);
}

// The start of the last run of samples inside the band, when that run lasts to the end and for
// at least a tenth of the hold: a motor that hunts through the band passes it twice a period, and
// a hold that happens to end during such a pass proves nothing.
std::optional<double> settling_time(const std::vector<StepSample>& s, const StepEdge& e,
                                    double band, double hold_end) {
  size_t first_inside = s.size();
  for (size_t i = s.size(); i-- > 0;) {
    if (std::abs(double(s[i].feedback) - e.target) > band) break;
    first_inside = i;
  }
  if (first_inside == s.size()) return std::nullopt;
  if (s.back().t - s[first_inside].t < kMinSettledShare * hold_end) return std::nullopt;
  return s[first_inside].t;
}

// The error against the target the board echoes: that is what its loop works towards, on the
// same coarse scale as the feedback it reports, so the rounding of the target is no error.
std::optional<double> steady_error(const std::vector<StepSample>& s, double from_t) {
  double sum = 0.0;
  int n = 0;
  for (const StepSample& x : s) {
    if (x.t < from_t) continue;
    sum += double(x.target) - x.feedback;
    ++n;
  }
  if (n == 0) return std::nullopt;
  return sum / n;
}

void pwm_figures(const std::vector<StepSample>& s, const StepEdge& e, StepMetrics& m) {
  long long peak = 0;
  size_t at_max = 0;
  for (const StepSample& x : s) {
    const long long mag = std::llabs(x.pwm);  // the most negative int has no int magnitude
    peak = std::max(peak, mag);
    if (mag >= e.pwm_max) ++at_max;
  }
  m.peak_pwm = int(std::min<long long>(peak, std::numeric_limits<int>::max()));
  // A limit of 0 leaves the motor without drive; every sample "at the limit" would say nothing.
  if (e.pwm_max > 0) m.saturation = double(at_max) / double(s.size());
}

// Zero crossings of feedback - target with a hysteresis of `h`: a crossing counts once the error
// has gone beyond h on the other side, so a count of noise around the target adds none. Its time
// is that of the last sign change before, interpolated.
std::vector<double> crossings(const std::vector<StepSample>& s, const StepEdge& e, size_t from,
                              double h) {
  std::vector<double> out;
  int side = 0;
  double last_change = s[from].t;
  for (size_t i = from; i < s.size(); ++i) {
    const double err = double(s[i].feedback) - e.target;
    if (i > from) {
      const double prev = double(s[i - 1].feedback) - e.target;
      if ((prev < 0.0) != (err < 0.0))
        last_change = s[i - 1].t + prev / (prev - err) * (s[i].t - s[i - 1].t);
    }
    const int now = err > h ? 1 : (err < -h ? -1 : 0);
    if (now == 0 || now == side) continue;
    if (side != 0) out.push_back(last_change);
    side = now;
  }
  return out;
}

void oscillation(const std::vector<StepSample>& s, const StepEdge& e, double from_t, double band,
                 StepMetrics& m) {
  const auto first = std::lower_bound(s.begin(), s.end(), from_t,
                                      [](const StepSample& x, double t) { return x.t < t; });
  if (s.end() - first < 2) return;
  const auto [lo, hi] = std::minmax_element(
      first, s.end(),
      [](const StepSample& a, const StepSample& b) { return a.feedback < b.feedback; });
  m.oscillation_p2p = double(hi->feedback) - lo->feedback;
  const std::vector<double> c = crossings(s, e, size_t(first - s.begin()), band / 2.0);
  // Two full periods are four half periods between five crossings.
  if (c.size() < 5 || c.back() <= c.front()) return;
  m.oscillation_hz = (c.size() - 1) / 2.0 / (c.back() - c.front());
}

}  // namespace

StepMetrics step_metrics(std::span<const StepSample> samples, const StepEdge& edge) {
  StepMetrics m;
  const double step = double(edge.target) - edge.start;
  m.band = std::max(0.03 * std::abs(step), edge.dead_zone + 2.0);
  const double hold_end = hold_end_of(samples, edge.hold_s);
  const std::vector<StepSample> s = usable_samples(samples, hold_end);
  // One sample shows no motion, and a step of nothing has no fractions to measure.
  if (s.size() < 2 || step == 0.0 || hold_end <= 0.0) return m;

  const std::optional<double> t10 = first_crossing(s, edge, 0.10);
  const std::optional<double> t90 = first_crossing(s, edge, 0.90);
  if (t10 && t90) m.rise_s = *t90 - *t10;
  m.dead_s = first_crossing(s, edge, 0.05);
  m.overshoot_pct = overshoot_pct(s, edge);
  m.settling_s = settling_time(s, edge, m.band, hold_end);
  m.steady_error = steady_error(s, 0.8 * hold_end);
  pwm_figures(s, edge, m);
  if (!m.settling_s) oscillation(s, edge, 0.5 * hold_end, m.band, m);
  return m;
}

}  // namespace velmarin
