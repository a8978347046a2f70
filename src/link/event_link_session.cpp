/*
 * Runs one serial link inside a Qt event loop, so run() blocks until the work queued by
 * post_finish() or post_quit() ends it. A failed open arms the reopen timer. Once the port is
 * open, incoming bytes, queued wakes and the due timer feed the core, and the due timer is set
 * again from the core's next deadline. The post_ calls only queue their work, which then runs on
 * this object's thread.
 */
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include "link/link_core.h"
#include "link/link_session.h"

namespace velmarin {

namespace {

// Drives the core from the thread's Qt event loop: the serial port's read notification, a
// single-shot timer re-armed for whatever the core has due next (a poll, or another look at a held
// target; Qt's whole-millisecond repeating timers would drift off the 30 Hz grid), a reopen
// timer, and queued calls from other threads.
class EventLinkSession final : public QObject, public LinkSession {
 public:
  using Clock = LinkCore::Clock;

  explicit EventLinkSession(SerialBoardWorker& worker)
      : core_(
            worker, PortWriter::Wakeups::kQtEvents,
            [this] {
              // Queued because the core can report a failure from inside a port or writer
              // callback, and the port must not be closed until that call has returned.
              QMetaObject::invokeMethod(
                  this, [this] { fail(); }, Qt::QueuedConnection);
            },
            [this] { schedule(); }) {
    reopen_timer_.setSingleShot(true);
    due_timer_.setSingleShot(true);
    due_timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&reopen_timer_, &QTimer::timeout, this, [this] { open_step(); });
    QObject::connect(&due_timer_, &QTimer::timeout, this, [this] {
      core_.run_due(Clock::now());
      schedule();
    });
    QObject::connect(&core_.port().qt(), &QSerialPort::readyRead, this, [this] { read(); });
  }

  void run() override {
    QTimer::singleShot(0, this, [this] { open_step(); });
    loop_.exec();
  }
  void post_wake() override {
    QMetaObject::invokeMethod(
        this,
        [this] {
          core_.woken();
          schedule();
        },
        Qt::QueuedConnection);
  }
  void post_finish() override {
    QMetaObject::invokeMethod(
        this,
        [this] {
          due_timer_.stop();
          reopen_timer_.stop();
          core_.finish();
          loop_.quit();
        },
        Qt::QueuedConnection);
  }
  void post_quit() override {
    // A direct quit() before exec() has begun would have no effect; queued, it runs inside the
    // loop. Unlike post_finish(), this path does not write out what is still queued.
    QMetaObject::invokeMethod(
        this, [this] { loop_.quit(); }, Qt::QueuedConnection);
  }

 private:
  void open_step() {
    if (const auto wait = core_.open_step()) {
      reopen_timer_.start(static_cast<int>(wait->count()));
      return;
    }
    if (!core_.is_open()) return;  // stopping
    read();
    core_.drain();
    schedule();
  }

  void fail() {
    // A queued failure may arrive after the port has closed, and must not restart the reopen wait.
    if (!core_.is_open()) return;
    due_timer_.stop();
    reopen_timer_.start(static_cast<int>(core_.fail().count()));
  }

  void read() {
    char data[LinkCore::kReadChunk];
    QSerialPort& port = core_.port().qt();
    while (core_.writable() && port.bytesAvailable() > 0) {
      const qint64 n = port.read(data, LinkCore::kReadChunk);
      if (n <= 0) break;
      core_.received(data, n);
    }
  }

  void schedule() {
    const auto due = core_.next_due();
    if (!due) {
      due_timer_.stop();
      return;
    }
    // Rounded up because waking early would find nothing due: 33.3 ms left becomes 34, and an
    // overdue time becomes 0.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    due_timer_.start(static_cast<int>(std::max<long long>(0, ms)));
  }

  // The callbacks given to core_ use the timers declared below it, so none may run while core_ is
  // being constructed.
  LinkCore core_;
  QEventLoop loop_;
  QTimer reopen_timer_;
  QTimer due_timer_;
};

}  // namespace

std::unique_ptr<LinkSession> make_event_link_session(SerialBoardWorker& worker) {
  return std::make_unique<EventLinkSession>(worker);
}

}  // namespace velmarin
