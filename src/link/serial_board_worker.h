#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "link/frame.h"
#include "link/link_event.h"
#include "link/raw_frame_log.h"
#include "link/tx_queue.h"

class QThread;

namespace velmarin {

struct BoardConfig {
  QString name;  // "Board 1"
  QString port;  // "COM7"
  int baud = 500000;
};

// Timing seam: how long the worker really waits for a pause it has decided on (back-off after a
// failed open, the pause after an I/O error). Tests scale or record the planned delays.
struct WorkerTiming {
  std::function<std::chrono::milliseconds(double planned_seconds)> wait_for;
  static WorkerTiming real();
};

class LinkCore;
class LinkSession;

// One board's serial link. Owns a thread that keeps the port open (reopening with back-off),
// decodes received frames and hands them to `on_frame`, writes queued frames as soon as they are
// queued, and polls the board from a cyclic list of read requests. Every frame queued, replaced,
// refused, polled or received is logged (RawFrameLog).
//
// Targets are latest wins: at most one unsent target per motor ('A', 'B') exists between the
// motion loop and the wire, the queue here and the driver's output buffer together. A target
// leaves only when the board has answered a read written after that motor's previous target and
// the driver holds less than a frame pair (LinkCore, TargetGate); until then it waits in the
// queue, where a newer target of its motor replaces it (a TX_DROP row for the replaced one). A
// board that stops reading therefore gets at most one old target per motor when it reads again,
// not a backlog played back at many times its speed. Parameters, commands and read requests are
// never merged, dropped or held back, and frames leave in queue order.
//
// The serial port is created, used and destroyed inside the worker thread. The thread waits in one
// place (LinkSession): on POSIX systems a poll() on the port's descriptor and a wake-up
// descriptor (VELMARIN_LINK_LOOP=events picks Qt's event loop instead, for comparison), on
// Windows one wait on the port's overlapped read and write and a wake-up event. A `send` wakes it
// at once, so queued frames leave without waiting for a read time-out; every wait (back-off, the
// pause after an I/O error) is a time-out of that one wait, so `stop` ends the thread promptly.
// Owned by the board controller; `send`, `set_poll_cmds` and `set_poll_hz` may be called from any
// thread. Callbacks run on the worker thread (the final "DISCONNECTED" of `stop` on the caller's).
class SerialBoardWorker {
 public:
  using FrameHandler = std::function<void(const Frame&)>;
  using StatusHandler = std::function<void(const LinkEvent&)>;

  SerialBoardWorker(BoardConfig cfg, FrameHandler on_frame, StatusHandler on_status = {},
                    double poll_hz = 30.0, WorkerTiming timing = WorkerTiming::real());
  ~SerialBoardWorker();  // stops and joins the thread
  SerialBoardWorker(const SerialBoardWorker&) = delete;
  SerialBoardWorker& operator=(const SerialBoardWorker&) = delete;

  void start();
  // Sets the stop flag, writes what was queued before it, ends the thread (waiting at most 1.5 s
  // in all), closes the port and reports "{name}: DISCONNECTED" in every case.
  void stop();
  // Waits, without a bound, until the thread has ended. For owners that are about to go away.
  void join();
  // Queues a payload for the port. False (and a TX_DROP row) while the port is not open, and when
  // stopping, stopped or never started: nothing is kept for a later opening, so a command given
  // during an outage can never reach the motors after it. True means queued, not written; a
  // target may still be replaced by a newer one of its motor before it leaves (TX_DROP row).
  bool send(const QByteArray& payload);
  // As `send`, but only while the port is in the opening numbered `opening` (see `openings`): a
  // frame meant for one opening of the port never reaches the board through a later one.
  bool send_in_opening(const QByteArray& payload, std::uint64_t opening);
  bool port_open() const { return port_open_.load(); }
  // How many times the port has opened so far. It changes before the port takes any frame of
  // the new opening, so a caller that keeps the number it saw knows when the link came back.
  std::uint64_t openings() const { return openings_.load(); }
  void set_poll_cmds(std::vector<QByteArray> cmds);
  std::vector<QByteArray> poll_cmds() const;
  void set_poll_hz(double hz);
  double poll_period_s() const { return period_s_.load(); }

  const BoardConfig& cfg() const { return cfg_; }
  const RawFrameLog& log() const { return log_; }

  static std::vector<QByteArray> telemetry_poll_cmds();

 private:
  friend class LinkCore;
  static constexpr double kNoPollPeriodS = 1e9;
  struct PollState {
    std::vector<QByteArray> cmds;
    std::size_t index = 0;
  };

  void run();
  std::unique_ptr<LinkSession> make_session();
  void post_quit();
  void post_finish();
  void report(LinkEvent::Kind kind, const QString& text, const QString& detail = {}) const;
  void wake();
  bool thread_alive() const;
  bool has_poll_cmds() const;
  // Takes the next poll request (advancing the index), or nothing when the list is empty.
  bool next_poll(QByteArray* out);
  // Takes the frame at the head of the queue into `out`. A target there stays (`kHeld`) when
  // `hold` says so for its motor, unless another frame waits behind it: commands are never held
  // back by a target, and overtaking it would change the order.
  enum class Take { kTaken, kHeld, kEmpty };
  Take take_tx(QByteArray* out, const std::function<bool(int motor)>& hold = {});
  bool has_tx() const;
  // The port is open (true) or closed (false); closing drops whatever is still queued, each
  // frame with a TX_DROP row.
  void set_port_open(bool open);
  void drop_queued();
  bool queue_or_refuse(const QByteArray& payload, const std::uint64_t* opening);

  const BoardConfig cfg_;
  const FrameHandler on_frame_;
  const StatusHandler on_status_;
  const WorkerTiming timing_;
  const RawFrameLog log_;

  std::atomic<bool> stop_flag_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> wake_pending_{false};
  std::atomic<double> period_s_;
  std::atomic<bool> port_open_{false};
  std::atomic<std::uint64_t> openings_{0};  // changed under tx_mutex_

  // Guards the queue together with the stop flag's and the port's state changes, so a frame is
  // either queued before the port closes or the worker stops (and then written or dropped with a
  // row), or refused.
  mutable QMutex tx_mutex_;
  TxQueue tx_queue_;

  mutable QMutex poll_mutex_;
  PollState poll_;

  mutable QMutex session_mutex_;
  LinkSession* session_ = nullptr;  // valid while the thread's session exists
  std::unique_ptr<QThread> thread_;
};

}  // namespace velmarin
