#include "link/port_writer.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <cstring>

#include "link/raw_frame_log.h"

#ifndef _WIN32
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmarin {

PortWriter::PortWriter(const RawFrameLog& log, FailHandler on_fail, RoomHandler on_room,
                       Wakeups wakeups)
    : log_(log), on_fail_(std::move(on_fail)), on_room_(std::move(on_room)), wakeups_(wakeups) {
  watchdog_.setSingleShot(true);
  QObject::connect(&watchdog_, &QTimer::timeout, this, [this] { timed_out(); });
}

PortWriter::~PortWriter() {
  detach();
}

void PortWriter::attach(QSerialPort& port) {
  detach();
  port_ = &port;
  failed_ = false;
#ifndef _WIN32
  fd_ = static_cast<int>(port.handle());
  if (fd_ >= 0 && wakeups_ == Wakeups::kQtEvents) {
    room_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    room_notifier_->setEnabled(false);
    QObject::connect(room_notifier_, &QSocketNotifier::activated, this, [this] { on_writable(); });
  }
#else
  QObject::connect(&port, &QSerialPort::bytesWritten, this, [this](qint64 n) {
    written(static_cast<qsizetype>(n));
    if (has_room()) on_room_();
  });
#endif
}

void PortWriter::detach() {
  stop_watchdog();
  waiting_for_room_ = false;
  if (room_notifier_ != nullptr) {
    room_notifier_->setEnabled(false);
    delete room_notifier_;
    room_notifier_ = nullptr;
  }
  if (port_ != nullptr) QObject::disconnect(port_, nullptr, this, nullptr);
  for (const Frame& f : frames_) {
    if (f.queued) log_.write("TX_DROP", f.payload);
  }
  frames_.clear();
  pending_.clear();
  port_ = nullptr;
  fd_ = -1;
}

void PortWriter::write(const QByteArray& payload, bool queued) {
  if (port_ == nullptr || payload.isEmpty()) return;
#ifndef _WIN32
  // The usual case, nothing waiting: the frame leaves at once with nothing to track. Whatever
  // the driver does not take is tracked like any other pending frame.
  qsizetype taken = 0;
  if (idle() && !failed_ && fd_ >= 0) {
    ssize_t n = 0;
    do {
      n = ::write(fd_, payload.constData(), static_cast<size_t>(payload.size()));
    } while (n < 0 && errno == EINTR);
    if (n == payload.size()) return;
    taken = std::max<qsizetype>(0, n);
  }
  frames_.push_back({payload, payload.size() - taken, queued});
  pending_.append(payload.constData() + taken, payload.size() - taken);
  if (taken > 0) start_watchdog();  // bytes have left: the time-out starts again
  flush();
#else
  frames_.push_back({payload, payload.size(), queued});
  pending_ += payload;
  if (port_->write(payload) != payload.size()) on_fail_(port_->errorString());
  if (!watchdog_active()) start_watchdog();
#endif
}

// Bytes have left: the frames they belonged to are done, and the time-out starts again.
void PortWriter::written(qsizetype n) {
  pending_.remove(0, n);
  while (n > 0 && !frames_.empty()) {
    Frame& head = frames_.front();
    const qsizetype taken = std::min(n, head.unwritten);
    head.unwritten -= taken;
    n -= taken;
    if (head.unwritten == 0) frames_.pop_front();
  }
  if (idle()) {
    stop_watchdog();
  } else {
    start_watchdog();
  }
}

void PortWriter::set_waiting_for_room(bool waiting) {
  waiting_for_room_ = waiting;
  if (room_notifier_ != nullptr) room_notifier_->setEnabled(waiting);
  if (waiting && !watchdog_active()) start_watchdog();
}

void PortWriter::start_watchdog() {
  if (wakeups_ == Wakeups::kCaller) {
    deadline_ = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  } else {
    watchdog_.start(kWriteTimeoutMs);
  }
}

void PortWriter::stop_watchdog() {
  deadline_.reset();
  watchdog_.stop();
}

bool PortWriter::watchdog_active() const {
  return deadline_.has_value() || watchdog_.isActive();
}

void PortWriter::timed_out() {
  stop_watchdog();
  if (!idle()) on_fail_(QStringLiteral("write timeout"));
}

void PortWriter::on_writable() {
  flush();
  if (port_ != nullptr && has_room()) on_room_();
}

void PortWriter::check_deadline(Clock::time_point now) {
  if (deadline_ && now >= *deadline_) timed_out();
}

void PortWriter::flush() {
#ifndef _WIN32
  while (!idle() && !failed_ && fd_ >= 0) {
    const ssize_t n = ::write(fd_, pending_.constData(), static_cast<size_t>(pending_.size()));
    if (n > 0) {
      written(static_cast<qsizetype>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      set_waiting_for_room(true);  // the driver's buffer is full: normal, wait for room
      return;
    }
    failed_ = true;
    set_waiting_for_room(false);
    on_fail_(QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  set_waiting_for_room(false);
#endif
}

long long PortWriter::driver_queued() const {
#ifndef _WIN32
  int queued = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
#else
  // The serial layer's own buffer; the comm status's out-queue count would add the driver's.
  return port_ != nullptr ? port_->bytesToWrite() : 0;
#endif
}

bool PortWriter::wait_written(int ms) {
  const QDeadlineTimer deadline(ms);
  while (!idle() && !failed_ && port_ != nullptr && !deadline.hasExpired()) {
#ifndef _WIN32
    pollfd p{fd_, POLLOUT, 0};
    const int left = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    if (::poll(&p, 1, left) <= 0) break;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    flush();
#else
    if (!port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
#endif
  }
  return idle();
}

}  // namespace velmarin
