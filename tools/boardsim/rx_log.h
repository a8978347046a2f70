#pragma once

#include <string>

#include "link/frame.h"
#include "unique_fd.h"

namespace velmarin::boardsim {

// The CSV of every frame a board received: "ts_ms,id,v1,v2", then one line per frame with the
// wall-clock time in ms since the epoch and the three bytes in decimal. Each line is one write()
// straight to the file, so a reader sees it at once and never half of it.
class RxLog {
 public:
  // Creates or truncates the file and writes the header.
  bool open(const std::string& path, std::string* error);
  void append(const Frame& frame);
  const std::string& path() const { return path_; }

 private:
  UniqueFd fd_;
  std::string path_;
  bool failed_ = false;  // reported once, then the log is given up
};

}  // namespace velmarin::boardsim
