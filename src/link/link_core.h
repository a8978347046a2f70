#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "link/frame.h"
#include "link/port_writer.h"

namespace velmarin {

class SerialBoardWorker;

// The part of a board's link that runs on the worker thread and does not depend on how the thread
// waits: opening and closing the port, decoding what arrives, handing queued frames to the writer,
// the poll grid, failing and finishing. The two loops that drive it (a Qt event loop, or one
// poll() on the port's descriptor) only decide when each step runs. Created, used and destroyed
// on the worker thread.
class LinkCore {
 public:
  using Clock = std::chrono::steady_clock;
  // Bytes taken from the port per read: a poll answer is 5, a burst of answers fits a few reads.
  static constexpr qsizetype kReadChunk = 256;
  // `on_failing` is told once when a failure has been recorded; the loop then calls `fail`
  // outside the call that raised it (errors can come from inside the port's own calls).
  LinkCore(SerialBoardWorker& worker, PortWriter::Wakeups wakeups,
           std::function<void()> on_failing);
  ~LinkCore();  // closes the port silently: stop() reports the final DISCONNECTED

  bool is_open() const { return port_.isOpen(); }
  bool writable() const { return port_.isOpen() && !failing_; }
  bool stopping() const;
  bool ready() const { return writable() && !stopping(); }
  bool failing() const { return failing_; }

  // Opens and configures the port. Nothing when it opened (or the worker is stopping); otherwise
  // the CONNECT ERROR was reported and the value is how long to wait before the next try.
  std::optional<std::chrono::milliseconds> open_step();
  // Ends a recorded failure: IO ERROR, close, DISCONNECTED. Returns the pause before reopening.
  std::chrono::milliseconds fail();
  void request_fail(const QString& reason);

  // Decodes received bytes, logs and hands each frame to the worker's handler.
  void received(const char* data, qsizetype n);
  // Hands queued frames to the writer while it has room.
  void drain();
  // A send or a poll-list/period change came in from another thread.
  void woken();

  // When the next poll is due; nothing while there is nothing to poll.
  std::optional<Clock::time_point> poll_due() const;
  // Sends the next poll request if it is due. Keeps a fixed grid (last poll + period) so the
  // achieved rate matches the configured one; a poll more than a period late restarts the grid
  // instead of sending a burst.
  void poll_if_due(Clock::time_point now);

  // The end of stop(): the stop flag is set, so nothing new can be queued; what was queued before
  // it is written (within the budget) before the port closes, the rest dropped with rows. The
  // close procedure relies on this: "save, then shut down".
  void finish();

  QSerialPort& port() { return port_; }
  PortWriter& writer() { return writer_; }

 private:
  void close_port();

  SerialBoardWorker& w_;
  const std::function<void()> on_failing_;
  QSerialPort port_;
  FrameParser parser_;
  std::vector<Frame> frames_;
  PortWriter writer_;
  double backoff_s_;
  Clock::time_point last_poll_;
  bool failing_ = false;
  QString fail_reason_;
};

}  // namespace velmarin
