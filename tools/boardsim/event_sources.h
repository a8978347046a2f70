#pragma once

#include <string>
#include <vector>

#include "unique_fd.h"

namespace velmarin::boardsim {

// SIGINT, SIGTERM and SIGHUP turned into a readable byte on a pipe (the self-pipe trick), so the
// poll loop notices them between two steps and the program unwinds normally, removing its
// links. Ignores SIGPIPE for the life of the process: a vanished stdout reader is not fatal.
// One instance at a time.
class SignalPipe {
 public:
  SignalPipe() = default;
  ~SignalPipe();  // restores the default dispositions
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  bool install(std::string* error);
  int fd() const { return read_end_.get(); }
  // Empties the pipe; true when a signal had arrived.
  bool drain();

 private:
  UniqueFd read_end_;
  UniqueFd write_end_;
  bool installed_ = false;
};

// Command lines from a descriptor (stdin). One read() per call, which poll() said will not
// block, so the descriptor itself stays blocking: it may be shared with a shell.
class LineReader {
 public:
  static constexpr std::size_t kMaxLine = 4096;

  explicit LineReader(int fd) : fd_(fd) {}
  // -1 once end of file or an error was seen: the caller stops watching it.
  int fd() const { return fd_; }
  // Reads once and returns the complete lines. A line longer than kMaxLine is dropped whole and
  // reported through `overlong`.
  std::vector<std::string> read_lines(bool* overlong);
  void close() { fd_ = -1; }

 private:
  int fd_;
  std::string partial_;
  bool skipping_ = false;  // inside an overlong line, until its newline
};

}  // namespace velmarin::boardsim
