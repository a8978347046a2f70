#pragma once

#include <atomic>
#include <optional>

#include "link/link_core.h"
#include "link/link_session.h"

namespace velmarin {

// What the loops that wait in one system call (poll() on POSIX, WaitForMultipleObjects on
// Windows) share: the requests other threads post, and the steps due after every wait. A loop
// supplies how it is woken, how it waits, and how it reads what the port holds.
class WaitLoopSession : public LinkSession {
 public:
  explicit WaitLoopSession(SerialBoardWorker& worker)
      : core_(worker, PortWriter::Wakeups::kCaller, {}) {}

  void run() override {
    reopen_at_ = Clock::now();
    while (step()) wait();
  }
  void post_wake() override { ask(kWake); }
  void post_finish() override { ask(kFinish); }
  void post_quit() override { ask(kQuit); }

 protected:
  using Clock = LinkCore::Clock;

  virtual void notify() = 0;     // wakes wait(); any thread
  virtual void wait() = 0;       // until something is due, ready or asked
  virtual void read_port() = 0;  // what the port holds now

  // A failure recorded by any step ends here, outside the calls that raised it; then the next
  // opening is due after the pause.
  void end_failure() {
    if (core_.failing() && core_.is_open()) reopen_at_ = Clock::now() + core_.fail();
  }

  LinkCore core_;
  std::optional<Clock::time_point> reopen_at_;

 private:
  enum : unsigned { kWake = 1, kFinish = 2, kQuit = 4 };

  void ask(unsigned what) {
    requests_.fetch_or(what);
    notify();
  }

  // Everything that is due now; false when the loop ends.
  bool step() {
    const unsigned asked = requests_.exchange(0);
    if (asked & kQuit) return false;
    if (asked & kFinish) {
      core_.finish();
      return false;
    }
    if (asked & kWake) core_.woken();
    const auto now = Clock::now();
    if (core_.is_open()) {
      core_.writer().check_deadline(now);
      core_.run_due(now);
    } else if (reopen_at_ && now >= *reopen_at_) {
      open_step(now);
    }
    return true;
  }

  void open_step(Clock::time_point now) {
    reopen_at_.reset();
    if (const auto wait = core_.open_step()) {
      reopen_at_ = now + *wait;
      return;
    }
    if (!core_.is_open()) return;  // stopping
    read_port();
    core_.drain();
  }

  std::atomic<unsigned> requests_{0};
};

// The earlier of two optional points in time.
inline std::optional<LinkCore::Clock::time_point> earliest(
    std::optional<LinkCore::Clock::time_point> a, std::optional<LinkCore::Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace velmarin
