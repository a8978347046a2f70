/*
 * Carries frames from callers on different threads to the one thread that runs the board's link
 * session. A send queues its payload under tx_mutex_ and then wakes the session; take_tx and
 * next_poll hand out what to write next. The session is published in session_ under session_mutex_
 * only while run() owns it, so wake, post_finish and post_quit can reach it from other threads.
 * Stopping sets the flag first, then posts, then waits for the thread.
 */
#include "link/serial_board_worker.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>
#include <cmath>

#include "common/best_effort.h"
#include "link/link_log.h"
#include "link/link_session.h"
#include "link/target_gate.h"

namespace velmarin {

namespace {

// Rates below 1 Hz count as 1 Hz, so a period is at most one second: 50 Hz gives 0.02 s, 0.2 Hz
// gives 1 s.
double period_for(double hz) {
  return 1.0 / std::max(1.0, hz);
}

}  // namespace

WorkerTiming WorkerTiming::real() {
  return WorkerTiming{[](double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
  }};
}

// log_ takes its name from cfg_, not from cfg, which is moved from by then; this relies on cfg_
// being declared before log_. A timing without wait_for gets the real one.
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
  // The QThread is replaced below, and destroying one whose thread has not fully ended aborts the
  // program.
  if (thread_) thread_->wait();
  stop_flag_.store(false);
  finished_.store(false);
  started_.store(true);
  thread_.reset(QThread::create([this] { run(); }));
  thread_->setObjectName(QStringLiteral("serial %1").arg(cfg_.name));
  thread_->start();
}

std::unique_ptr<LinkSession> SerialBoardWorker::make_session() {
#ifdef _WIN32
  return make_win_link_session(*this);
#else
  if (qEnvironmentVariable("VELMARIN_LINK_LOOP") != QLatin1String("events")) {
    if (auto session = make_poll_link_session(*this)) return session;
  }
  return make_event_link_session(*this);
#endif
}

void SerialBoardWorker::run() {
  {
    std::unique_ptr<LinkSession> session = make_session();
    {
      QMutexLocker lock(&session_mutex_);
      session_ = session.get();
    }
    // The flag is read after session_ is published: a stop that came earlier had no session to
    // post to and is seen here, a later one finds the session.
    if (session && !stop_flag_.load()) session->run();
    // Cleared under the mutex before the session is destroyed at the end of this block, so another
    // thread cannot post to a dead session.
    QMutexLocker lock(&session_mutex_);
    session_ = nullptr;
  }
  finished_.store(true);
}

void SerialBoardWorker::post_finish() {
  QMutexLocker lock(&session_mutex_);
  if (session_ != nullptr) session_->post_finish();
}

void SerialBoardWorker::post_quit() {
  QMutexLocker lock(&session_mutex_);
  if (session_ != nullptr) session_->post_quit();
}

void SerialBoardWorker::stop() {
  {
    QMutexLocker lock(&tx_mutex_);  // a send either got in before this or is refused
    stop_flag_.store(true);
  }
  if (thread_) {
    post_finish();
    // After a time-out the thread may still be running; join() or the destructor waits for its
    // real end.
    thread_->wait(QDeadlineTimer(1500));
  }
  report(LinkEvent::Kind::kClosed, QStringLiteral("%1: DISCONNECTED").arg(cfg_.name));
}

void SerialBoardWorker::join() {
  if (thread_) thread_->wait();
}

bool SerialBoardWorker::thread_alive() const {
  return started_.load() && !finished_.load();
}

bool SerialBoardWorker::send(const QByteArray& payload) {
  return queue_or_refuse(payload, nullptr);
}

bool SerialBoardWorker::send_in_opening(const QByteArray& payload, std::uint64_t opening) {
  return queue_or_refuse(payload, &opening);
}

bool SerialBoardWorker::queue_or_refuse(const QByteArray& payload, const std::uint64_t* opening) {
  bool accepted = false;
  {
    QMutexLocker lock(&tx_mutex_);
    if (!stop_flag_.load() && thread_alive() && port_open_.load() &&
        (opening == nullptr || *opening == openings_.load())) {
      // A target whose motor's previous one still waits replaces it: that one never leaves.
      if (const auto replaced = tx_queue_.push(payload)) log_.write("TX_DROP", *replaced);
      // Logged under the lock, so the TXQ row comes before the row of a later drop of this frame.
      log_.write("TXQ", payload);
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
    if (open) openings_.fetch_add(1);
    port_open_.store(open);
  }
  // The flag is already down, so no send can add a frame behind this drop.
  if (!open) drop_queued();
}

void SerialBoardWorker::drop_queued() {
  std::deque<QByteArray> dropped;
  {
    QMutexLocker lock(&tx_mutex_);
    dropped = tx_queue_.take_all();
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
  session_->post_wake();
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
  // Zero or less sets a period of 1e9 s, which in practice stops the polling; 0.5 Hz still gives
  // one second.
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

SerialBoardWorker::Take SerialBoardWorker::take_tx(QByteArray* out,
                                                   const std::function<bool(int)>& hold) {
  QMutexLocker lock(&tx_mutex_);
  if (tx_queue_.empty()) return Take::kEmpty;
  // The head is held only when nothing but targets waits: with a target for 'A' ahead of a
  // command, the target goes out without asking hold. hold runs under tx_mutex_, which is not
  // recursive, so it must not call send or has_tx.
  if (hold && !tx_queue_.has_other_than_targets()) {
    const int motor = TargetGate::target_motor(tx_queue_.front());
    if (motor >= 0 && hold(motor)) return Take::kHeld;
  }
  *out = tx_queue_.pop_front();
  return Take::kTaken;
}

void SerialBoardWorker::report(LinkEvent::Kind kind, const QString& text,
                               const QString& detail) const {
  if (!on_status_) return;
  // A failing status receiver must not take the link down.
  best_effort(lcLink(), "passing a link event to the board", [&] {
    on_status_(LinkEvent{kind, text, detail});
  });
}

}  // namespace velmarin
