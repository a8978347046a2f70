#pragma once

// The tool's side of a simulated board for the simulator's own tests: raw frames over the COMn
// pseudo-terminal.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

#include "link/frame.h"
#include "support/boardsim_process.h"
#include "support/qt_wait.h"

namespace velmarin {
inline void PrintTo(const Frame& f, std::ostream* os) {
  *os << "[" << int(f.id) << " '" << char(f.id) << "' " << int(f.v1) << " " << int(f.v2) << "]";
}
}  // namespace velmarin

namespace velmarin::test {

using SteadyClock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

inline Frame F(char id, int v1, int v2) {
  return Frame{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(v1),
               static_cast<std::uint8_t>(v2)};
}
inline QByteArray cmd(char id, int v1, int v2) {
  return build_frame(static_cast<unsigned char>(id), v1, v2);
}
inline QByteArray rd(char id) {
  return build_cmd3('r', 'd', id);
}

// The tool's end of a simulated board, opened directly, set raw and emptied as the tool does
// right after opening (which is how the board notices the open).
class RawClient {
 public:
  explicit RawClient(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    if (::tcgetattr(fd_, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ::tcflush(fd_, TCIOFLUSH);
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Writes everything, waiting while the pseudo-terminal is full.
  bool send(const QByteArray& bytes) {
    qsizetype done = 0;
    const auto deadline = SteadyClock::now() + Ms(10000);
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
      if (n > 0) {
        done += n;
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (SteadyClock::now() > deadline) return false;
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 50);
    }
    return true;
  }

  // Whatever arrives within `ms` (stops early once `enough` bytes are in).
  QByteArray read_for(int ms, qsizetype enough = -1) {
    QByteArray got;
    const auto deadline = SteadyClock::now() + Ms(ms);
    while (enough < 0 || got.size() < enough) {
      const auto left = std::chrono::duration_cast<Ms>(deadline - SteadyClock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;  // hung up
      }
    }
    return got;
  }

  // Frames decoded until `want` of them arrived or `ms` passed.
  std::vector<Frame> read_frames(std::size_t want, int ms) {
    std::vector<Frame> frames;
    const auto deadline = SteadyClock::now() + Ms(ms);
    while (frames.size() < want && SteadyClock::now() < deadline) {
      for (const Frame& f : parser_.feed(read_for(20))) frames.push_back(f);
    }
    return frames;
  }

  // The first frame with this id, skipping others (stale answers, noise).
  std::optional<Frame> wait_for(char id, int ms = 5000) {
    const auto deadline = SteadyClock::now() + Ms(ms);
    while (SteadyClock::now() < deadline) {
      for (const Frame& f : read_frames(1, 20)) {
        if (f.id == static_cast<std::uint8_t>(id)) return f;
      }
    }
    return std::nullopt;
  }

  std::optional<Frame> ask(char id, int ms = 5000) {
    if (!send(rd(id))) return std::nullopt;
    return wait_for(id, ms);
  }

 private:
  int fd_ = -1;
  FrameParser parser_;
};

inline bool link_exists(const QString& path) {
  return QFileInfo(path).isSymLink();
}

// True when a read request for `id` gets no answer. Once the request shows in the receive log the
// board has handled it, so an answer would be on its way; a short read then settles it.
inline bool unanswered(BoardSimProcess& sim, int com, RawClient& client, char id) {
  const std::size_t before = sim.received(com).size();
  if (!client.send(rd(id))) return false;
  if (!wait_until([&] { return sim.received(com).size() > before; })) return false;
  const auto frames = client.read_frames(1, 300);
  return std::none_of(frames.begin(), frames.end(),
                      [id](const Frame& f) { return f.id == static_cast<std::uint8_t>(id); });
}

struct ReadCase {
  char id;
  Frame answer;
};

}  // namespace velmarin::test
