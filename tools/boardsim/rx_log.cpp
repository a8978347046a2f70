/*
 * Appends received frames to a CSV file, formatting each line in a stack buffer before a single
 * write. Without an open file append() does nothing, and its first failed write sets failed_,
 * which silences the later ones.
 */
#include "rx_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "console.h"
#include "text.h"

namespace velmarin::boardsim {
namespace {

bool write_line(int fd, const char* data, std::size_t size) {
  while (true) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A short write counts as failure, since sending the rest separately would split the line.
    return n == static_cast<ssize_t>(size);
  }
}

}  // namespace

bool RxLog::open(const std::string& path, std::string* error) {
  path_ = path;
  fd_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
  if (!fd_.valid()) {
    *error = errno_message("cannot create " + path);
    return false;
  }
  static constexpr char kHeader[] = "ts_ms,id,v1,v2\n";
  // The minus 1 leaves out the string's terminating NUL.
  if (!write_line(fd_.get(), kHeader, sizeof kHeader - 1)) {
    *error = errno_message("cannot write " + path);
    return false;
  }
  return true;
}

void RxLog::append(const Frame& frame) {
  if (!fd_.valid() || failed_) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // The longest line needs 34 bytes: 20 for the time, 12 for three ",255" fields, the newline and
  // the NUL.
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%lld,%d,%d,%d\n", static_cast<long long>(ms),
                              frame.id, frame.v1, frame.v2);
  if (!write_line(fd_.get(), line, static_cast<std::size_t>(n))) {
    failed_ = true;
    print_error(errno_message("cannot write " + path_ + "; receive log stopped"));
  }
}

}  // namespace velmarin::boardsim
