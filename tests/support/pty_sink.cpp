/*
 * Opens a pseudo-terminal pair, links COMn in the port folder to its slave side, and drains the
 * master into a buffer on a reader thread. The constructor sets master_ only once the link exists,
 * so a failed setup starts no thread and leaves ok() false. The reader appends under the mutex
 * that received() takes; stop and pause reach it through atomics.
 */
#include "support/pty_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <chrono>
#include <cstdlib>

namespace velmarin::test {

PtySink::PtySink(const QString& port_dir, int com, int read_bps) : read_bps_(read_bps) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0) return;
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ::close(master);
    return;
  }
  const char* name = ::ptsname(master);
  const QString device = QString::fromLocal8Bit(name ? name : "");
  slave_ = ::open(name, O_RDWR | O_NOCTTY);
  if (slave_ >= 0) {
    termios t{};
    if (::tcgetattr(slave_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(slave_, TCSANOW, &t);
    }
  }
  link_ = QDir(port_dir).filePath(QStringLiteral("COM%1").arg(com));
  // QFile::link does not overwrite, so a stale entry of this name would make it fail.
  QFile::remove(link_);
  if (slave_ < 0 || !QFile::link(device, link_)) {
    if (slave_ >= 0) ::close(slave_);
    ::close(master);
    slave_ = -1;
    return;
  }
  master_ = master;
  reader_ = std::thread([this] { run(); });
}

PtySink::~PtySink() {
  stop_.store(true);
  // The thread reads from master_, so it must end before the descriptors close.
  if (reader_.joinable()) reader_.join();
  if (!link_.isEmpty()) QFile::remove(link_);
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

QByteArray PtySink::received() const {
  QMutexLocker lock(&mutex_);
  return data_;
}

void PtySink::run() {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  long long total = 0;
  while (!stop_.load()) {
    if (paused_.load()) {
      ::usleep(2000);
      continue;
    }
    long long allowed = 4096;
    if (read_bps_ > 0) {
      const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
      // At 1000 bytes per second, 0.5 s in with 300 read, 200 more are allowed. Paused time counts
      // too, so a resumed reader catches up.
      allowed = std::min<long long>(allowed, static_cast<long long>(seconds * read_bps_) - total);
      if (allowed <= 0) {
        ::usleep(2000);
        continue;
      }
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, static_cast<size_t>(allowed));
    if (n <= 0) continue;
    total += n;
    QMutexLocker lock(&mutex_);
    data_.append(buf, n);
  }
}

}  // namespace velmarin::test
