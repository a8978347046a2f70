#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "motion/motion_snapshot.h"
#include "motion/udp_config.h"

namespace velmarin {

// The UDP target input of one board: a thread with a socket bound (address reuse, so every
// board in UDP mode can listen on the same port) as the configuration says. Each datagram that
// parses becomes the board's UDP targets, stamped with the motion loop's monotonic clock, in one
// short step under `motion_lock`. Owned by the board controller; at most one thread at a time;
// joined on shutdown.
class UdpListener {
 public:
  // `monotonic` is the motion loop's clock (seconds); `log` takes one line for the apply-safe
  // log when the configuration keeps the input off.
  UdpListener(MotionShared& shared, std::function<double()> monotonic,
              std::function<void(const QString&)> log);
  ~UdpListener();
  UdpListener(const UdpListener&) = delete;
  UdpListener& operator=(const UdpListener&) = delete;

  // Starts the listener with `config` unless one runs; a disabled configuration starts none.
  void udp_start_listener(const UdpConfig& config);
  void udp_start_listener() { udp_start_listener(udp_load_config()); }
  // Stops the thread, waiting at most `wait_s` seconds; true when it has ended.
  bool udp_shutdown_listener(double wait_s = 0.6);

  bool running() const { return running_.load(); }
  // True once the socket is bound (tests wait for it).
  bool bound() const { return bound_.load(); }
  std::uint64_t accepted() const { return accepted_.load(); }

 private:
  void udp_loop(UdpConfig config);

  MotionShared& shared_;
  std::function<double()> monotonic_;
  std::function<void(const QString&)> log_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> bound_{false};
  std::atomic<std::uint64_t> accepted_{0};
  std::mutex done_mutex_;
  std::condition_variable done_;
  std::mutex thread_mutex_;
  std::thread thread_;
};

}  // namespace velmarin
