#pragma once

#include <QByteArrayView>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace velmarin {

// Decides when a motor target may leave for the wire, so that at most one unsent target per
// motor exists anywhere between the motion loop and the board: in the link's queue (where a
// newer target replaces the waiting one) or in the driver's output buffer and the line.
//
// A target is written only when
//  (a) the port writer holds nothing that has not left,
//  (b) the driver's output buffer holds less than a frame pair, and
//  (c) the board has read this motor's previous target: after a target is written, a read
//      request written behind it must have been answered. A board answers in order, so an
//      answer to a request written after the target proves the target was read.
// (b) alone cannot see a board that stopped reading: a pseudo-terminal (the simulator, Wine's
// COM mapping) reports an empty output buffer while kilobytes wait unread in it, and a USB
// adapter's own buffers are not counted either. (c) sees it on every kind of port.
//
// Each motor is tracked on its own, so the A and B of one tick both leave before one
// confirming read. The link pulls the next poll forward to shortly after the last target written
// (`confirmation_due`), so in motion one read follows each target pair instead of adding traffic.
// An answer that never comes is healed by the next poll answered.
//
// Pure bookkeeping: fed with what was written and received and the time, it never touches the
// port. Owned by the link's core, used on the worker thread only.
class TargetGate {
 public:
  using Clock = std::chrono::steady_clock;
  // The driver may hold less than a frame pair for a target to be written.
  static constexpr long long kDriverRoomBytes = 10;
  // How long after the last target write the confirming read goes out: the other motor's target
  // of the same tick usually follows within this.
  static constexpr std::chrono::milliseconds kConfirmDelay{1};
  // How often a target that waits for the writer or the driver looks again.
  static constexpr std::chrono::milliseconds kRecheck{2};
  // Read requests remembered while unanswered; a board that answers nothing cannot grow it.
  static constexpr std::size_t kMaxReads = 64;

  // 0 for motor 1's target frame ('A'), 1 for motor 2's ('B'), -1 for any other payload.
  static int target_motor(QByteArrayView payload);
  // The id a read request ('r','d',X) asks for, or 0 for any other payload.
  static char read_request_id(QByteArrayView payload);
  // Whether a frame with id `answer` answers the read request for `asked`. A board answers its
  // divider request 'Z' with either 'Z' or 'Y', depending on the firmware.
  static bool answers(char asked, std::uint8_t answer);

  enum class Verdict {
    kWrite,          // may leave now
    kWaitForWriter,  // (a) or (b): look again shortly
    kWaitForAnswer,  // (c): an answer will open it
  };
  // Whether motor `motor`'s target may be written now. `confirming` is false while nothing is
  // polled: no answer can come, so (c) is not applied.
  Verdict check(int motor, bool writer_idle, long long driver_queued, bool confirming) const;

  // A frame was handed to the port writer at `now`.
  void wrote(QByteArrayView payload, Clock::time_point now);
  // A frame with this id arrived.
  void received(std::uint8_t id);
  // When a read request should go out to confirm the targets written last: nothing when every
  // target written has a read request behind it.
  std::optional<Clock::time_point> confirmation_due() const;
  // The port opened or closed: nothing written before counts.
  void reset();

 private:
  struct Read {
    std::uint64_t seq;
    char id;
  };

  bool unconfirmed(int motor) const { return target_seq_[motor] > confirmed_seq_; }

  std::uint64_t seq_ = 0;                 // numbers the targets and reads written, from 1
  std::uint64_t target_seq_[2] = {0, 0};  // each motor's last target written; 0: none
  std::uint64_t last_read_seq_ = 0;       // the last read request written
  std::uint64_t confirmed_seq_ = 0;       // the board has read everything up to this
  Clock::time_point last_target_at_{};
  std::deque<Read> reads_;  // read requests written and not answered yet, oldest first
};

}  // namespace velmarin
