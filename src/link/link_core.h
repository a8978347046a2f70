#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "link/frame.h"
#include "link/port_writer.h"
#include "link/serial_port.h"
#include "link/target_gate.h"

namespace velmarin {

class SerialBoardWorker;

// The part of a board's link that runs on the worker thread and does not depend on how the thread
// waits: opening and closing the port, decoding what arrives, handing queued frames to the writer,
// the poll grid, failing and finishing. The two loops that drive it (a Qt event loop, or one
// poll() on the port's descriptor) only decide when each step runs. Created, used and destroyed
// on the worker thread.
//
// Targets are latest wins: at most one unsent target per motor between the motion loop and the
// wire. The worker's queue replaces a waiting target with a newer one; here a target at the head
// of the queue leaves only when the TargetGate lets it (the writer and the driver hold less than a
// frame pair, and the board has answered a read written after that motor's previous target).
// Otherwise it waits in the queue, where the next one replaces it. Commands, parameters and read
// requests are never held: a target ahead of one goes out first, keeping the order. After targets
// are written the next poll is pulled forward to just behind them and the poll grid restarts
// there, so in motion one read confirms each target pair; in Monitor the grid is untouched.
class LinkCore {
 public:
  using Clock = std::chrono::steady_clock;
  // Bytes taken from the port per read: a poll answer is 5, a burst of answers fits a few reads.
  static constexpr qsizetype kReadChunk = 256;
  // `on_failing` is told once when a failure has been recorded; the loop then calls `fail`
  // outside the call that raised it (errors can come from inside the port's own calls).
  // `on_due_changed` is told when `next_due` may have moved outside a call the loop made for a
  // timer (a loop that asks `next_due` before every wait needs none).
  LinkCore(SerialBoardWorker& worker, PortWriter::Wakeups wakeups, std::function<void()> on_failing,
           std::function<void()> on_due_changed = {});
  ~LinkCore();  // closes the port silently: stop() reports the final DISCONNECTED

  bool is_open() const { return port_.is_open(); }
  bool writable() const { return port_.is_open() && !failing_; }
  bool stopping() const;
  bool ready() const { return writable() && !stopping(); }
  bool failing() const { return failing_; }

  // Opens and configures the port. Nothing when it opened (or the worker is stopping); otherwise
  // the CONNECT ERROR was reported and the value is how long to wait before the next try.
  std::optional<std::chrono::milliseconds> open_step();
  // Ends a recorded failure: IO ERROR, close, DISCONNECTED. Returns the pause before reopening.
  std::chrono::milliseconds fail();
  void request_fail(const QString& reason);

  // Decodes received bytes, logs and hands each frame to the worker's handler. An answer may
  // confirm written targets, so a waiting target is looked at again at once.
  void received(const char* data, qsizetype n);
  // Hands queued frames to the writer while it has room, holding a target back as the gate says.
  void drain();
  // A send or a poll-list/period change came in from another thread.
  void woken();

  // When `run_due` has something to do next: a poll, or a look at a target that waits for the
  // writer or the driver. Nothing while neither is pending.
  std::optional<Clock::time_point> next_due() const;
  // Does what is due: looks at a waiting target again, and sends the next poll request. Polls
  // keep a fixed grid (last poll + period) so the achieved rate matches the configured one; a
  // poll more than a period late restarts the grid instead of sending a burst, and so does a
  // poll pulled forward to confirm targets.
  void run_due(Clock::time_point now);

  // The end of stop(): the stop flag is set, so nothing new can be queued; what was queued before
  // it is written (within the budget) before the port closes, the rest dropped with rows. The
  // close procedure relies on this: "save, then shut down".
  void finish();

  SerialPort& port() { return port_; }
  PortWriter& writer() { return writer_; }

 private:
  void close_port();
  // Reads are polled, so an answer can confirm targets.
  bool polling() const;
  Clock::duration poll_period() const;
  std::optional<Clock::time_point> poll_due() const;
  void poll_if_due(Clock::time_point now);

  SerialBoardWorker& w_;
  const std::function<void()> on_failing_;
  const std::function<void()> on_due_changed_;
  SerialPort port_;
  FrameParser parser_;
  std::vector<Frame> frames_;
  PortWriter writer_;
  double backoff_s_;
  Clock::time_point last_poll_;
  TargetGate gate_;
  std::optional<Clock::time_point> recheck_at_;  // a target waits for the writer or the driver
  bool failing_ = false;
  QString fail_reason_;
};

}  // namespace velmarin
