#include "motion/udp_listener.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <chrono>

namespace velmarin {

UdpListener::UdpListener(MotionShared& shared, std::function<double()> monotonic,
                         std::function<void(const QString&)> log)
    : shared_(shared), monotonic_(std::move(monotonic)), log_(std::move(log)) {}

UdpListener::~UdpListener() {
  udp_shutdown_listener(0.6);
  std::lock_guard lock(thread_mutex_);
  if (thread_.joinable()) thread_.join();  // it writes into shared_: it must end first
}

void UdpListener::udp_start_listener(const UdpConfig& config) {
  try {
    std::lock_guard lock(thread_mutex_);
    if (running_.load()) return;
    if (thread_.joinable()) thread_.join();  // ended (a bind failure): try again
    if (!config.enabled()) return;
    QString why;
    if (!config.port(&why)) {
      if (log_) log_(why);
      return;
    }
    {
      std::lock_guard motion(shared_.motion_lock);
      shared_.udp.t1.reset();
      shared_.udp.t2.reset();
      shared_.udp.last_rx = 0.0;
      const int ms = config.timeout_text().toInt();
      shared_.udp.timeout_ms = ms > 0 ? ms : 250;
      shared_.udp.enabled = true;
    }
    stop_.store(false);
    bound_.store(false);
    running_.store(true);
    thread_ = std::thread([this, config] { udp_loop(config); });
  } catch (...) {
    running_.store(false);
  }
}

bool UdpListener::udp_shutdown_listener(double wait_s) {
  std::lock_guard lock(thread_mutex_);
  stop_.store(true);
  if (!thread_.joinable()) return true;
  {
    std::unique_lock done(done_mutex_);
    done_.wait_for(done, std::chrono::duration<double>(wait_s), [this] { return !running_; });
  }
  if (running_.load()) return false;
  thread_.join();
  return true;
}

void UdpListener::udp_loop(UdpConfig config) {
  {
    QUdpSocket socket;
    const QHostAddress address(config.bind_ip());
    const bool bound =
        !address.isNull() && address.protocol() == QAbstractSocket::IPv4Protocol &&
        socket.bind(address, *config.port(),
                    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    bound_.store(bound);
    const bool parse = config.format() == QLatin1String("two_ints_csv");
    while (bound && !stop_.load()) {
      // The short wait bounds how long a stop request waits.
      if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(200)) continue;
      // What is waiting is read in batches of up to 64 and only the newest valid pair of a batch
      // is stored: under a flood the lock is taken once per batch, not once per datagram, and a
      // never-ending stream still updates the targets.
      std::optional<std::pair<int, int>> newest;
      std::uint64_t valid = 0;
      for (int n = 0; n < 64 && socket.hasPendingDatagrams() && !stop_.load(); ++n) {
        const QNetworkDatagram d = socket.receiveDatagram(4096);
        if (!parse || !d.isValid()) continue;
        if (const auto pair = udp_parse_two_ints_csv(d.data())) {
          newest = pair;
          ++valid;
        }
      }
      if (!newest) continue;
      const double now = monotonic_();
      {
        std::lock_guard lock(shared_.motion_lock);
        shared_.udp.t1 = newest->first;
        shared_.udp.t2 = newest->second;
        shared_.udp.last_rx = now;
      }
      accepted_.fetch_add(valid);
    }
  }
  {
    std::lock_guard done(done_mutex_);
    running_.store(false);
  }
  done_.notify_all();
}

}  // namespace velmarin
