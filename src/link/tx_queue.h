#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <optional>

namespace velmarin {

// The frames queued for one board's port, oldest first. Targets are latest wins: a target for a
// motor whose previous target still waits here replaces it in place, so at most one target per
// motor ever waits, and motor 1's target still precedes motor 2's of the same tick (should motor
// 2's older target stand ahead of motor 1's newer one, the pair changes places). Every other
// frame is appended, never merged or dropped. Not locked: the worker guards it.
class TxQueue {
 public:
  // Queues `payload`; the waiting target it replaced, if it replaced one.
  std::optional<QByteArray> push(QByteArray payload);

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  const QByteArray& front() const { return items_.front(); }
  // Whether a frame other than a target waits: a target ahead of it must not hold it back.
  bool has_other_than_targets() const;
  QByteArray pop_front();
  // Everything, in order, leaving the queue empty.
  std::deque<QByteArray> take_all();

 private:
  QByteArray& slot(std::uint64_t position) {
    return items_[static_cast<std::size_t>(position - popped_)];
  }

  std::deque<QByteArray> items_;
  std::uint64_t popped_ = 0;  // frames taken from the front so far: positions count from there
  std::optional<std::uint64_t> waiting_[2];  // where each motor's waiting target is
};

}  // namespace velmarin
