/*
 * Reads the board's parameters back into the editor fields while keeping a log. start replaces the
 * worker's poll commands with read requests; on_frame_worker logs incoming frames and queues the
 * expected ones to apply_frame, which writes the fields and counts ids until the read-back is
 * complete or timeout ends it. The log, expected_, values_ and warnings_ are shared between
 * threads and need lock_; received_ is used without it, on the object's own thread. A process-wide
 * registry lets exit_hook close the logs of running read-backs.
 */
#include "board/readback.h"

#include <QMutexLocker>
#include <algorithm>

#include "board/board_controller.h"
#include "board/wire.h"
#include "motion/modes.h"

namespace velmarin {

namespace {

// Guards the registry set. Where both locks are needed, this one is taken before a Readback's
// lock_, as in exit_hook; the reverse order could deadlock.
QMutex g_registry_mutex;
QSet<Readback*>& registry() {
  static QSet<Readback*> live;
  return live;
}

QList<char> ids_of(const char* ids) {
  QList<char> out;
  for (const char* p = ids; *p != '\0'; ++p) out << *p;
  return out;
}

QString id_text(int id) {
  if (id >= 32 && id <= 126) return QString(QChar(id));
  return QStringLiteral("0x") + QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

Readback::Readback(BoardController& board) : QObject(&board), board_(board) {
  timeout_timer_.setSingleShot(true);
  QObject::connect(&timeout_timer_, &QTimer::timeout, this, [this] { timeout(); });
  QMutexLocker lock(&g_registry_mutex);
  registry().insert(this);
}

Readback::~Readback() {
  {
    // Leaving the registry comes first: exit_hook holds this mutex for its whole walk, so
    // afterwards it can no longer reach an object being destroyed.
    QMutexLocker lock(&g_registry_mutex);
    registry().remove(this);
  }
  QMutexLocker lock(&lock_);
  close_with_marker_locked();
}

QString Readback::log_path() const {
  QMutexLocker lock(&lock_);
  return log_.path();
}

QList<char> Readback::effective_ids() const {
  if (motor_filter_ == 1) return ids_of(wire::kMotor1Ids);
  if (motor_filter_ == 2) return ids_of(wire::kMotor2Ids);
  return ids_of(wire::kReadbackIds);
}

// Counts against the current share, so ids that arrived before the read-back was limited to one
// motor drop out if they belong to the other.
int Readback::received_count() const {
  const QList<char> ids = effective_ids();
  return static_cast<int>(std::count_if(ids.begin(), ids.end(), [this](char id) {
    return received_.contains(static_cast<unsigned char>(id));
  }));
}

void Readback::maybe_start() {
  if (!board_.has_worker() || !board_.connected()) return;
  // Stays at monitor if display_to_code throws, so a mode text it cannot convert does not block
  // the read-back.
  QString code = QStringLiteral("monitor");
  try {
    const QString shown = board_.var_mode.get().trimmed();
    code = display_to_code(shown.isEmpty() ? QStringLiteral("Monitor") : shown, board_.language());
  } catch (...) {
  }
  if (code != QLatin1String("monitor") || active()) return;
  start();
}

void Readback::start() {
  const auto worker = board_.worker();
  if (!worker || !board_.connected()) return;
  // On a restart the worker may still be polling read requests, so commands saved earlier are kept
  // and not overwritten with those.
  if (!saved_poll_cmds_) {
    std::vector<QByteArray> current = worker->poll_cmds();
    saved_poll_cmds_ = current.empty() ? SerialBoardWorker::telemetry_poll_cmds() : current;
  }
  {
    QMutexLocker lock(&lock_);
    log_.close();
    abort_marker_written_ = false;
    if (log_.open(board_.board_name())) {
      log_.line(QStringLiteral("# RB start: board=%1 port=%2 baud=%3")
                    .arg(board_.board_name(), board_.connection_port())
                    .arg(board_.connection_baud()));
      log_.flush();
      // The marker is written up front, and the flag set below keeps close_with_marker_locked from
      // adding a second one.
      log_.line(ReadbackLog::kAbortMarker);
      log_.flush();
      abort_marker_written_ = log_.is_open();
    }
    expected_.clear();
    for (char id : ids_of(wire::kReadbackRequestIds)) {
      expected_.insert(static_cast<unsigned char>(id));
    }
    values_.clear();
    warnings_.clear();
  }
  received_.clear();
  fpwm_other_khz_.reset();
  // Set after the state is reset, so the worker thread accepts no frame against old sets, and
  // before the new requests go out, so early answers are not lost.
  active_.store(true);
  board_.post_arduino_status(QStringLiteral("Read-Back: start (0/%1)").arg(effective_ids().size()),
                             0);

  std::vector<QByteArray> requests;
  for (char id : ids_of(wire::kReadbackRequestIds)) requests.push_back(wire::read_request(id));
  worker->set_poll_cmds(requests);
  {
    QMutexLocker lock(&lock_);
    log_.line(readback_timestamp() + QStringLiteral(" RB poll_cmds set: ") +
              QLatin1String(wire::kReadbackRequestIds));
    log_.flush();
  }
  // The first answer may take 2500 ms; after each new counted id apply_frame shortens the wait to
  // 200 ms.
  timeout_timer_.start(2500);
}

bool Readback::on_frame_worker(const Frame& frame) {
  if (!active_.load()) return false;
  QMutexLocker lock(&lock_);
  if (!active_.load()) return false;
  // While the log is open, unexpected frames are recorded too; only expected ids are handed on.
  if (log_.is_open()) record_locked(frame);
  if (!expected_.contains(frame.id)) return false;
  // The frame is captured by value, and with this as the context object Qt drops the queued call
  // if the Readback is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, frame] { apply_frame(frame); }, Qt::QueuedConnection);
  return true;
}

// The caller must hold lock_. Odd values only add a warning and do not stop the frame from being
// logged or handed on. A divider answer of 0/0 draws two warnings, as 0 / 16 = 0 is also below 1.
void Readback::record_locked(const Frame& f) {
  values_[f.id] = Values{f.v1, f.v2, f.word()};
  const bool is_div = f.id == wire::kDividerAnswer;
  const bool is_fpwm = f.id == wire::kPwmFreq;
  if ((is_div || is_fpwm) && f.v1 == 0 && f.v2 == 0) {
    warnings_ << QStringLiteral("no-response suspect for %1 (0/0/0)").arg(QChar(f.id));
  }
  if (is_div) {
    const int div = wire::divider_from_answer(f.v1);
    if (div < 1 || div > 10) {
      warnings_ << QStringLiteral("divider out of range: %1 (expected 1..10)").arg(div);
    }
  }
  if (is_fpwm && (f.v1 < 1 || f.v1 > 100)) {
    warnings_ << QStringLiteral("fpwm kHz out of range: %1 (expected 1..100)").arg(f.v1);
  }
  log_.line(QStringLiteral("%1 RX %2 v1=%3 v2=%4 word=%5")
                .arg(readback_timestamp(), id_text(f.id))
                .arg(f.v1)
                .arg(f.v2)
                .arg(f.word()));
}

void Readback::apply_frame(const Frame& frame) {
  if (!active_.load()) return;  // a late hand-over after the finish or an abort
  {
    QMutexLocker lock(&lock_);
    if (!expected_.contains(frame.id)) return;
  }
  const char id = static_cast<char>(frame.id);
  if (id == wire::kPwmFreq) {
    take_pwm_frequency(frame);
    return;
  }
  if (!effective_ids().contains(id))
    return;  // limited to the other motor: neither written nor counted
  write_fields(frame);
  board_.tuning().tune_store_snapshots();
  const bool is_new = !received_.contains(frame.id);
  received_.insert(frame.id);
  const int received = received_count();
  // The total depends on the share: 16 ids without a filter, 8 for motor 1, 7 for motor 2.
  const int expected = static_cast<int>(effective_ids().size());
  board_.post_arduino_status(QStringLiteral("Read-Back: %1/%2").arg(received).arg(expected), 0);
  if (received < expected) {
    // Only a new id extends the wait: the requests keep cycling, so re-arming on repeats would
    // keep a read-back with a never-answered id running for ever.
    if (is_new) timeout_timer_.start(200);
    return;
  }
  finish(true, {});
}

// The board's PWM frequencies: motors 1-2 into the editor, the other timer kept so that a frequency
// frame never changes it. Board-wide, so a read-back limited to one motor leaves it alone.
void Readback::take_pwm_frequency(const Frame& f) {
  if (motor_filter_ != 0) return;
  {
    ChangeTracker::Suppress quiet(board_.changes());
    board_.params().v_fpwm_khz.set(QString::number(f.v1));
    board_.changes().ui_dirty = false;
  }
  fpwm_other_khz_ = f.v2;
}

// Gains use the whole word, the other settings single bytes whose order matters: in a dead zone
// frame v1 is the dead zone and v2 the PWM rev.
void Readback::write_fields(const Frame& f) {
  ChangeTracker& changes = board_.changes();
  ParamFields& p = board_.params();
  {
    ChangeTracker::Suppress quiet(changes);
    const QString word = QString::number(f.word());
    const QString v1 = QString::number(f.v1);
    const QString v2 = QString::number(f.v2);
    switch (f.id) {
      case wire::kKp1:
        p.v_kp1.set(word);
        break;
      case wire::kKi1:
        p.v_ki1.set(word);
        break;
      case wire::kKd1:
        p.v_kd1.set(word);
        break;
      case wire::kKs1:
        p.v_ks1.set(word);
        break;
      case wire::kKp2:
        p.v_kp2.set(word);
        break;
      case wire::kKi2:
        p.v_ki2.set(word);
        break;
      case wire::kKd2:
        p.v_kd2.set(word);
        break;
      case wire::kKs2:
        p.v_ks2.set(word);
        break;
      case wire::kPwm1:
        p.v_pwmmin1.set(v1);
        p.v_pwmmax1.set(v2);
        break;
      case wire::kPwm2:
        p.v_pwmmin2.set(v1);
        p.v_pwmmax2.set(v2);
        break;
      case wire::kDeadRev1:
        p.v_dead1.set(v1);
        p.v_pwmrev1.set(v2);
        break;
      case wire::kDeadRev2:
        p.v_dead2.set(v1);
        p.v_pwmrev2.set(v2);
        break;
      case wire::kLimClip1:
        p.v_lim1.set(v1);
        p.v_clip1.set(v2);
        break;  // limit first
      case wire::kLimClip2:
        p.v_lim2.set(v1);
        p.v_clip2.set(v2);
        break;
      case wire::kDividerAnswer: {
        const QString div = QString::number(wire::divider_from_answer(f.v1));
        p.v_div1.set(div);
        p.v_div2.set(div);
        break;
      }
      default:
        break;  // 'Z' only acknowledges
    }
    // Values just read from the board are no user edits, so the flag is cleared after the writes.
    changes.ui_dirty = false;
  }
}

void Readback::timeout() {
  if (!active()) return;
  QList<char> missing;
  for (char id : effective_ids()) {
    if (!received_.contains(static_cast<unsigned char>(id))) missing << id;
  }
  std::sort(missing.begin(), missing.end(), [](char a, char b) {
    return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
  });
  // Limiting a running read-back to one motor can leave nothing outstanding: that is complete.
  finish(missing.isEmpty(), missing);
}

void Readback::abort() {
  {
    // Only a running read-back gets the marker. Clearing expected_ under the lock makes
    // on_frame_worker refuse further frames even before active_ drops below.
    QMutexLocker lock(&lock_);
    if (active_.load()) close_with_marker_locked();
    log_.close();
    expected_.clear();
  }
  timeout_timer_.stop();
  active_.store(false);
  received_.clear();
  motor_filter_ = 0;
}

// The caller must hold lock_. With no open log this does nothing, so it can be called repeatedly.
void Readback::close_with_marker_locked() {
  if (!log_.is_open()) return;
  if (!abort_marker_written_) {
    log_.line(ReadbackLog::kAbortMarker);
    abort_marker_written_ = true;
  }
  log_.flush();
  log_.close();
}

void Readback::exit_hook() {
  QMutexLocker registry_lock(&g_registry_mutex);
  for (Readback* rb : registry()) {
    // An exception from one log must not keep the remaining read-backs from being closed.
    try {
      QMutexLocker lock(&rb->lock_);
      if (rb->active_.load()) rb->close_with_marker_locked();
    } catch (...) {
    }
  }
}

}  // namespace velmarin
