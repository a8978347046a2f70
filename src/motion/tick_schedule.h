#pragma once

#include <algorithm>
#include <optional>

namespace velmarin {

// Deadline scheduling of the 20 ms motion tick on a monotonic clock (seconds). Lateness in one
// tick shortens the wait for the next; a hold-up of more than 0.2 s re-bases the schedule and
// reports one ordinary period, so missed ticks are never caught up in a burst. Pure arithmetic:
// the motion thread asks it what to do, tests drive it with their own clock.
class TickSchedule {
 public:
  static constexpr double kPeriod = 0.02;
  static constexpr double kHoldUp = 0.2;

  explicit TickSchedule(double now) : next_t_(now + kPeriod) {}

  // How long to wait before the next tick is due (0 when it is due now), at most one period.
  double wait(double now) const { return std::clamp(next_t_ - now, 0.0, kPeriod); }

  // When a tick is due at `now`: the time since the previous deadline (dt), and the schedule
  // moves on. Nothing while it is not due yet.
  std::optional<double> take(double now) {
    if (now < next_t_) return std::nullopt;
    double dt = now - (next_t_ - kPeriod);
    next_t_ += kPeriod;
    if (dt > kHoldUp) {
      next_t_ = now + kPeriod;
      dt = kPeriod;
    }
    return dt;
  }

  // After a long wait outside the schedule (for a board to connect): the next tick is due at
  // once and counts as one ordinary period.
  void rebase(double now) { next_t_ = now; }

  double next_deadline() const { return next_t_; }

 private:
  double next_t_;
};

}  // namespace velmarin
