/*
 * Moves queued payloads and periodic polls out to a serial board and its frames back in, and
 * decides when to reopen the port or act next. It has no loop of its own: a session calls in on
 * events and sleeps for the times returned. Payloads leave the worker's queue only when the gate
 * lets them, and each decoded frame goes to the gate and the worker's handler before the queue is
 * tried again. Errors are only noted and signalled; the session must then call fail(), which
 * closes the port.
 */
#include "link/link_core.h"

#include <QDeadlineTimer>
#include <cmath>

#include "link/port_names.h"
#include "link/serial_board_worker.h"

namespace velmarin {

namespace {

constexpr double kInitialBackoffS = 0.5;
constexpr double kMaxBackoffS = 5.0;
constexpr double kBackoffFactor = 1.5;
constexpr double kIoErrorPauseS = 0.2;
// Of stop()'s 1.5 s, the time given to writing what was queued before it.
constexpr int kFinishBudgetMs = 1200;

}  // namespace

LinkCore::LinkCore(SerialBoardWorker& worker, PortWriter::Wakeups wakeups,
                   std::function<void()> on_failing, std::function<void()> on_due_changed)
    : w_(worker),
      on_failing_(std::move(on_failing)),
      on_due_changed_(std::move(on_due_changed)),
      port_([this](const QString& reason) { request_fail(reason); }),
      writer_(
          worker.log_, [this](const QString& reason) { request_fail(reason); }, [this] { drain(); },
          wakeups),
      backoff_s_(kInitialBackoffS),
      last_poll_(Clock::now()) {}

LinkCore::~LinkCore() {
  writer_.detach();
  port_.close();
  w_.set_port_open(false);
}

bool LinkCore::stopping() const {
  return w_.stop_flag_.load();
}

std::optional<std::chrono::milliseconds> LinkCore::open_step() {
  // An empty result means there is nothing to wait for: the port is open or the worker is
  // stopping, and the caller tells these apart with is_open().
  if (stopping() || port_.is_open()) return std::nullopt;
  const PortLocation where = resolve_port(w_.cfg_.port);
  QString error = where.error;
  if (error.isEmpty()) {
    if (port_.open(where.device, w_.cfg_.baud)) {
      failing_ = false;
      backoff_s_ = kInitialBackoffS;
      gate_.reset();
      recheck_at_.reset();
      writer_.attach(port_);
      w_.set_port_open(true);
      w_.report(LinkEvent::Kind::kOpened, QStringLiteral("%1: CONNECTED %2 @ %3")
                                              .arg(w_.cfg_.name, w_.cfg_.port)
                                              .arg(w_.cfg_.baud));
      return std::nullopt;
    }
    error = port_.error_text();
  }
  w_.report(LinkEvent::Kind::kOpenFailed,
            QStringLiteral("%1: CONNECT ERROR: %2").arg(w_.cfg_.name, error), error);
  // The wait uses the value from before the increase, so repeated failures pass 0.5, 0.75, 1.125
  // and so on, up to 5.0 s; a successful open starts again at 0.5.
  const auto wait = w_.timing_.wait_for(backoff_s_);
  backoff_s_ = std::min(kMaxBackoffS, backoff_s_ * kBackoffFactor);
  return std::max(std::chrono::milliseconds(0), wait);
}

// The first reason wins; later ones are ignored until a successful open clears failing_. Nothing
// is closed here, because the caller may be a port or writer callback or the frame loop in
// received().
void LinkCore::request_fail(const QString& reason) {
  if (failing_) return;
  failing_ = true;
  fail_reason_ = reason;
  if (on_failing_) on_failing_();
}

std::chrono::milliseconds LinkCore::fail() {
  if (port_.is_open()) {
    w_.report(LinkEvent::Kind::kIoError,
              QStringLiteral("%1: IO ERROR: %2").arg(w_.cfg_.name, fail_reason_), fail_reason_);
    close_port();
    w_.report(LinkEvent::Kind::kClosed, QStringLiteral("%1: DISCONNECTED").arg(w_.cfg_.name));
  }
  return std::max(std::chrono::milliseconds(0), w_.timing_.wait_for(kIoErrorPauseS));
}

// After an I/O error: nothing that was waiting for this port may reach the board later.
void LinkCore::close_port() {
  w_.set_port_open(false);
  writer_.detach();
  port_.close();
  gate_.reset();
  recheck_at_.reset();
}

void LinkCore::received(const char* data, qsizetype n) {
  // The frame buffer lives on between calls so a poll cycle allocates nothing; a handler that
  // ever came back in here would find it taken and use a fresh one.
  std::vector<Frame> frames;
  frames.swap(frames_);
  frames.clear();
  parser_.feed(QByteArrayView(data, n), frames);
  for (const Frame& frame : frames) {
    if (!writable()) break;
    gate_.received(frame.id);
    const char bytes[5] = {'[', static_cast<char>(frame.id), static_cast<char>(frame.v1),
                           static_cast<char>(frame.v2), ']'};
    w_.log_.write("RX", QByteArrayView(bytes, 5));
    // A throwing handler becomes a link failure, since Qt does not support exceptions passing
    // through its event loop.
    try {
      if (w_.on_frame_) w_.on_frame_(frame);
    } catch (const std::exception& e) {
      request_fail(QString::fromUtf8(e.what()));
    } catch (...) {
      request_fail(QStringLiteral("frame handler failed"));
    }
  }
  const bool any = !frames.empty();
  frames_.swap(frames);
  // A complete frame may have changed the gate's verdict on a held target, so the queue is tried
  // again at once.
  if (any) drain();
}

void LinkCore::drain() {
  // Cleared first, so a recheck time remains only if this pass ends with a target held for the
  // writer.
  recheck_at_.reset();
  const bool polling = this->polling();
  auto verdict = TargetGate::Verdict::kWrite;
  const auto hold = [&](int motor) {
    verdict = gate_.check(motor, writer_.idle(), writer_.driver_queued(), polling);
    return verdict != TargetGate::Verdict::kWrite;
  };
  QByteArray payload;
  while (writable() && writer_.has_room()) {
    const auto taken = w_.take_tx(&payload, hold);
    if (taken == SerialBoardWorker::Take::kTaken) {
      writer_.write(payload, true);
      gate_.wrote(payload, Clock::now());
      continue;
    }
    // Only a wait for the writer gets a timed recheck. A target held for another reason is looked
    // at again when a frame arrives or another call drains the queue.
    if (taken == SerialBoardWorker::Take::kHeld && verdict == TargetGate::Verdict::kWaitForWriter) {
      recheck_at_ = Clock::now() + TargetGate::kRecheck;
    }
    break;
  }
  if (on_due_changed_) on_due_changed_();
}

void LinkCore::woken() {
  // Cleared before the queue is read; clearing it afterwards could erase a wake raised for a
  // payload added after the last take.
  w_.wake_pending_.store(false);
  if (ready()) drain();
}

bool LinkCore::polling() const {
  return ready() && w_.period_s_.load() < SerialBoardWorker::kNoPollPeriodS && w_.has_poll_cmds();
}

LinkCore::Clock::duration LinkCore::poll_period() const {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(w_.period_s_.load()));
}

std::optional<LinkCore::Clock::time_point> LinkCore::poll_due() const {
  if (!polling()) return std::nullopt;
  const auto grid = last_poll_ + poll_period();
  const auto confirm = gate_.confirmation_due();
  return confirm ? std::min(grid, *confirm) : grid;
}

std::optional<LinkCore::Clock::time_point> LinkCore::next_due() const {
  const auto poll = poll_due();
  if (!recheck_at_ || !ready()) return poll;
  return poll ? std::min(*poll, *recheck_at_) : recheck_at_;
}

void LinkCore::run_due(Clock::time_point now) {
  // Queued payloads go ahead of the poll when both are due.
  if (recheck_at_ && now >= *recheck_at_ && ready()) drain();
  poll_if_due(now);
}

void LinkCore::poll_if_due(Clock::time_point now) {
  const auto due = poll_due();
  if (!due || now < *due) return;  // woke early: wait for the rest
  const auto period = poll_period();
  // With a 33.3 ms period and the last poll at 0, a call at 35 ms stores 33.3, so the next poll is
  // due at 66.7 and the lateness does not add up. A call at 70 ms is more than a period late and
  // stores 70.
  const auto grid = last_poll_ + period;
  // On the grid while it keeps up; a confirming read pulled forward, or a poll more than a
  // period late, restarts it from now.
  last_poll_ = (now >= grid && now - grid < period) ? grid : now;
  QByteArray request;
  // last_poll_ has already moved, so a turn without a request still uses up its slot instead of
  // staying due.
  if (w_.next_poll(&request)) {
    w_.log_.write("POLL", request);
    writer_.write(request, false);
    gate_.wrote(request, now);
  }
}

void LinkCore::finish() {
  const QDeadlineTimer deadline(kFinishBudgetMs);
  QByteArray payload;
  // Each round fills the writer, then waits for it to make room, with all rounds sharing one
  // deadline. It ends early once the writer is idle and the queue empty, or when a wait fails with
  // bytes still pending.
  while (writable() && !deadline.hasExpired()) {
    // Everything queued before stop leaves, targets included: nothing is polled any more, so
    // no answer could let a held target go.
    while (writable() && writer_.has_room() &&
           w_.take_tx(&payload) == SerialBoardWorker::Take::kTaken) {
      writer_.write(payload, true);
    }
    if (writer_.idle() && !w_.has_tx()) break;
    if (!writer_.wait_written(static_cast<int>(deadline.remainingTime())) && !writer_.idle()) {
      break;
    }
  }
  // Whatever did not leave within the budget is discarded.
  w_.drop_queued();
  writer_.detach();
}

}  // namespace velmarin
