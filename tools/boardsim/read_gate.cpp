/*
 * Meters a board's reads with a token budget that is topped up from elapsed time on request, so no
 * timer runs here. The caller asks allowance(), reads at most that much and reports it through
 * consumed(); when the answer is 0, reopens() gives the time to wake.
 */
#include "read_gate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmarin::boardsim {
namespace {

constexpr double kBucketSeconds = 0.010;

}  // namespace

ReadGate::ReadGate(std::optional<int> bytes_per_s, TimePoint now)
    : rate_(bytes_per_s), refilled_(now) {
  if (rate_) {
    // At 50 bytes/s, 10 ms earns only 0.5, which allowance() would round down to 0 forever; the
    // floor of 1 prevents that.
    capacity_ = std::max(1.0, *rate_ * kBucketSeconds);
    budget_ = capacity_;
  }
}

void ReadGate::block_until(TimePoint until) {
  if (!blocked_until_ || *blocked_until_ < until) blocked_until_ = until;
}

void ReadGate::refill(TimePoint now) {
  if (now <= refilled_) return;
  const double seconds = std::chrono::duration<double>(now - refilled_).count();
  budget_ = std::min(capacity_, budget_ + seconds * *rate_);
  refilled_ = now;
}

std::size_t ReadGate::allowance(TimePoint now) {
  if (blocked(now)) return 0;
  blocked_until_.reset();
  if (!rate_) return std::numeric_limits<std::size_t>::max();
  // Time spent blocked refills too, but capacity_ caps it, so no large burst follows a stall.
  refill(now);
  return static_cast<std::size_t>(std::floor(budget_));
}

void ReadGate::consumed(std::size_t bytes) {
  if (rate_) budget_ = std::max(0.0, budget_ - static_cast<double>(bytes));
}

std::optional<TimePoint> ReadGate::reopens(TimePoint now) const {
  if (blocked(now)) return blocked_until_;
  if (!rate_ || budget_ >= 1.0) return std::nullopt;
  // Waking when the bucket is full again keeps the wake-ups to one per 10 ms at most.
  const double seconds = (capacity_ - budget_) / *rate_;
  return refilled_ +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace velmarin::boardsim
