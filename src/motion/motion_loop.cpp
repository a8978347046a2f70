#include "motion/motion_loop.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>

#include "common/best_effort.h"
#include "common/monotonic_clock.h"
#include "motion/motion_log.h"
#include "motion/tick_schedule.h"

namespace velmarin {

MotionClock MotionClock::real() {
  return {monotonic_seconds, [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }};
}

MotionLoop::MotionLoop(MotionShared& shared, MotionBoard& board, const QString& board_name,
                       double panel_start_wall, MotionClock clock)
    : shared_(shared),
      board_(board),
      panel_start_wall_(panel_start_wall),
      clock_(std::move(clock)),
      tick_log_(board_name) {}

MotionLoop::~MotionLoop() {
  motion_shutdown();
  std::lock_guard lock(thread_mutex_);
  if (thread_.joinable()) thread_.join();  // the loop uses this object: it must end first
}

void MotionLoop::motion_start() {
  std::lock_guard lock(thread_mutex_);
  if (running_.load()) return;
  if (thread_.joinable()) thread_.join();  // ended earlier
  {
    std::lock_guard wake_lock(wake_mutex_);
    stop_ = false;
  }
  running_.store(true);
  thread_ = std::thread([this] { run(); });
}

bool MotionLoop::motion_shutdown(double wait_s) {
  std::lock_guard lock(thread_mutex_);
  std::unique_lock wake_lock(wake_mutex_);
  stop_ = true;
  wake_.notify_all();
  if (!thread_.joinable()) return true;
  // The loop says it has ended through the same condition variable that wakes it.
  wake_.wait_for(wake_lock, std::chrono::duration<double>(wait_s),
                 [this] { return !running_.load(); });
  if (running_.load()) return false;
  wake_lock.unlock();
  thread_.join();
  return true;
}

void MotionLoop::set_timing_probe(TimingProbe probe) {
  std::lock_guard lock(probe_mutex_);
  has_probe_.store(static_cast<bool>(probe));
  probe_ = std::move(probe);
}

void MotionLoop::worker_changed() {
  reseed_.store(true);
  {
    std::lock_guard lock(wake_mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void MotionLoop::wait_for_tick() {
  std::lock_guard lock(tick_mutex_);
}

void MotionLoop::udp_arrived() {
  {
    std::lock_guard lock(wake_mutex_);
    udp_woken_ = true;
  }
  wake_.notify_all();
}

bool MotionLoop::sleep_for(double seconds) {
  std::unique_lock lock(wake_mutex_);
  wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                 [this] { return stop_ || udp_woken_; });
  return !stop_;
}

bool MotionLoop::wait_for_worker() {
  std::unique_lock lock(wake_mutex_);
  while (!stop_) {
    woken_ = false;
    lock.unlock();
    const bool ready = board_.has_worker();
    lock.lock();
    if (ready || stop_) break;
    wake_.wait(lock, [this] { return stop_ || woken_; });
  }
  return !stop_;
}

void MotionLoop::run() {
  TickSchedule schedule(clock_.monotonic());
  for (;;) {
    const double now = clock_.monotonic();
    const double deadline = schedule.next_deadline();
    const std::optional<double> dt = schedule.take(now);
    if (!dt) {
      if (early_udp_due(now)) {
        send_early_udp(now);
        continue;
      }
      if (!sleep_for(std::min(schedule.wait(now), early_udp_wait(now)))) break;
      continue;
    }
    if (!board_.has_worker()) {
      // Nothing is sent or logged while there is no worker: wait for the connect, then start a
      // fresh schedule with one ordinary period.
      if (!wait_for_worker()) break;
      schedule.rebase(clock_.monotonic());
      continue;
    }
    run_tick(now, *dt);
    if (has_probe_.load()) {
      std::lock_guard lock(probe_mutex_);
      if (probe_) probe_(now - deadline, *dt);
    }
    {
      std::lock_guard lock(wake_mutex_);
      if (stop_) break;
    }
  }
  {
    std::lock_guard lock(wake_mutex_);
    running_.store(false);
  }
  wake_.notify_all();
}

bool MotionLoop::early_udp_due(double now) {
  {
    std::lock_guard lock(wake_mutex_);
    if (udp_woken_) udp_pending_ = true;
    udp_woken_ = false;
  }
  return udp_pending_ && now - last_early_ >= kUdpEarlySpacing;
}

double MotionLoop::early_udp_wait(double now) const {
  if (!udp_pending_) return TickSchedule::kPeriod;
  return std::clamp(last_early_ + kUdpEarlySpacing - now, 0.0, TickSchedule::kPeriod);
}

// A datagram no longer waits for the next tick. The pass goes through the ticker like a tick (dt
// 0: no generator moves), so every rule a tick applies to UDP targets applies here too; ticks
// keep sending the held pair as before.
void MotionLoop::send_early_udp(double now) {
  udp_pending_ = false;
  if (!board_.has_worker()) return;
  const MotionSnapshot snap = shared_.copy_snapshot();
  if (snap.mode_code != QLatin1String("udp")) return;
  const UdpTargets udp = shared_.copy_udp();
  if (udp.seq == udp_seq_sent_) return;  // a tick took it meanwhile
  last_early_ = now;
  tick_and_log(snap, udp, now, 0.0, false);
  early_sends_.fetch_add(1);
}

void MotionLoop::run_tick(double now, double dt) {
  const MotionSnapshot snap = shared_.copy_snapshot();
  const UdpTargets udp = snap.mode_code == QLatin1String("udp") ? shared_.copy_udp() : UdpTargets{};
  tick_and_log(snap, udp, now, dt, true);
  ticks_.fetch_add(1);
}

void MotionLoop::tick_and_log(const MotionSnapshot& snap, const UdpTargets& udp, double now,
                              double dt, bool log_unsent) {
  std::lock_guard tick_lock(tick_mutex_);  // see wait_for_tick
  if (reseed_.exchange(false)) ticker_.restart_from_feedback();
  TickRecord r = ticker_.tick(snap, udp, now, dt, board_);
  if (snap.mode_code == QLatin1String("udp")) udp_seq_sent_ = udp.seq;
  if (!log_unsent && !r.sent_a && !r.sent_b) return;
  // A failed row never stops the loop; one failing on every tick is reported once.
  static FirstFailureOnly once;
  best_effort(lcMotion(), "writing a tick log row", once, [&] {
    const double wall = clock_.wall();
    TickRow row;
    row.ts_ms = static_cast<qint64>(wall * 1000.0);
    row.ui_t = wall - panel_start_wall_;
    row.mode = snap.mode_code;  // the same in every language
    row.a = r.a;
    row.b = r.b;
    row.fb1_raw = board_.feedback_raw(1);
    row.fb2_raw = board_.feedback_raw(2);
    row.holding = r.holding;
    row.suppress_reason = r.suppress_reason;
    row.sent_a = r.sent_a;
    row.sent_b = r.sent_b;
    tick_log_.append(row);
  });
}

}  // namespace velmarin
