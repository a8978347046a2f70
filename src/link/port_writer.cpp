/*
 * Moves frames to the device without blocking, keeping leftover bytes in one buffer and, beside
 * it, a queue that says how many of them belong to which frame. A new frame goes straight to the
 * device when nothing is pending and is appended otherwise; the flush loop then pushes until the
 * buffer is empty, the device takes nothing, or a write fails. A full driver arms the room watch
 * and the write time-out, and news of room resumes the loop. Frames are ignored until a port is
 * attached, and a failure halts writing until the next attach.
 */
#include "link/port_writer.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <cstring>

#include "link/raw_frame_log.h"
#include "link/serial_port.h"

#ifndef _WIN32
#include <poll.h>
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

void PortWriter::attach(SerialPort& port) {
  detach();
  port_ = &port;
  failed_ = false;
#ifndef _WIN32
  fd_ = port.descriptor();
  if (fd_ >= 0 && wakeups_ == Wakeups::kQtEvents) {
    room_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    room_notifier_->setEnabled(false);
    QObject::connect(room_notifier_, &QSocketNotifier::activated, this, [this] { on_writable(); });
  }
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
  // A frame still listed here has unwritten bytes, so one that left only in part is logged as
  // dropped too.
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
  // The usual case, nothing waiting: the frame leaves at once with nothing to track. Whatever
  // the device does not take is tracked like any other pending frame.
  qsizetype taken = 0;
  // A failed write counts as nothing taken: the frame is tracked first, and the flush below tries
  // again and reports the error. If 4 of 10 bytes are taken, the frame is stored with 6 unwritten
  // and those 6 go into the buffer.
  if (idle() && !failed_)
    taken = std::max<qint64>(0, device_write(payload.constData(), payload.size()));
  if (taken == payload.size()) return;
  frames_.push_back({payload, payload.size() - taken, queued});
  pending_.append(payload.constData() + taken, payload.size() - taken);
  if (taken > 0) start_watchdog();  // bytes have left: the time-out starts again
  flush();
}

qint64 PortWriter::device_write(const char* data, qsizetype size) {
#ifndef _WIN32
  if (fd_ < 0) return 0;
  for (;;) {
    const ssize_t n = ::write(fd_, data, static_cast<size_t>(size));
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;  // the driver's buffer is full
    device_error_ = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
#else
  const qint64 n = port_->write_some(data, size);
  if (n < 0) device_error_ = port_->error_text();
  return n;
#endif
}

// Bytes have left: the frames they belonged to are done, and the time-out starts again.
void PortWriter::written(qsizetype n) {
  pending_.remove(0, n);
  // Keeps the sum of unwritten counts equal to the buffer's size. With n = 7 and two frames of 5
  // unwritten bytes, the first is removed and the second keeps 3.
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
  // A running time-out is left alone, so repeated "no room" answers cannot postpone it; only bytes
  // leaving restart it.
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
  // Disarmed before reporting, so a caller that keeps checking the deadline gets one report per
  // expiry.
  stop_watchdog();
  if (!idle()) on_fail_(QStringLiteral("write timeout"));
}

void PortWriter::on_writable() {
  flush();
  // The flush may have called the failure handler, so the port is checked again before more frames
  // are asked for.
  if (port_ != nullptr && has_room()) on_room_();
}

void PortWriter::check_deadline(Clock::time_point now) {
  if (deadline_ && now >= *deadline_) timed_out();
}

void PortWriter::flush() {
  while (!idle() && !failed_ && port_ != nullptr) {
    const qint64 n = device_write(pending_.constData(), pending_.size());
    if (n > 0) {
      written(static_cast<qsizetype>(n));
      continue;
    }
    if (n == 0) {
      set_waiting_for_room(true);  // no room yet: normal, wait for it
      return;
    }
    // Set before the handler runs, so a write or flush made from inside it cannot touch the device
    // again.
    failed_ = true;
    set_waiting_for_room(false);
    on_fail_(device_error_);
    return;
  }
  set_waiting_for_room(false);
}

long long PortWriter::driver_queued() const {
  return port_ != nullptr ? port_->driver_queued() : 0;
}

bool PortWriter::wait_written(int ms) {
  const QDeadlineTimer deadline(ms);
  while (!idle() && !failed_ && port_ != nullptr && !deadline.hasExpired()) {
#ifndef _WIN32
    pollfd p{fd_, POLLOUT, 0};
    // At least 1 ms, since the time left can reach zero after the loop's check.
    const int left = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    if (::poll(&p, 1, left) <= 0) break;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    flush();
#else
    if (!port_->wait_write(static_cast<int>(deadline.remainingTime()))) break;
    flush();
#endif
  }
  return idle();
}

}  // namespace velmarin
