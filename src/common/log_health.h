#pragma once

#include <QString>
#include <chrono>

namespace velmarin {

// Whether the program's log files are being written. A log whose last write failed holds its
// LogTrouble until a write works again; the main window polls `log_trouble()` and tells the user
// once while the trouble lasts. No widgets here: the state only.
struct LogTroubleState {
  bool troubled = false;  // some log's last write failed, and a write failed lately
  int failing = 0;        // logs whose last write failed
  QString reason;         // the system's reason of the latest failed write
};

// A log that failed once and is not written again (one that is written only on a user's action)
// would otherwise keep the trouble shown for good although the disk may long be fine again.
inline constexpr std::chrono::seconds kLogTroubleHold{10};

// The state of every log of the process at `now`. Thread-safe.
LogTroubleState log_trouble(
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// One log's part of the state. Used by the thread (or under the lock) that writes that log.
class LogTrouble {
 public:
  LogTrouble() = default;
  ~LogTrouble() { clear(); }
  LogTrouble(const LogTrouble&) = delete;
  LogTrouble& operator=(const LogTrouble&) = delete;

  // A write of this log failed for `reason`.
  void set(const QString& reason);
  // A write of this log worked.
  void clear() {
    if (active_) leave();
  }
  bool active() const { return active_; }

 private:
  void leave();

  bool active_ = false;
};

}  // namespace velmarin
