/*
 * Ties the next motor target to proof that the board has read the previous one. wrote() numbers
 * targets and read requests in one sequence, in the order they go out, and received() raises
 * confirmed_seq_ to the number of the read just answered. check() turns confirmation, writer and
 * driver state into a verdict.
 */
#include "link/target_gate.h"

#include <algorithm>

#include "link/frame.h"

namespace velmarin {

namespace {

// The size is compared first, so a short or empty payload is never indexed.
bool is_frame(QByteArrayView p) {
  return p.size() == kFrameSize && static_cast<std::uint8_t>(p[0]) == kFrameStart &&
         static_cast<std::uint8_t>(p[4]) == kFrameEnd;
}

}  // namespace

int TargetGate::target_motor(QByteArrayView payload) {
  if (!is_frame(payload)) return -1;
  if (payload[1] == 'A') return 0;
  if (payload[1] == 'B') return 1;
  return -1;
}

char TargetGate::read_request_id(QByteArrayView payload) {
  if (!is_frame(payload) || payload[1] != 'r' || payload[2] != 'd') return 0;
  return payload[3];
}

bool TargetGate::answers(char asked, std::uint8_t answer) {
  const auto a = static_cast<std::uint8_t>(asked);
  return answer == a || (asked == 'Z' && answer == 'Y');
}

TargetGate::Verdict TargetGate::check(int motor, bool writer_idle, long long driver_queued,
                                      bool confirming) const {
  if (motor < 0 || motor > 1) return Verdict::kWrite;
  if (confirming && unconfirmed(motor)) return Verdict::kWaitForAnswer;
  if (!writer_idle || driver_queued >= kDriverRoomBytes) return Verdict::kWaitForWriter;
  return Verdict::kWrite;
}

void TargetGate::wrote(QByteArrayView payload, Clock::time_point now) {
  if (const int motor = target_motor(payload); motor >= 0) {
    target_seq_[motor] = ++seq_;
    last_target_at_ = now;
    return;
  }
  if (const char id = read_request_id(payload); id != 0) {
    last_read_seq_ = ++seq_;
    reads_.push_back({last_read_seq_, id});
    // Keeps the list bounded while the board answers nothing.
    if (reads_.size() > kMaxReads) reads_.pop_front();
  }
}

void TargetGate::received(std::uint8_t id) {
  // The oldest request this frame can answer: taking a newer one could confirm a target the
  // board has not read yet. Requests before it went unanswered (a board answers in order).
  const auto it =
      std::find_if(reads_.begin(), reads_.end(), [id](const Read& r) { return answers(r.id, id); });
  if (it == reads_.end()) return;  // nothing asked for it: proves nothing
  // With a read 'a' numbered 2, a target 3 and another read 'a' 4, the first answer confirms only
  // up to 2, so target 3 still waits for the second.
  confirmed_seq_ = std::max(confirmed_seq_, it->seq);
  reads_.erase(reads_.begin(), it + 1);
}

std::optional<TargetGate::Clock::time_point> TargetGate::confirmation_due() const {
  const std::uint64_t last_target = std::max(target_seq_[0], target_seq_[1]);
  // A read already went out after the newest target, so its answer will do and no extra one is
  // due.
  if (last_target <= last_read_seq_) return std::nullopt;
  return last_target_at_ + kConfirmDelay;
}

void TargetGate::reset() {
  *this = TargetGate();
}

}  // namespace velmarin
