#include "motion/udp_listener.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>
#include <chrono>

#include "common/best_effort.h"
#include "motion/motion_log.h"

namespace velmarin {

UdpSubscriber::UdpSubscriber(int board, UdpPositions positions, MotionShared& shared,
                             std::function<void()> wake)
    : board_(board), positions_(positions), shared_(shared), wake_(std::move(wake)) {}

void UdpSubscriber::take(const std::vector<UdpFields>& batch, double now) {
  const UdpBatchPick pick = udp_newest_pair(batch, positions_);
  if (pick.pair) {
    {
      std::lock_guard lock(shared_.motion_lock);
      shared_.udp.t1 = pick.pair->first;
      shared_.udp.t2 = pick.pair->second;
      shared_.udp.last_rx = now;
      ++shared_.udp.seq;
    }
    if (wake_) wake_();
  }
  std::lock_guard lock(mutex_);
  if (pick.pair) {
    figures_.last_pair = pick.pair;
    figures_.last_rx = now;
  }
  if (pick.last_ignored) figures_.last_ignored = pick.last_ignored;
  figures_.accepted += static_cast<std::uint64_t>(pick.valid);
}

UdpSubscriber::Figures UdpSubscriber::figures() const {
  std::lock_guard lock(mutex_);
  return figures_;
}

UdpListener::UdpListener(UdpEndpoint endpoint, std::function<double()> monotonic)
    : endpoint_(std::move(endpoint)), monotonic_(std::move(monotonic)) {}

UdpListener::~UdpListener() {
  shutdown(0.6);
  std::lock_guard lock(thread_mutex_);
  if (thread_.joinable()) thread_.join();  // it calls into the subscribers: it must end first
}

void UdpListener::add(std::shared_ptr<UdpSubscriber> subscriber) {
  std::lock_guard lock(subscribers_mutex_);
  subscribers_.push_back(std::move(subscriber));
}

void UdpListener::remove(const UdpSubscriber* subscriber) {
  std::lock_guard lock(subscribers_mutex_);
  std::erase_if(subscribers_, [subscriber](const auto& s) { return s.get() == subscriber; });
}

void UdpListener::start() {
  std::lock_guard lock(thread_mutex_);
  if (running_.load()) return;
  if (thread_.joinable()) thread_.join();  // ended (a bind failure or a shutdown): try again
  {
    std::lock_guard state(state_mutex_);
    problem_.reset();
  }
  stop_.store(false);
  bound_.store(false);
  running_.store(true);
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (...) {
    log_caught(lcMotion(), "starting the UDP listener thread");
    running_.store(false);
  }
}

bool UdpListener::shutdown(double wait_s) {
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

std::optional<UdpReason> UdpListener::problem() const {
  std::lock_guard lock(state_mutex_);
  return problem_;
}

int UdpListener::datagrams_per_s(double now) const {
  std::lock_guard lock(state_mutex_);
  return rate_.per_second(now);
}

// No address reuse: with it, any program of this user could bind the same port beside us, and
// the system would hand each datagram to one of the sockets only.
std::optional<UdpReason> UdpListener::bind(QUdpSocket& socket) {
  const QHostAddress address(endpoint_.address);
  if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) {
    return UdpReason{QStringLiteral("udp_bad_address"), {{"address", endpoint_.address}}};
  }
  if (socket.bind(address, endpoint_.port, QAbstractSocket::DontShareAddress)) return std::nullopt;
  switch (socket.error()) {
    case QAbstractSocket::AddressInUseError:
      // Some systems (Wine among them) say "in use" for an address that is not this machine's.
      if (address != QHostAddress::AnyIPv4 &&
          !QNetworkInterface::allAddresses().contains(address)) {
        return UdpReason{QStringLiteral("udp_bad_address"), {{"address", endpoint_.address}}};
      }
      return UdpReason{QStringLiteral("udp_port_in_use"),
                       {{"port", QString::number(endpoint_.port)}}};
    case QAbstractSocket::SocketAddressNotAvailableError:
      return UdpReason{QStringLiteral("udp_bad_address"), {{"address", endpoint_.address}}};
    default:
      return UdpReason{QStringLiteral("udp_bind_failed"),
                       {{"address", endpoint_.text()}, {"reason", socket.errorString()}}};
  }
}

void UdpListener::loop() {
  {
    QUdpSocket socket;
    const std::optional<UdpReason> problem = bind(socket);
    {
      std::lock_guard state(state_mutex_);
      problem_ = problem;
    }
    bound_.store(!problem);
    while (!problem && !stop_.load()) {
      // The short wait bounds how long a stop request waits.
      if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(200)) continue;
      const std::vector<UdpFields> batch = read_batch(socket);
      if (!batch.empty()) deliver(batch);
    }
    bound_.store(false);
  }
  {
    std::lock_guard done(done_mutex_);
    running_.store(false);
  }
  done_.notify_all();
}

// What is waiting is read in batches of up to 64 and each board takes only the newest valid pair
// of a batch: under a flood its lock is taken once per batch, and a never-ending stream still
// updates the targets. The size is asked first so that a datagram too long is recognised as such
// rather than read cut short (a cut "512,600" could read "512,60").
std::vector<UdpFields> UdpListener::read_batch(QUdpSocket& socket) {
  std::vector<UdpFields> batch;
  for (int n = 0; n < 64 && socket.hasPendingDatagrams() && !stop_.load(); ++n) {
    const qint64 size = socket.pendingDatagramSize();
    const QNetworkDatagram d = socket.receiveDatagram(kUdpMaxDatagram + 1);
    if (!d.isValid()) continue;
    const qint64 got = d.data().size();
    if (size > kUdpMaxDatagram || got > kUdpMaxDatagram) {
      batch.push_back(udp_oversized(std::max(size, got)));
    } else {
      batch.push_back(udp_split_fields(d.data()));
    }
  }
  return batch;
}

void UdpListener::deliver(const std::vector<UdpFields>& batch) {
  const double now = monotonic_();
  datagrams_.fetch_add(batch.size());
  {
    std::lock_guard state(state_mutex_);
    rate_.note(static_cast<int>(batch.size()), now);
  }
  std::lock_guard lock(subscribers_mutex_);
  for (const auto& s : subscribers_) s->take(batch, now);
}

}  // namespace velmarin
