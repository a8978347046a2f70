#include "link/link_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "link/link_core.h"
#include "link/wait_loop_session.h"

#ifdef __linux__
#include <sys/eventfd.h>
#endif

namespace velmarin {

namespace {

using Clock = LinkCore::Clock;

// Reads per wake-up before the loop looks at its requests again; a board cannot fill more.
constexpr int kReadsPerWake = 64;

QString errno_text(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor other threads make readable to wake the loop: an eventfd where there is one, a
// non-blocking pipe elsewhere. Many wake-ups before the loop looks count as one.
class WakeFd {
 public:
  WakeFd() {
#ifdef __linux__
    read_fd_ = write_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#else
    int fds[2];
    if (::pipe(fds) == 0) {
      for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      read_fd_ = fds[0];
      write_fd_ = fds[1];
    }
#endif
  }
  ~WakeFd() {
    if (write_fd_ >= 0 && write_fd_ != read_fd_) ::close(write_fd_);
    if (read_fd_ >= 0) ::close(read_fd_);
  }
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  bool valid() const {
    return read_fd_ >= 0;
  }
  int fd() const {
    return read_fd_;
  }
  void notify() const {
    const std::uint64_t one = 1;  // a full pipe or counter already wakes the loop
    [[maybe_unused]] const ssize_t n = ::write(write_fd_, &one, write_fd_ == read_fd_ ? 8 : 1);
  }
  void clear() const {
    std::uint64_t sink[8];
    while (::read(read_fd_, sink, sizeof sink) > 0 && write_fd_ != read_fd_) {
    }
  }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// Waits until `fds` are ready or `until` has come (none: no time-out). Interrupted waits just
// return; the loop looks at everything again.
int wait_for(pollfd* fds, nfds_t n, std::optional<Clock::time_point> until) {
#ifdef __linux__
  timespec ts{};
  if (until) {
    const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  return ::ppoll(fds, n, until ? &ts : nullptr, nullptr);
#else
  int ms = -1;
  if (until) {
    const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
    ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  }
  return ::poll(fds, n, ms);
#endif
}

// Drives the core from one poll() on the port's descriptor and a wake-up descriptor, with the
// next thing due (poll, a held target's next look, reopen, write time-out) as the time-out: a poll
// cycle costs one wake-up, the request's write and the answer's read, with nothing re-armed. The
// serial port class only opens, configures and closes the port; its own notifications never run
// (this thread has no event loop), so every byte is read here.
class PollLinkSession final : public WaitLoopSession {
 public:
  explicit PollLinkSession(SerialBoardWorker& worker) : WaitLoopSession(worker) {}

  bool usable() const { return wake_.valid(); }

 private:
  void notify() override { wake_.notify(); }

  void wait() override {
    end_failure();
    pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {-1, 0, 0}};
    nfds_t n = 1;
    std::optional<Clock::time_point> until = core_.is_open() ? std::nullopt : reopen_at_;
    if (core_.writable()) {
      PortWriter& writer = core_.writer();
      const short events = static_cast<short>(POLLIN | (writer.wants_room() ? POLLOUT : 0));
      fds[1] = {core_.port().descriptor(), events, 0};
      n = 2;
      until = earliest(core_.next_due(), writer.deadline());
    }
    const int ready = wait_for(fds, n, until);
    if (ready < 0 && errno != EINTR && n == 2) core_.request_fail(errno_text(errno));
    if (ready <= 0) return;  // time-out, interrupted, or a failure the next round ends
    if (fds[0].revents != 0) wake_.clear();
    if (n == 2 && fds[1].revents != 0) port_ready(fds[1].revents);
  }

  void port_ready(short revents) {
    if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) read_revents(revents);
    if ((revents & POLLOUT) && core_.writable()) core_.writer().on_writable();
  }

  // Reads what has arrived. The port reads with no minimum, so a short read means the driver's
  // buffer is empty and a read of nothing means nothing is waiting, unless the line reported a
  // hang-up.
  void read_port() override { read_revents(0); }
  void read_revents(short revents) {
    const int fd = core_.port().descriptor();
    char data[LinkCore::kReadChunk];
    for (int i = 0; i < kReadsPerWake && core_.writable(); ++i) {
      const ssize_t n = ::read(fd, data, sizeof data);
      if (n > 0) {
        core_.received(data, n);
        if (static_cast<std::size_t>(n) < sizeof data) break;  // drained: poll() tells of more
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      const bool nothing_waiting = n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
      if (!nothing_waiting) {
        core_.request_fail(errno_text(errno));
      } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // Nothing to read on a line that reports trouble: left alone it would wake us forever.
        core_.request_fail(QStringLiteral("the port was hung up"));
      }
      break;
    }
  }

  WakeFd wake_;
};

}  // namespace

std::unique_ptr<LinkSession> make_poll_link_session(SerialBoardWorker& worker) {
  auto session = std::make_unique<PollLinkSession>(worker);
  if (!session->usable()) return nullptr;
  return session;
}

}  // namespace velmarin
