#include "link/serial_board_worker.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QSerialPort>
#include <QThread>
#include <QTimer>
#include <cmath>

#include "link/port_names.h"
#include "link/port_writer.h"

namespace velmarin {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kInitialBackoffS = 0.5;
constexpr double kMaxBackoffS = 5.0;
constexpr double kBackoffFactor = 1.5;
constexpr double kIoErrorPauseS = 0.2;
constexpr qint64 kReadChunk = 256;
constexpr double kNoPollPeriodS = 1e9;
// Of stop()'s 1.5 s, the time given to writing what was queued before it.
constexpr int kFinishBudgetMs = 1200;

double period_for(double hz) {
  return 1.0 / std::max(1.0, hz);
}

}  // namespace

WorkerTiming WorkerTiming::real() {
  return WorkerTiming{[](double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
  }};
}

// The worker thread's side of the link: the port, the parser, the writer and the loop's timers.
// Created and destroyed inside the worker thread; everything here runs on that thread.
class LinkSession : public QObject {
 public:
  LinkSession(SerialBoardWorker& worker, QEventLoop& loop)
      : w_(worker),
        loop_(loop),
        writer_(
            worker.log_, [this](const QString& reason) { request_fail(reason); },
            [this] { drain(); }) {
    reopen_timer_.setSingleShot(true);
    poll_timer_.setSingleShot(true);
    poll_timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&reopen_timer_, &QTimer::timeout, this, [this] { open_step(); });
    QObject::connect(&poll_timer_, &QTimer::timeout, this, [this] { on_poll_timer(); });
    QObject::connect(&port_, &QSerialPort::readyRead, this, [this] { on_ready_read(); });
    QObject::connect(&port_, &QSerialPort::errorOccurred, this,
                     [this](QSerialPort::SerialPortError error) {
                       if (!port_.isOpen() || error == QSerialPort::NoError ||
                           error == QSerialPort::TimeoutError) {
                         return;
                       }
                       request_fail(port_.errorString());
                     });
    last_poll_ = Clock::now();
  }

  ~LinkSession() override {
    writer_.detach();
    if (port_.isOpen()) port_.close();  // silent: stop() reports the final DISCONNECTED
    w_.set_port_open(false);
  }

  void begin() {
    QTimer::singleShot(0, this, [this] { open_step(); });
  }
  void quit() { loop_.quit(); }

  // A send or a poll-list/period change from another thread.
  void wake() {
    w_.wake_pending_.store(false);
    if (!ready()) return;
    drain();
    schedule_poll();
  }

  // The end of stop(): the stop flag is set, so nothing new can be queued; what was queued before
  // it is written (within the budget) before the loop ends and the port closes. The close
  // procedure relies on this: "save, then shut down".
  void finish() {
    poll_timer_.stop();
    reopen_timer_.stop();
    const QDeadlineTimer deadline(kFinishBudgetMs);
    while (writable() && !deadline.hasExpired()) {
      drain();
      if (writer_.idle() && !w_.has_tx()) break;
      if (!writer_.wait_written(static_cast<int>(deadline.remainingTime())) && !writer_.idle()) {
        break;
      }
    }
    w_.drop_queued();
    writer_.detach();
    quit();
  }

 private:
  bool writable() const { return port_.isOpen() && !failing_; }
  bool ready() const { return writable() && !w_.stop_flag_.load(); }

  void open_step() {
    if (w_.stop_flag_.load() || port_.isOpen()) return;
    const PortLocation where = resolve_port(w_.cfg_.port);
    QString error = where.error;
    if (error.isEmpty()) {
      port_.setPortName(where.device);
      port_.setBaudRate(w_.cfg_.baud);
      port_.setDataBits(QSerialPort::Data8);
      port_.setParity(QSerialPort::NoParity);
      port_.setStopBits(QSerialPort::OneStop);
      port_.setFlowControl(QSerialPort::NoFlowControl);
      if (port_.open(QIODevice::ReadWrite)) {
        port_.clear(QSerialPort::AllDirections);
        failing_ = false;
        backoff_s_ = kInitialBackoffS;
        writer_.attach(port_);
        w_.set_port_open(true);
        w_.report(QStringLiteral("%1: CONNECTED %2 @ %3")
                      .arg(w_.cfg_.name, w_.cfg_.port)
                      .arg(w_.cfg_.baud));
        on_ready_read();
        drain();
        schedule_poll();
        return;
      }
      error = port_.errorString();
    }
    w_.report(QStringLiteral("%1: CONNECT ERROR: %2").arg(w_.cfg_.name, error));
    pause(backoff_s_);
    backoff_s_ = std::min(kMaxBackoffS, backoff_s_ * kBackoffFactor);
  }

  void pause(double seconds) {
    const auto ms = w_.timing_.wait_for(seconds);
    reopen_timer_.start(std::max<long long>(0, ms.count()));
  }

  // After an I/O error: nothing that was waiting for this port may reach the board later.
  void close_step() {
    poll_timer_.stop();
    w_.set_port_open(false);
    writer_.detach();
    if (port_.isOpen()) port_.close();
    w_.report(QStringLiteral("%1: DISCONNECTED").arg(w_.cfg_.name));
  }

  // Errors can be raised from inside the port's own calls; the port is closed only after they
  // have returned.
  void request_fail(const QString& reason) {
    if (failing_) return;
    failing_ = true;
    QMetaObject::invokeMethod(
        this, [this, reason] { fail(reason); }, Qt::QueuedConnection);
  }

  void fail(const QString& reason) {
    if (!port_.isOpen()) return;
    w_.report(QStringLiteral("%1: IO ERROR: %2").arg(w_.cfg_.name, reason));
    close_step();
    pause(kIoErrorPauseS);
  }

  void on_ready_read() {
    // The buffers live on between calls so a poll cycle allocates nothing; a handler that ever
    // came back in here would find them taken and use fresh ones.
    std::vector<Frame> frames;
    frames.swap(frames_);
    char data[kReadChunk];
    while (writable() && port_.bytesAvailable() > 0) {
      const qint64 n = port_.read(data, kReadChunk);
      if (n <= 0) break;
      frames.clear();
      parser_.feed(QByteArrayView(data, n), frames);
      for (const Frame& frame : frames) {
        const char bytes[5] = {'[', static_cast<char>(frame.id), static_cast<char>(frame.v1),
                               static_cast<char>(frame.v2), ']'};
        w_.log_.write("RX", QByteArrayView(bytes, 5));
        try {
          if (w_.on_frame_) w_.on_frame_(frame);
        } catch (const std::exception& e) {
          request_fail(QString::fromUtf8(e.what()));
          return;
        } catch (...) {
          request_fail(QStringLiteral("frame handler failed"));
          return;
        }
      }
    }
    frames_.swap(frames);
  }

  // Hands queued frames to the writer while it has room; the rest waits in the queue until the
  // device takes more.
  void drain() {
    QByteArray payload;
    while (writable() && writer_.has_room() && w_.take_tx(&payload)) writer_.write(payload, true);
  }

  // Polls keep a fixed grid (last poll + period) so the achieved rate matches the configured one;
  // a poll that comes more than a period late restarts the grid instead of sending a burst.
  void schedule_poll() {
    const double period = w_.period_s_.load();
    if (!ready() || period >= kNoPollPeriodS || !w_.has_poll_cmds()) {
      poll_timer_.stop();
      return;
    }
    const auto due = last_poll_ + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(period));
    const auto remaining = due - Clock::now();
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    poll_timer_.start(static_cast<int>(std::max<long long>(0, ms)));
  }

  void on_poll_timer() {
    if (!ready()) return;
    const double period_s = w_.period_s_.load();
    if (period_s >= kNoPollPeriodS) return;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period_s));
    const auto now = Clock::now();
    const auto due = last_poll_ + period;
    if (now < due) {  // woke early: wait for the rest
      schedule_poll();
      return;
    }
    last_poll_ = (now - due < period) ? due : now;
    QByteArray request;
    if (w_.next_poll(&request)) {
      w_.log_.write("POLL", request);
      writer_.write(request, false);
    }
    schedule_poll();
  }

  SerialBoardWorker& w_;
  QEventLoop& loop_;
  QSerialPort port_;
  FrameParser parser_;
  std::vector<Frame> frames_;
  PortWriter writer_;
  QTimer reopen_timer_;
  QTimer poll_timer_;
  double backoff_s_ = kInitialBackoffS;
  Clock::time_point last_poll_;
  bool failing_ = false;
};

SerialBoardWorker::SerialBoardWorker(BoardConfig cfg, FrameHandler on_frame,
                                     StatusHandler on_status, double poll_hz, WorkerTiming timing)
    : cfg_(std::move(cfg)),
      on_frame_(std::move(on_frame)),
      on_status_(std::move(on_status)),
      timing_(timing.wait_for ? std::move(timing) : WorkerTiming::real()),
      log_(cfg_.name),
      period_s_(period_for(poll_hz)) {
  poll_.cmds = telemetry_poll_cmds();
}

SerialBoardWorker::~SerialBoardWorker() {
  {
    QMutexLocker lock(&tx_mutex_);
    stop_flag_.store(true);
  }
  if (thread_) {
    post_quit();
    thread_->wait();  // never let the thread outlive the callbacks it calls
  }
}

std::vector<QByteArray> SerialBoardWorker::telemetry_poll_cmds() {
  return {build_cmd3('r', 'd', 'A'), build_cmd3('r', 'd', 'B'), build_cmd3('r', 'd', 'a'),
          build_cmd3('r', 'd', 'b')};
}

void SerialBoardWorker::start() {
  if (thread_ && thread_->isRunning()) return;
  if (thread_) thread_->wait();
  stop_flag_.store(false);
  finished_.store(false);
  started_.store(true);
  thread_.reset(QThread::create([this] { run(); }));
  thread_->setObjectName(QStringLiteral("serial %1").arg(cfg_.name));
  thread_->start();
}

void SerialBoardWorker::run() {
  {
    QEventLoop loop;
    LinkSession session(*this, loop);
    {
      QMutexLocker lock(&session_mutex_);
      session_ = &session;
    }
    if (!stop_flag_.load()) {
      session.begin();
      loop.exec();
    }
    QMutexLocker lock(&session_mutex_);
    session_ = nullptr;
  }
  finished_.store(true);
}

void SerialBoardWorker::post_finish() {
  QMutexLocker lock(&session_mutex_);
  if (session_ != nullptr) {
    LinkSession* session = session_;
    QMetaObject::invokeMethod(
        session, [session] { session->finish(); }, Qt::QueuedConnection);
  }
}

void SerialBoardWorker::post_quit() {
  QMutexLocker lock(&session_mutex_);
  if (session_ != nullptr) {
    LinkSession* session = session_;
    QMetaObject::invokeMethod(
        session, [session] { session->quit(); }, Qt::QueuedConnection);
  }
}

void SerialBoardWorker::stop() {
  {
    QMutexLocker lock(&tx_mutex_);  // a send either got in before this or is refused
    stop_flag_.store(true);
  }
  if (thread_) {
    post_finish();
    thread_->wait(QDeadlineTimer(1500));
  }
  report(QStringLiteral("%1: DISCONNECTED").arg(cfg_.name));
}

void SerialBoardWorker::join() {
  if (thread_) thread_->wait();
}

bool SerialBoardWorker::thread_alive() const {
  return started_.load() && !finished_.load();
}

bool SerialBoardWorker::send(const QByteArray& payload) {
  bool accepted = false;
  {
    QMutexLocker lock(&tx_mutex_);
    if (!stop_flag_.load() && thread_alive() && port_open_.load()) {
      log_.write("TXQ", payload);
      tx_queue_.push_back(payload);
      accepted = true;
    }
  }
  if (!accepted) {
    log_.write("TX_DROP", payload);
    return false;
  }
  wake();
  return true;
}

void SerialBoardWorker::set_port_open(bool open) {
  {
    QMutexLocker lock(&tx_mutex_);
    port_open_.store(open);
  }
  if (!open) drop_queued();
}

void SerialBoardWorker::drop_queued() {
  std::deque<QByteArray> dropped;
  {
    QMutexLocker lock(&tx_mutex_);
    dropped.swap(tx_queue_);
  }
  for (const QByteArray& payload : dropped) log_.write("TX_DROP", payload);
}

bool SerialBoardWorker::has_tx() const {
  QMutexLocker lock(&tx_mutex_);
  return !tx_queue_.empty();
}

void SerialBoardWorker::wake() {
  if (wake_pending_.exchange(true)) return;  // one wake-up in flight serves every queued frame
  QMutexLocker lock(&session_mutex_);
  if (session_ == nullptr) {
    wake_pending_.store(false);  // the session drains the queue once the port opens
    return;
  }
  LinkSession* session = session_;
  QMetaObject::invokeMethod(
      session, [session] { session->wake(); }, Qt::QueuedConnection);
}

void SerialBoardWorker::set_poll_cmds(std::vector<QByteArray> cmds) {
  {
    QMutexLocker lock(&poll_mutex_);
    poll_.cmds = std::move(cmds);
    poll_.index = 0;
  }
  wake();
}

std::vector<QByteArray> SerialBoardWorker::poll_cmds() const {
  QMutexLocker lock(&poll_mutex_);
  return poll_.cmds;
}

bool SerialBoardWorker::has_poll_cmds() const {
  QMutexLocker lock(&poll_mutex_);
  return !poll_.cmds.empty();
}

void SerialBoardWorker::set_poll_hz(double hz) {
  if (!std::isfinite(hz)) return;  // NaN and infinities are not rates
  period_s_.store(hz <= 0 ? kNoPollPeriodS : period_for(hz));
  wake();
}

bool SerialBoardWorker::next_poll(QByteArray* out) {
  QMutexLocker lock(&poll_mutex_);
  if (poll_.cmds.empty()) return false;
  if (poll_.index >= poll_.cmds.size()) poll_.index = 0;
  *out = poll_.cmds[poll_.index];
  poll_.index = (poll_.index + 1) % poll_.cmds.size();
  return true;
}

bool SerialBoardWorker::take_tx(QByteArray* out) {
  QMutexLocker lock(&tx_mutex_);
  if (tx_queue_.empty()) return false;
  *out = std::move(tx_queue_.front());
  tx_queue_.pop_front();
  return true;
}

void SerialBoardWorker::report(const QString& text) const {
  if (!on_status_) return;
  try {
    on_status_(text);
  } catch (...) {
    // a failing status receiver must not take the link down
  }
}

}  // namespace velmarin
