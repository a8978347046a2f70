#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "motion/motion_snapshot.h"
#include "motion/motion_ticker.h"
#include "motion/tick_log.h"

namespace velmarin {

// What the motion thread needs from its board, all of it safe to call from that thread.
class MotionBoard : public TickIO {
 public:
  virtual bool has_worker() const = 0;
  virtual int feedback_raw(int motor) const = 0;
};

// The clocks of the loop: a monotonic one for the schedule and UDP ages, the wall clock for the
// tick log. Seconds.
struct MotionClock {
  std::function<double()> monotonic;
  std::function<double()> wall;
  static MotionClock real();
};

// One board's motion thread: every 20 ms it copies the snapshot, lets the ticker send that tick's
// targets and hands the tick's row to the tick log. While the board has no worker it sleeps until
// `worker_changed` wakes it, instead of ticking for nothing. Owned by the board controller, which
// starts it once and shuts it down (joined) before anything the loop uses goes away.
class MotionLoop {
 public:
  MotionLoop(MotionShared& shared, MotionBoard& board, const QString& board_name,
             double panel_start_wall, MotionClock clock = MotionClock::real());
  ~MotionLoop();
  MotionLoop(const MotionLoop&) = delete;
  MotionLoop& operator=(const MotionLoop&) = delete;

  // Starts the thread unless it runs.
  void motion_start();
  // Stops the thread and waits for it, at most `wait_s` seconds; true when it ended. A thread
  // that did not end in time is joined by the destructor.
  bool motion_shutdown(double wait_s = 1.0);
  bool running() const { return running_.load(); }

  // The board got or lost its worker: a loop waiting for a connect looks again.
  void worker_changed();
  // Returns once no tick is running: a tick that started before the call has queued its targets.
  // Stop all changes the snapshot, then waits here, so its hold target is the last one sent.
  void wait_for_tick();
  // A fresh UDP pair was stored (any thread): in UDP mode the loop sends it at once, through the
  // same rules as a tick, rather than at the next tick; at most one such pair per 5 ms.
  void udp_arrived();

  // Called by the motion thread after every connected tick with its lateness (wake-up minus
  // deadline) and dt, in seconds. For measurements; null to remove.
  using TimingProbe = std::function<void(double lateness, double dt)>;
  void set_timing_probe(TimingProbe probe);

  TickLog& tick_log() { return tick_log_; }
  std::uint64_t ticks() const { return ticks_.load(); }
  // Fresh UDP pairs sent between ticks.
  std::uint64_t early_sends() const { return early_sends_.load(); }

  // The least time between two fresh UDP pairs sent between ticks.
  static constexpr double kUdpEarlySpacing = 0.005;

 private:
  void run();
  // Sleeps up to `seconds`, or until stopped or woken. False once stopped.
  bool sleep_for(double seconds);
  // Waits until the board has a worker; false once stopped.
  bool wait_for_worker();
  void run_tick(double now, double dt);
  // A fresh UDP pair is waiting and may go now; takes the wake-up of udp_arrived.
  bool early_udp_due(double now);
  // How long the loop may sleep before a waiting UDP pair may go (a period when none waits).
  double early_udp_wait(double now) const;
  void send_early_udp(double now);
  // One pass of the ticker and its row; `log_unsent` false drops the row of a pass that sent
  // nothing (a fresh pair the rules held back: the next tick says why).
  void tick_and_log(const MotionSnapshot& snap, const UdpTargets& udp, double now, double dt,
                    bool log_unsent);

  MotionShared& shared_;
  MotionBoard& board_;
  const double panel_start_wall_;
  MotionClock clock_;
  MotionTicker ticker_;  // motion thread only
  TickLog tick_log_;

  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool stop_ = false;       // under wake_mutex_
  bool woken_ = false;      // under wake_mutex_
  bool udp_woken_ = false;  // under wake_mutex_
  // Motion thread only: a fresh UDP pair waits for its turn, the time of the last one sent
  // between ticks, and the newest pair sent (its seq) by a tick or between ticks.
  bool udp_pending_ = false;
  double last_early_ = -1e300;
  std::uint64_t udp_seq_sent_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> reseed_{false};  // set by worker_changed, taken by the next tick
  std::atomic<std::uint64_t> ticks_{0};
  std::atomic<std::uint64_t> early_sends_{0};
  std::mutex probe_mutex_;
  TimingProbe probe_;  // under probe_mutex_
  std::atomic<bool> has_probe_{false};
  std::mutex tick_mutex_;    // held by the motion thread while a tick runs
  std::mutex thread_mutex_;  // start and shutdown
  std::thread thread_;
};

}  // namespace velmarin
