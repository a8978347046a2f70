#include "pty_link.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "text.h"

namespace velmarin::boardsim {
namespace {

bool add_fd_flags(int fd, std::string* error) {
  const int fl = ::fcntl(fd, F_GETFL);
  const int fd_flags = ::fcntl(fd, F_GETFD);
  if (fl < 0 || fd_flags < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0 ||
      ::fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC) != 0) {
    *error = errno_message("fcntl on pseudo-terminal");
    return false;
  }
  return true;
}

// The link's target, or empty when `path` is not a readable symlink.
std::string read_link(const std::string& path) {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::unique_ptr<PtyLink> PtyLink::open(const std::string& link_path, std::string* error) {
  std::unique_ptr<PtyLink> link(new PtyLink());
  link->link_path_ = link_path;
  if (!link->open_pair(error) || !link->publish(error)) return nullptr;
  return link;
}

PtyLink::~PtyLink() {
  // Only our own link: another simulator may have taken the name over meanwhile.
  if (published_ && read_link(link_path_) == device_) ::unlink(link_path_.c_str());
}

bool PtyLink::open_pair(std::string* error) {
  master_ = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY));
  if (!master_.valid()) {
    *error = errno_message("posix_openpt");
    return false;
  }
  if (!add_fd_flags(master_.get(), error)) return false;
  if (::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
    *error = errno_message("grantpt/unlockpt");
    return false;
  }
  const char* name = ::ptsname(master_.get());  // single-threaded: the static buffer is fine
  if (name == nullptr) {
    *error = errno_message("ptsname");
    return false;
  }
  device_ = name;
  own_slave_ = UniqueFd(::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!own_slave_.valid()) {
    *error = errno_message("open " + device_);
    return false;
  }
  // Raw before anyone else can open it: no echo of the tool's frames back to the tool, no
  // CR/NL translation, no special characters; every byte value passes untouched.
  termios tio{};
  if (::tcgetattr(own_slave_.get(), &tio) != 0) {
    *error = errno_message("tcgetattr " + device_);
    return false;
  }
  ::cfmakeraw(&tio);
#ifdef B500000
  ::cfsetispeed(&tio, B500000);
  ::cfsetospeed(&tio, B500000);
#endif
  if (::tcsetattr(own_slave_.get(), TCSANOW, &tio) != 0) {
    *error = errno_message("tcsetattr " + device_);
    return false;
  }
  // After the raw settings, which would otherwise be reported as the first status byte.
  int packet = 1;
  if (::ioctl(master_.get(), TIOCPKT, &packet) != 0) {
    *error = errno_message("packet mode on " + device_);
    return false;
  }
  return true;
}

PtyLink::ReadResult PtyLink::read(std::uint8_t* buffer, std::size_t max) {
  // One byte more for the packet header; a data packet never exceeds what was asked for.
  std::uint8_t packet[kMaxRead + 1];
  const std::size_t want = std::min(max, kMaxRead) + 1;
  ssize_t n = 0;
  do {
    n = ::read(master_.get(), packet, want);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  if (n <= 0) return {ReadResult::Kind::kFailed, 0};
  if (packet[0] == TIOCPKT_DATA) {
    const auto size = static_cast<std::size_t>(n - 1);
    std::copy(packet + 1, packet + n, buffer);
    return {ReadResult::Kind::kData, size};
  }
  // Other status bits (flow control changes) say nothing about an open.
  if ((packet[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) != 0) {
    return {ReadResult::Kind::kOpened, 0};
  }
  return {ReadResult::Kind::kData, 0};
}

bool PtyLink::publish(std::string* error) {
  struct stat st {};
  if (::lstat(link_path_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    *error = "refusing to replace " + link_path_ + ": it exists and is not a symlink";
    return false;
  }
  // Made aside and renamed over the name, so a tool looking up the port sees either the old
  // link or the new one, never a missing one.
  const std::string temp = link_path_ + ".new" + std::to_string(::getpid());
  ::unlink(temp.c_str());
  if (::symlink(device_.c_str(), temp.c_str()) != 0) {
    *error = errno_message("cannot create link " + temp);
    return false;
  }
  if (::rename(temp.c_str(), link_path_.c_str()) != 0) {
    *error = errno_message("cannot create link " + link_path_);
    ::unlink(temp.c_str());
    return false;
  }
  published_ = true;
  return true;
}

}  // namespace velmarin::boardsim
