/*
 * Feeds the poll loop from two descriptors: a pipe that stop signals write to, and a command input
 * cut into lines. The signal handler shares nothing with the rest but g_signal_fd, which install()
 * sets and the destructor clears. LineReader keeps an unfinished line between calls, so a command
 * may arrive in several pieces.
 */
#include "event_sources.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "text.h"

namespace velmarin::boardsim {
namespace {

volatile std::sig_atomic_t g_signal_fd = -1;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_stop_signal(int signo) {
  // The handler can interrupt code that is about to look at errno, so write() must not leave its
  // own value there.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  if (g_signal_fd >= 0) (void)!::write(g_signal_fd, &byte, 1);  // full pipe: one is enough
  errno = saved;
}

// Non-blocking matters at both ends: the handler must not hang on a full pipe, and drain() reads
// until the pipe is empty.
bool set_flags(int fd) {
  return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0 &&
         ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

bool SignalPipe::install(std::string* error) {
  int ends[2];
  if (::pipe(ends) != 0) {
    *error = errno_message("pipe");
    return false;
  }
  read_end_ = UniqueFd(ends[0]);
  write_end_ = UniqueFd(ends[1]);
  if (!set_flags(ends[0]) || !set_flags(ends[1])) {
    *error = errno_message("fcntl on signal pipe");
    return false;
  }
  // Set before the handlers go in, so the first signal already finds the pipe.
  g_signal_fd = ends[1];
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signo : kStopSignals) ::sigaction(signo, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  installed_ = true;
  return true;
}

SignalPipe::~SignalPipe() {
  if (!installed_) return;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int signo : kStopSignals) ::sigaction(signo, &dfl, nullptr);
  g_signal_fd = -1;
}

bool SignalPipe::drain() {
  bool any = false;
  unsigned char buf[64];
  while (::read(read_end_.get(), buf, sizeof buf) > 0) any = true;
  return any;
}

std::vector<std::string> LineReader::read_lines(bool* overlong) {
  std::vector<std::string> lines;
  *overlong = false;
  char buf[4096];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return lines;
  if (n <= 0) {
    fd_ = -1;  // end of input: the boards keep running, commands just stop
    if (!skipping_ && !partial_.empty()) lines.push_back(std::move(partial_));
    partial_.clear();
    return lines;
  }
  for (ssize_t i = 0; i < n; ++i) {
    const char c = buf[i];
    if (c == '\n') {
      if (!skipping_) lines.push_back(std::move(partial_));
      partial_.clear();
      skipping_ = false;
    } else if (!skipping_) {
      partial_.push_back(c);
      // A line of exactly 4096 bytes is kept; byte 4097 drops it and the rest up to the newline.
      if (partial_.size() > kMaxLine) {
        partial_.clear();
        skipping_ = true;
        *overlong = true;
      }
    }
  }
  return lines;
}

}  // namespace velmarin::boardsim
