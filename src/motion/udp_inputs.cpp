/*
 * Connects each board to the UDP listener for its configured address and port. A start request
 * reads the configuration, finds or creates the listener for that endpoint, clears the targets the
 * board held and subscribes it; from then on the listener's thread writes pairs straight into the
 * board's motion state. One mutex guards the listener list, the board map and the shut-down flag,
 * while the targets are guarded by the board's own motion lock.
 */
#include "motion/udp_inputs.h"

#include <algorithm>

namespace velmarin {

UdpInputs::UdpInputs(std::function<double()> monotonic) : monotonic_(std::move(monotonic)) {}

UdpInputs::~UdpInputs() {
  shutdown();
}

std::shared_ptr<UdpListener> UdpInputs::listener_for(const UdpEndpoint& endpoint) {
  for (const auto& l : listeners_) {
    if (l->endpoint() == endpoint) return l;
  }
  listeners_.push_back(std::make_shared<UdpListener>(endpoint, monotonic_));
  return listeners_.back();
}

const UdpInputs::Entry* UdpInputs::entry(int board) const {
  const auto it = boards_.find(board);
  return it == boards_.end() ? nullptr : &it->second;
}

std::optional<UdpReason> UdpInputs::start(const Board& board) {
  const UdpConfig cfg = config_.load();
  if (std::optional<UdpReason> why = cfg.off_reason(board.number)) return why;
  std::lock_guard lock(mutex_);
  if (shut_down_ || board.shared == nullptr) return std::nullopt;
  if (const Entry* e = entry(board.number)) {
    if (e->listener->running()) return std::nullopt;
    // Its listener could not bind: the next request tries again, where the file now says.
    e->listener->remove(e->subscriber.get());
    boards_.erase(board.number);
  }
  // Port and positions are dereferenced untested here and below; this relies on off_reason having
  // returned nothing for the same loaded configuration.
  const std::shared_ptr<UdpListener> listener = listener_for({cfg.bind_ip(), *cfg.port()});
  {
    // The reset comes before the subscription: a listener already running for another board may
    // deliver at once, and a later reset would erase that fresh pair.
    std::lock_guard motion(board.shared->motion_lock);
    board.shared->udp.t1.reset();
    board.shared->udp.t2.reset();
    board.shared->udp.last_rx = 0.0;
    // toInt gives 0 for text that is no number, so "abc", "0" and "-5" all become 250 ms, while
    // "400" stays 400.
    const int ms = cfg.timeout_text().toInt();
    board.shared->udp.timeout_ms = ms > 0 ? ms : 250;
    board.shared->udp.enabled = true;
  }
  auto subscriber = std::make_shared<UdpSubscriber>(board.number, *cfg.positions(board.number),
                                                    *board.shared, board.wake);
  // Subscribed before the thread is started, so that the first batch it reads already reaches this
  // board.
  listener->add(subscriber);
  boards_[board.number] = Entry{listener, std::move(subscriber)};
  listener->start();
  return std::nullopt;
}

void UdpInputs::leave(int board) {
  std::lock_guard lock(mutex_);
  if (const Entry* e = entry(board)) {
    e->listener->remove(e->subscriber.get());
    boards_.erase(board);
  }
}

void UdpInputs::shutdown(double wait_s) {
  std::vector<std::shared_ptr<UdpListener>> listeners;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    // Copied so that the waiting below happens without the lock; a status call would otherwise
    // stall for up to `wait_s` per listener.
    listeners = listeners_;
  }
  for (const auto& l : listeners) l->shutdown(wait_s);
}

UdpStatus UdpInputs::status(int board) {
  const UdpConfig cfg = config_.load();
  // Read before the lock is taken, so a pair arriving meanwhile can be newer than `now` and give a
  // slightly negative age; udp_status_lines clamps it to 0.
  const double now = monotonic_();
  UdpStatus s;
  s.problem = cfg.off_reason(board);
  std::lock_guard lock(mutex_);
  const Entry* e = entry(board);
  if (e == nullptr) return s;
  s.started = true;
  // A reason from the configuration wins over the listener's own bind problem.
  if (!s.problem) s.problem = e->listener->problem();
  s.bound = e->listener->bound();
  s.endpoint = e->listener->endpoint().text();
  s.datagrams_per_s = e->listener->datagrams_per_s(now);
  const UdpSubscriber::Figures f = e->subscriber->figures();
  s.last_pair = f.last_pair;
  s.last_pair_age_s = f.last_pair ? now - f.last_rx : 0.0;
  s.last_ignored = f.last_ignored;
  return s;
}

std::pair<QString, bool> UdpInputs::settings(int board) {
  const UdpConfig cfg = config_.load();
  return {cfg.timeout_text(), !cfg.off_reason(board).has_value()};
}

bool UdpInputs::running(int board) const {
  std::lock_guard lock(mutex_);
  const Entry* e = entry(board);
  return e != nullptr && e->listener->running();
}

bool UdpInputs::bound(int board) const {
  std::lock_guard lock(mutex_);
  const Entry* e = entry(board);
  return e != nullptr && e->listener->bound();
}

std::uint64_t UdpInputs::accepted(int board) const {
  std::lock_guard lock(mutex_);
  const Entry* e = entry(board);
  // The count lives in the subscriber, so it begins again at 0 when the board is subscribed
  // afresh.
  return e == nullptr ? 0 : e->subscriber->figures().accepted;
}

UdpBoardInput::UdpBoardInput(UdpInputs& inputs, int board, MotionShared& shared,
                             std::function<void()> wake, std::function<void(const QString&)> log)
    : inputs_(inputs),
      board_(board),
      shared_(shared),
      wake_(std::move(wake)),
      log_(std::move(log)) {}

UdpBoardInput::~UdpBoardInput() {
  inputs_.leave(board_);
}

void UdpBoardInput::udp_start_listener() {
  const std::optional<UdpReason> why = inputs_.start({board_, &shared_, wake_});
  if (why && log_ && why->key != QLatin1String("udp_off_disabled")) {
    log_(udp_reason_text(*why, QStringLiteral("en")));
  }
}

}  // namespace velmarin
