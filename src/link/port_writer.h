#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace velmarin {

class RawFrameLog;
class SerialPort;

// Writes a board's frames to its open port without ever blocking the worker thread and without
// losing track of a frame. Frames go straight to the device; what the driver cannot take yet
// waits here (at most about kMaxPending bytes: the worker keeps the rest in its own queue) and
// leaves when the device reports room. A driver that asks to try again is normal, not an error;
// a write fails only when nothing has left for the whole write time-out. When the port closes,
// every frame that has not fully left is logged as dropped: nothing waits for a later opening.
//
// On POSIX systems the device's descriptor is written directly (the serial layer's own buffered
// path turns "try again" into a write error and costs extra wake-ups per frame). On Windows an
// overlapped write in flight plays the part of a full driver: the rest waits until it completes.
// Lives and runs on the worker thread.
//
// Who watches the device: with `Wakeups::kQtEvents` (POSIX only) the writer arms its own socket
// notifier and timer in the thread's Qt event loop. With `Wakeups::kCaller` (a thread that waits in
// its own poll() loop) it arms nothing: the caller asks `wants_room` and `deadline`, and calls
// `on_writable` and `check_deadline` when those come.
class PortWriter : public QObject {
 public:
  static constexpr qsizetype kMaxPending = 256;
  static constexpr int kWriteTimeoutMs = 200;

  using Clock = std::chrono::steady_clock;
  using FailHandler = std::function<void(const QString& reason)>;
  using RoomHandler = std::function<void()>;
  enum class Wakeups { kQtEvents, kCaller };

  PortWriter(const RawFrameLog& log, FailHandler on_fail, RoomHandler on_room,
             Wakeups wakeups = Wakeups::kQtEvents);
  ~PortWriter() override;

  // The port has just opened / is about to close. Closing drops whatever has not left.
  void attach(SerialPort& port);
  void detach();

  bool has_room() const { return pending_.size() < kMaxPending; }
  bool idle() const { return pending_.isEmpty(); }
  // Bytes the driver has taken and not sent yet, as far as it tells (0 when it cannot). A
  // pseudo-terminal always tells 0, however much its reader has left unread.
  long long driver_queued() const;
  // `queued`: the frame came through the worker's queue (it has a TXQ row, so a drop gets a
  // TX_DROP row); polls are not logged again.
  void write(const QByteArray& payload, bool queued);
  // Blocks until everything pending has left or `ms` have passed. For the end of stop().
  bool wait_written(int ms);

  // For `Wakeups::kCaller`: whether room is wanted (the device's descriptor, or on Windows the
  // port's write event, is worth watching), when the write time-out falls due, and the calls to
  // make when room came or the time has come.
  bool wants_room() const { return waiting_for_room_; }
  std::optional<Clock::time_point> deadline() const { return deadline_; }
  void on_writable();
  void check_deadline(Clock::time_point now);

 private:
  struct Frame {
    QByteArray payload;
    qsizetype unwritten;
    bool queued;
  };

  void flush();
  // Hands bytes to the device without blocking: how many it took, 0 for "try again when there is
  // room", -1 for a failure (`device_error_` says which).
  qint64 device_write(const char* data, qsizetype size);
  void written(qsizetype n);
  void set_waiting_for_room(bool waiting);
  void start_watchdog();
  void stop_watchdog();
  bool watchdog_active() const;
  void timed_out();

  const RawFrameLog& log_;
  FailHandler on_fail_;
  RoomHandler on_room_;
  const Wakeups wakeups_;
  SerialPort* port_ = nullptr;
  int fd_ = -1;
  QSocketNotifier* room_notifier_ = nullptr;
  QByteArray pending_;
  std::deque<Frame> frames_;  // the frames whose bytes are in pending_, oldest first
  QTimer watchdog_;
  std::optional<Clock::time_point> deadline_;
  bool waiting_for_room_ = false;
  bool failed_ = false;
  QString device_error_;
};

}  // namespace velmarin
