#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "motion/motion_snapshot.h"
#include "motion/udp_datagram.h"
#include "motion/udp_status.h"

class QUdpSocket;

namespace velmarin {

// One board's place among the receivers of a UDP listener: where its targets stand in a datagram,
// its motion state and the wake-up of its motion loop. The listener thread hands it each batch;
// its figures for the Mode card are read from the UI thread.
class UdpSubscriber {
 public:
  UdpSubscriber(int board, UdpPositions positions, MotionShared& shared,
                std::function<void()> wake);

  int board() const { return board_; }
  UdpPositions positions() const { return positions_; }

  // Listener thread: takes the newest valid pair of `batch` (stamped `now` on the motion loop's
  // clock) in one short step under `motion_lock`, then wakes the loop.
  void take(const std::vector<UdpFields>& batch, double now);

  struct Figures {
    std::optional<UdpPair> last_pair;
    double last_rx = 0.0;
    std::optional<UdpReason> last_ignored;
    std::uint64_t accepted = 0;  // valid pairs taken, older ones of a batch included
  };
  Figures figures() const;

 private:
  const int board_;
  const UdpPositions positions_;
  MotionShared& shared_;
  const std::function<void()> wake_;
  mutable std::mutex mutex_;
  Figures figures_;  // under mutex_
};

// Where a listener listens: an IPv4 address as configured and a port.
struct UdpEndpoint {
  QString address;
  quint16 port = 0;
  bool operator==(const UdpEndpoint&) const = default;
  QString text() const { return address + QLatin1Char(':') + QString::number(port); }
};

// The UDP target input on one address and port, shared by every board in UDP mode: a thread with
// one socket, bound without address reuse so that no other program can bind the same port beside
// it and take datagrams away from the boards. Each datagram is read whole (one longer than
// kUdpMaxDatagram is ignored, never cut short) and every subscribed board takes its pair from it.
// Owned by the board set's UdpInputs; lives until the program closes; joined on shutdown.
class UdpListener {
 public:
  UdpListener(UdpEndpoint endpoint, std::function<double()> monotonic);
  ~UdpListener();
  UdpListener(const UdpListener&) = delete;
  UdpListener& operator=(const UdpListener&) = delete;

  const UdpEndpoint& endpoint() const { return endpoint_; }

  // Adds or removes a receiver. Once remove returns, the listener no longer calls into it.
  void add(std::shared_ptr<UdpSubscriber> subscriber);
  void remove(const UdpSubscriber* subscriber);

  // Starts the thread unless it runs; after a failed bind it tries again.
  void start();
  // Stops the thread, waiting at most `wait_s` seconds; true when it has ended.
  bool shutdown(double wait_s = 0.6);

  bool running() const { return running_.load(); }
  bool bound() const { return bound_.load(); }
  // Why the socket could not listen (nothing while it is binding or listening).
  std::optional<UdpReason> problem() const;
  // Every datagram read in the last whole second.
  int datagrams_per_s(double now) const;
  std::uint64_t datagrams() const { return datagrams_.load(); }

 private:
  void loop();
  std::optional<UdpReason> bind(QUdpSocket& socket);
  std::vector<UdpFields> read_batch(QUdpSocket& socket);
  void deliver(const std::vector<UdpFields>& batch);

  const UdpEndpoint endpoint_;
  const std::function<double()> monotonic_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> bound_{false};
  std::atomic<std::uint64_t> datagrams_{0};
  mutable std::mutex state_mutex_;
  std::optional<UdpReason> problem_;  // under state_mutex_
  UdpRate rate_;                      // under state_mutex_
  std::mutex subscribers_mutex_;      // held while a batch is handed out
  std::vector<std::shared_ptr<UdpSubscriber>> subscribers_;
  std::mutex done_mutex_;
  std::condition_variable done_;
  std::mutex thread_mutex_;
  std::thread thread_;
};

}  // namespace velmarin
