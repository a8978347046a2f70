#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#ifndef _WIN32
class QSerialPort;
#endif

namespace velmarin {

// A board's serial device as the link uses it: opened at a baud rate with 8 data bits, no parity,
// one stop bit and no flow control; closed; and the native handle its waiting loop watches.
// On POSIX systems Qt's serial port opens and configures the device (lock file, non-standard
// baud rates) and the loop reads and writes its descriptor. On Windows the Win32 communications
// API does everything, with overlapped I/O, so the Windows build needs no serial-port module.
// Created, used and destroyed on the worker thread.
class SerialPort {
 public:
  using ErrorHandler = std::function<void(const QString& reason)>;

  // `on_error` hears of errors the device reports while open (not of time-outs).
  explicit SerialPort(ErrorHandler on_error = {});
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens and configures `device` (a path on POSIX, a name such as COM12 on Windows) and drops
  // whatever the driver held. False when it failed; `error_text` says why.
  bool open(const QString& device, qint32 baud);
  void close();  // cancels what is in flight first
  bool is_open() const;
  QString error_text() const;

  // Bytes the driver has taken and not sent yet, as far as it tells; 0 when it cannot tell.
  long long driver_queued() const;

#ifndef _WIN32
  int descriptor() const;  // -1 while closed
  QSerialPort& qt();       // the event-loop session reads through Qt's notifications
#else
  // One read and one write in flight at most; the session waits on their events.
  // Reading: `arm_read` starts a one-byte read that completes when the first byte arrives (it is
  // a no-op while one is armed); when `read_event` is signalled, `take_read` returns that byte and
  // whatever else the driver holds, up to `capacity` (-1 with `error_text` set on failure).
  void* read_event() const;
  bool arm_read();
  qint64 take_read(char* data, qint64 capacity);
  // Writing, like a non-blocking write(): the caller always passes its unwritten bytes from the
  // start. Returns how many of them have left; 0 while a write is in flight (wait for
  // `write_event`, then call again with the same bytes); -1 on failure.
  void* write_event() const;
  qint64 write_some(const char* data, qint64 size);
  // Waits up to `ms` for the write in flight to finish; true when none is in flight any more.
  bool wait_write(int ms);
#endif

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace velmarin
