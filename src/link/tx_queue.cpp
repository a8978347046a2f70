#include "link/tx_queue.h"

#include <utility>

#include "link/target_gate.h"

namespace velmarin {

std::optional<QByteArray> TxQueue::push(QByteArray payload) {
  const int motor = TargetGate::target_motor(payload);
  if (motor >= 0 && waiting_[motor]) {
    QByteArray replaced = std::exchange(slot(*waiting_[motor]), std::move(payload));
    // Motor 2's target waited from an earlier tick and motor 1's of this tick stands behind it:
    // the two change places, so the tick's pair still leaves motor 1's first.
    if (motor == 1 && waiting_[0] && *waiting_[0] > *waiting_[1]) {
      std::swap(slot(*waiting_[0]), slot(*waiting_[1]));
      std::swap(waiting_[0], waiting_[1]);
    }
    return replaced;
  }
  if (motor >= 0) waiting_[motor] = popped_ + items_.size();
  items_.push_back(std::move(payload));
  return std::nullopt;
}

bool TxQueue::has_other_than_targets() const {
  const std::size_t targets = (waiting_[0] ? 1 : 0) + (waiting_[1] ? 1 : 0);
  return items_.size() > targets;
}

QByteArray TxQueue::pop_front() {
  for (auto& w : waiting_) {
    if (w && *w == popped_) w.reset();
  }
  ++popped_;
  QByteArray out = std::move(items_.front());
  items_.pop_front();
  return out;
}

std::deque<QByteArray> TxQueue::take_all() {
  std::deque<QByteArray> out;
  out.swap(items_);
  popped_ = 0;
  waiting_[0].reset();
  waiting_[1].reset();
  return out;
}

}  // namespace velmarin
