#pragma once

#include <cstddef>
#include <optional>

#include "board_model.h"

namespace velmarin::boardsim {

// When, and how much, a board reads from its port. A board that does not read leaves the tool's
// bytes in the pseudo-terminal, where they back up into the tool's writes exactly as behind a
// slow or busy board on a serial line: nothing is lost and the order stays.
//
// Two things hold reading back: a block until a point in time (a stall, the pause of an EEPROM
// save) and an optional rate limit, a token bucket refilled at the given bytes per second that
// holds at most 10 ms worth (at least one byte), so a slow reader reads in small, even bites.
class ReadGate {
 public:
  explicit ReadGate(std::optional<int> bytes_per_s, TimePoint now);

  // Reading stops until `until` (an earlier block that lasts longer stays).
  void block_until(TimePoint until);
  // Ends a block at once.
  void unblock() { blocked_until_.reset(); }
  bool blocked(TimePoint now) const { return blocked_until_ && now < *blocked_until_; }

  // Bytes the board may read now: 0 while blocked or while the bucket is empty.
  std::size_t allowance(TimePoint now);
  void consumed(std::size_t bytes);
  // While the allowance is 0: when it will not be any more.
  std::optional<TimePoint> reopens(TimePoint now) const;

 private:
  void refill(TimePoint now);

  std::optional<int> rate_;
  double capacity_ = 0;
  double budget_ = 0;
  TimePoint refilled_;
  std::optional<TimePoint> blocked_until_;
};

}  // namespace velmarin::boardsim
