#include "board/readback/readback.h"

#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <utility>

#include "board/board_log.h"
#include "board/params/wire.h"
#include "common/best_effort.h"
#include "i18n/strings.h"
#include "link/serial_board_worker.h"

namespace velmarin {

namespace {

// How long a verification's result stays on the status line.
constexpr int kCleanResultMs = 15000;
constexpr int kTroubleResultMs = 30000;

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

Readback::Readback(BoardContext& board, ParamFields& params, ChangeTracker& changes,
                   TuningEditor& tuning)
    : board_(board), params_(params), changes_(changes), tuning_(tuning) {
  timeout_timer_.setSingleShot(true);
  QObject::connect(&timeout_timer_, &QTimer::timeout, this, [this] { timeout(); });
  queue_timer_.setSingleShot(true);
  QObject::connect(&queue_timer_, &QTimer::timeout, this, [this] { start_next_queued(); });
  QMutexLocker lock(&g_registry_mutex);
  registry().insert(this);
}

Readback::~Readback() {
  {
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
  if (verify_) return request_ids_;
  if (motor_filter_ == 1) return ids_of(wire::kMotor1Ids);
  if (motor_filter_ == 2) return ids_of(wire::kMotor2Ids);
  return ids_of(wire::kReadbackIds);
}

int Readback::received_count() const {
  const QList<char> ids = effective_ids();
  return static_cast<int>(std::count_if(ids.begin(), ids.end(), [this](char id) {
    return received_.contains(static_cast<unsigned char>(id));
  }));
}

void Readback::maybe_start(bool in_monitor, const std::optional<QSet<QString>>& keep_edits) {
  if (!keep_edits) unfinished_kept_.clear();  // a new connection: earlier edits were re-read
  if (!board_.has_worker() || !in_monitor || active()) return;
  start_with(keep_edits);
}

void Readback::start() {
  start_with(std::nullopt);
}

void Readback::start_with(const std::optional<QSet<QString>>& keep_edits) {
  if (active()) return;
  kept_ = keep_edits;
  if (kept_) unfinished_kept_ = *kept_;
  begin(ids_of(wire::kReadbackRequestIds));
}

bool Readback::begin(const QList<char>& requests) {
  const auto worker = board_.worker();
  if (!worker) return false;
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
      log_.line(ReadbackLog::kAbortMarker);
      log_.flush();
      abort_marker_written_ = log_.is_open();
    }
    expected_.clear();
    for (char id : requests) expected_.insert(static_cast<unsigned char>(id));
    values_.clear();
    warnings_.clear();
  }
  request_ids_ = requests;
  received_.clear();
  confirm_asked_.clear();
  verify_any_answer_ = false;
  fpwm_other_khz_.reset();
  held_pwm_answer_.reset();
  answered_ = ParamSet();
  start_values_ = collect_params(params_).params;
  any_answer_.store(false);
  active_.store(true);
  const QString ids_text = QString::fromLatin1(QByteArray(requests.data(), requests.size()));
  if (verify_) {
    board_.post_arduino_status(
        fill(board_.translate(QStringLiteral("verify_progress")),
             {{"n", QStringLiteral("0")}, {"total", QString::number(effective_ids().size())}}),
        0);
  } else {
    board_.post_arduino_status(
        QStringLiteral("Read-Back: start (0/%1)").arg(effective_ids().size()), 0);
  }

  std::vector<QByteArray> polls;
  for (char id : requests) polls.push_back(wire::read_request(id));
  worker->set_poll_cmds(polls);
  {
    QMutexLocker lock(&lock_);
    log_.line(readback_timestamp() + QStringLiteral(" RB poll_cmds set: ") + ids_text);
    if (verify_) {
      log_.line(QStringLiteral("# RB verify: %1 sent=%2")
                    .arg(verification_label(verify_->kind), verify_->sent.keys().join(u',')));
    }
    log_.flush();
  }
  // A board that resets when its port opens is silent while its boot loader runs: the wait for
  // the first answer is longer than the wait that follows it.
  arm_timeout(kFirstAnswerWaitMs);
  return true;
}

void Readback::on_first_answer() {
  if (active() && received_.isEmpty()) arm_timeout(kAfterFirstAnswerMs);
}

// The requests keep cycling, so an id that was lost is asked again within one cycle of the
// request list: wait that long (and a little) for the next new id. Repeats never re-arm, so a
// never-answered id cannot keep a read-back running.
void Readback::arm_after_new_id() {
  const auto worker = board_.worker();
  const double period_s = worker ? worker->poll_period_s() : 1.0 / 30.0;
  const double cycle_s =
      period_s * static_cast<double>(std::max<qsizetype>(1, request_ids_.size()));
  const double wait_ms = std::min(cycle_s * 1000.0, 60000.0) + kAfterCycleMs;
  arm_timeout(static_cast<int>(std::ceil(wait_ms)));
}

void Readback::arm_timeout(int ms) {
  timeout_timer_.start(ms);
  answer_deadline_ = QDeadlineTimer(ms);
}

void Readback::stop_timeout() {
  timeout_timer_.stop();
  answer_deadline_ = QDeadlineTimer(QDeadlineTimer::Forever);
}

bool Readback::on_frame_worker(const Frame& frame) {
  if (!active_.load()) return false;
  if (!any_answer_.exchange(true)) {
    QMetaObject::invokeMethod(
        this, [this] { on_first_answer(); }, Qt::QueuedConnection);
  }
  QMutexLocker lock(&lock_);
  if (!active_.load()) return false;
  if (log_.is_open()) record_locked(frame);
  if (!expected_.contains(frame.id)) return false;
  QMetaObject::invokeMethod(
      this, [this, frame] { apply_frame(frame); }, Qt::QueuedConnection);
  return true;
}

void Readback::record_locked(const Frame& f) {
  values_[f.id] = ReadbackAnswer{f.v1, f.v2, f.word()};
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
  if (verify_) {
    verify_frame(frame);
    return;
  }
  const char id = static_cast<char>(frame.id);
  if (id == wire::kPwmFreq) {
    take_pwm_frequency(frame);
    return;
  }
  if (!effective_ids().contains(id))
    return;  // limited to the other motor: neither written nor counted
  write_fields(frame);
  const bool is_new = !received_.contains(frame.id);
  received_.insert(frame.id);
  const int received = received_count();
  const int expected = static_cast<int>(effective_ids().size());
  board_.post_arduino_status(QStringLiteral("Read-Back: %1/%2").arg(received).arg(expected), 0);
  if (received < expected) {
    if (is_new) arm_after_new_id();
    return;
  }
  finish(true, {});
}

// The board's PWM frequencies: motors 1-2 into the editor, the other timer kept so that a frequency
// frame never changes it. Board-wide, so a read-back limited to one motor leaves them alone; it
// holds the answer for the case that it is widened to both motors before it ends.
void Readback::take_pwm_frequency(const Frame& f) {
  if (motor_filter_ != 0) {
    held_pwm_answer_ = f;
    return;
  }
  held_pwm_answer_.reset();
  {
    ChangeTracker::Suppress quiet(changes_);
    params_.v_fpwm_khz.set(QString::number(f.v1));
  }
  answered_.set(QStringLiteral("fpwm_khz"), QString::number(f.v1));
  fpwm_other_khz_ = f.v2;
}

void Readback::widen_to_both_motors() {
  if (verify_) {
    full_after_verify_ = true;  // the restore follows once the board has been checked
    return;
  }
  motor_filter_ = 0;
  if (const std::optional<Frame> held = held_pwm_answer_; held && active())
    take_pwm_frequency(*held);
}

namespace {

// The parameter keys one answer reports, with their values as the board sent them. The PWM
// frequency answer reports motors 1-2 first (its second value is the board's other timer).
QList<std::pair<QString, int>> answer_values(const Frame& f) {
  switch (f.id) {
    case wire::kKp1:
      return {{"kp1", f.word()}};
    case wire::kKi1:
      return {{"ki1", f.word()}};
    case wire::kKd1:
      return {{"kd1", f.word()}};
    case wire::kKs1:
      return {{"ks1", f.word()}};
    case wire::kKp2:
      return {{"kp2", f.word()}};
    case wire::kKi2:
      return {{"ki2", f.word()}};
    case wire::kKd2:
      return {{"kd2", f.word()}};
    case wire::kKs2:
      return {{"ks2", f.word()}};
    case wire::kPwm1:
      return {{"pwmmin1", f.v1}, {"pwmmax1", f.v2}};
    case wire::kPwm2:
      return {{"pwmmin2", f.v1}, {"pwmmax2", f.v2}};
    case wire::kDeadRev1:
      return {{"dead1", f.v1}, {"pwmrev1", f.v2}};
    case wire::kDeadRev2:
      return {{"dead2", f.v1}, {"pwmrev2", f.v2}};
    // Limit before clip: the editor's clip rule looks at the limit already written.
    case wire::kLimClip1:
      return {{"lim1", f.v1}, {"clip1", f.v2}};
    case wire::kLimClip2:
      return {{"lim2", f.v1}, {"clip2", f.v2}};
    case wire::kDividerAnswer:
      return {{"fpid_div", wire::divider_from_answer(f.v1)}};
    case wire::kPwmFreq:
      return {{"fpwm_khz", f.v1}};
    default:
      return {};  // 'Z' only acknowledges
  }
}

}  // namespace

// Writes an answer into the editor and keeps it as what the board reported. Neither the dirty
// flag nor the other motor's snapshot is touched: the user may hold edits elsewhere. After an
// outage the fields the user had edited keep the edit, which stays pending over the new baseline.
void Readback::write_fields(const Frame& f) {
  ParamFields& p = params_;
  TuningEditor& tuning = tuning_;
  ChangeTracker::Suppress quiet(changes_);
  for (const auto& [key, value] : answer_values(f)) {
    const QString text = QString::number(value);
    answered_.set(key, text);
    const bool kept = kept_ && kept_->contains(key);
    if (ObservableText* field = p.field(key); field && !kept) field->set(text);
    if (key == QLatin1String("fpid_div")) {
      if (!kept) p.v_div2.set(text);
      tuning.store_snapshot_value(1, QStringLiteral("div"), text);
      tuning.store_snapshot_value(2, QStringLiteral("div"), text);
    } else {
      tuning.store_snapshot_value(key.right(1).toInt(), key.chopped(1), text);
    }
  }
}

// A differing first answer may answer a request that left before the frames it checks: the id is
// asked again (the requests cycle) and the second answer counts. An equal answer counts at once.
void Readback::verify_frame(const Frame& f) {
  verify_any_answer_ = true;
  QList<std::pair<QString, QString>> values;
  for (const auto& [key, value] : answer_values(f)) values.append({key, QString::number(value)});
  const bool differs = std::any_of(values.begin(), values.end(), [this](const auto& kv) {
    return verify_->sent.contains(kv.first) && verify_->sent.value(kv.first) != kv.second;
  });
  if (differs && !confirm_asked_.contains(f.id)) {
    confirm_asked_.insert(f.id);
    arm_after_new_id();
    return;
  }
  TuningEditor& tuning = tuning_;
  for (const auto& [key, text] : values) {
    answered_.set(key, text);
    if (key == QLatin1String("fpid_div")) {
      tuning.store_snapshot_value(1, QStringLiteral("div"), text);
      tuning.store_snapshot_value(2, QStringLiteral("div"), text);
    } else if (key != QLatin1String("fpwm_khz")) {
      tuning.store_snapshot_value(key.right(1).toInt(), key.chopped(1), text);
    }
  }
  if (f.id == wire::kPwmFreq) fpwm_other_khz_ = f.v2;
  const bool is_new = !received_.contains(f.id);
  received_.insert(f.id);
  const int received = received_count();
  const int expected = static_cast<int>(effective_ids().size());
  board_.post_arduino_status(
      fill(board_.translate(QStringLiteral("verify_progress")),
           {{"n", QString::number(received)}, {"total", QString::number(expected)}}),
      0);
  if (received < expected) {
    if (is_new) arm_after_new_id();
    return;
  }
  finish(true, {});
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

// The log's closing lines, the poll list given back, the status line and the baseline: the ending
// is decided from what arrived (end_read_back), and only carried out here.
void Readback::finish(bool ok, const QList<char>& missing) {
  if (verify_) {
    finish_verification(ok);
    return;
  }
  stop_timeout();
  active_.store(false);
  ReadbackEndInput in;
  in.board_name = board_.board_name();
  in.ok = ok;
  in.missing = missing;
  in.received = received_count();
  in.expected = static_cast<int>(effective_ids().size());
  in.motor = std::exchange(motor_filter_, 0);
  in.answered = answered_;
  in.start_values = start_values_;
  in.baseline = changes_.baseline();
  ReadbackEnding ending;
  {
    QMutexLocker lock(&lock_);
    in.answers = values_;
    in.warnings = warnings_;
    ending = end_read_back(in);
    if (log_.is_open()) write_log_ending_locked(ending.log);
    log_.close();
  }
  give_back_poll_list();
  board_.post_arduino_status(ending.status, ending.status_ms);
  if (ending.baseline_change == BaselineChange::kFull) {
    changes_.take_read_back(ending.baseline, fpwm_other_khz_);
  } else if (ending.baseline_change == BaselineChange::kMotor) {
    changes_.set_baseline(ending.baseline);
  }
  for (const QString& line : ending.apply_safe_log) board_.write_apply_safe_log(line);
  if (ending.result == ReadbackResult::kOk && in.motor == 0 && kept_) report_lost_changes();
  kept_.reset();
  if (ok) unfinished_kept_.clear();  // an incomplete read-back leaves them to the next one
  finish_editor_state();
  start_next_queued();
}

void Readback::write_log_ending_locked(const ReadbackLogEnding& ending) {
  for (const QString& line : ending.head) log_.line(line);
  log_.flush();
  if (ending.drop_abort_marker && log_.is_open()) {
    log_.remove_abort_marker();
    abort_marker_written_ = false;
  }
  for (const QString& line : ending.tail) log_.line(line);
  log_.flush();
}

void Readback::give_back_poll_list() {
  if (auto worker = board_.worker(); worker && saved_poll_cmds_)
    worker->set_poll_cmds(*saved_poll_cmds_);
}

// Whatever way a read-back ended, the badge and the highlights are brought up to date, and the
// editor counts as unchanged only when nothing in it differs from what the board holds.
void Readback::finish_editor_state() {
  changes_.refresh_dirty_from_baseline();
  changes_.schedule_pending_highlight(10);
  changes_.request_evaluation(10);
}

// A verification cut off here reports what it had: the keys the board did not confirm stay
// pending. Verifications still waiting are reported unverified.
void Readback::abort() {
  {
    QMutexLocker lock(&lock_);
    if (active_.load()) close_with_marker_locked();
    log_.close();
    expected_.clear();
  }
  stop_timeout();
  queue_timer_.stop();
  const bool was_active = active_.exchange(false);
  received_.clear();
  motor_filter_ = 0;
  full_after_verify_ = false;
  kept_.reset();
  const std::optional<Verification> running = std::exchange(verify_, std::nullopt);
  QList<Verification> waiting = std::exchange(queued_, {});
  if (running) complete_verification(*running, answered_, verify_any_answer_);
  for (Verification& v : waiting) {
    resolve_sent(v);
    complete_verification(v, ParamSet(), false);
  }
  if (was_active || !waiting.isEmpty()) finish_editor_state();
}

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
    best_effort(lcBoard(), "closing a read-back log at exit", [rb] {
      QMutexLocker lock(&rb->lock_);
      if (rb->active_.load()) rb->close_with_marker_locked();
    });
  }
}

// --- verifications: read-backs limited to what a send carried ---

void Readback::verify(Verification v, int delay_ms) {
  supersede(v.sent);
  v.not_before = QDeadlineTimer(std::max(0, delay_ms));
  queued_.append(std::move(v));
  start_next_queued();
  // At once, not after the usual delay: a second press must not send the same values again.
  changes_.request_evaluation(ChangeTracker::kNow);
}

void Readback::supersede(const ParamSet& newer) {
  auto drop = [&newer](Verification& v) {
    for (const QString& key : newer.keys()) {
      if (v.sent.contains(key) && v.sent.value(key) != newer.value(key)) v.sent.remove(key);
    }
  };
  if (verify_) drop(*verify_);
  for (Verification& v : queued_) drop(v);
}

ParamSet Readback::in_flight() const {
  ParamSet all;
  auto add = [&all](const Verification& v) {
    for (const QString& key : v.sent.keys()) all.set(key, v.sent.value(key));
  };
  if (verify_) add(*verify_);
  for (const Verification& v : queued_) add(v);
  return all;
}

void Readback::resolve_sent(Verification& v) const {
  if (v.kind != Verification::Kind::kSave) return;
  ParamSet all = changes_.applied_unsaved();
  for (const QString& key : v.sent.keys()) all.set(key, v.sent.value(key));
  v.sent = all;
}

void Readback::start_next_queued() {
  queue_timer_.stop();
  while (!active() && !queued_.isEmpty()) {
    const qint64 wait = queued_.first().not_before.remainingTime();
    if (wait > 0) {
      queue_timer_.start(static_cast<int>(wait));
      return;
    }
    Verification v = queued_.takeFirst();
    resolve_sent(v);
    QList<char> ids = read_ids_for(v.sent.keys());
    // Nothing to compare after a save: one answer still shows the board got past it.
    if (ids.isEmpty()) ids << wire::kDividerAnswer;
    motor_filter_ = 0;
    kept_.reset();
    answered_ = ParamSet();
    verify_ = std::move(v);
    if (begin(ids)) return;
    const Verification failed = std::move(*verify_);
    verify_.reset();
    complete_verification(failed, ParamSet(), false);
  }
}

void Readback::end_save_pause() {
  if (!queued_.isEmpty()) queued_.first().not_before = QDeadlineTimer(0);
  start_next_queued();
}

void Readback::finish_verification(bool ok) {
  stop_timeout();
  active_.store(false);
  const int received = received_count();
  const int expected = static_cast<int>(effective_ids().size());
  {
    QMutexLocker lock(&lock_);
    if (log_.is_open()) {
      write_log_ending_locked(
          readback_log_ending(board_.board_name(), ok, received, expected, values_, warnings_));
    }
    log_.close();
  }
  give_back_poll_list();
  const Verification v = std::move(*verify_);
  verify_.reset();
  complete_verification(v, answered_, verify_any_answer_);
  finish_editor_state();
  if (std::exchange(full_after_verify_, false)) start();
  start_next_queued();
}

// What the board reported moves the baseline and the record of what is applied and not saved.
void Readback::take_verified_values(const Verification& v, const ParamSet& answered,
                                    bool any_answer) {
  const VerifiedValues taken =
      take_verified(v, answered, any_answer, changes_.baseline(), changes_.applied_unsaved());
  if (taken.baseline && !taken.moved.isEmpty()) {
    changes_.set_baseline(*taken.baseline);
    board_.write_apply_safe_log(QStringLiteral("baseline moved to what the board reported: ") +
                                taken.moved.join(u','));
  }
  if (fpwm_other_khz_ && answered.contains(QStringLiteral("fpwm_khz")))
    changes_.set_fpwm_other_khz(fpwm_other_khz_);
  if (taken.saved) {
    changes_.note_saved_to_eeprom();
  } else {
    changes_.set_applied_unsaved(taken.applied_unsaved);
  }
}

void Readback::complete_verification(const Verification& v, const ParamSet& answered,
                                     bool any_answer) {
  const VerifyResult r = compare_with_board(v.sent, answered);
  take_verified_values(v, answered, any_answer);
  const bool clean = r.clean() && any_answer;
  QStringList mismatched;
  for (const VerifyMismatch& m : r.mismatched) mismatched << m.key;
  const QString lang = board_.language();
  const QString shown = verification_text(lang, v, r, any_answer);
  board_.write_apply_safe_log(QStringLiteral("VERIFY %1 verified=%2 mismatched=%3 no_answer=%4: %5")
                                  .arg(verification_label(v.kind), join_keys(r.verified),
                                       join_keys(mismatched), join_keys(r.unanswered),
                                       verification_text(QStringLiteral("en"), v, r, any_answer)));
  board_.status().post_arduino_result(shown, clean ? kCleanResultMs : kTroubleResultMs);
  if (!v.popup) return;
  if (clean && v.unsent_invalid.isEmpty()) {
    board_.prompter().information(QStringLiteral("EEPROM"), shown);
  } else {
    board_.prompter().warning(QStringLiteral("EEPROM"), shown);
  }
}

// After an outage: a value applied since the last save that the board no longer holds means the
// board restarted from its EEPROM, so it holds its EEPROM values again and nothing applied and
// unsaved is left on it.
void Readback::report_lost_changes() {
  ChangeTracker& changes = changes_;
  const QList<LostChange> lost = lost_changes(changes.applied_unsaved(), answered_);
  if (lost.isEmpty()) {
    if (!changes.applied_unsaved().keys().isEmpty()) {
      board_.write_apply_safe_log(QStringLiteral("unsaved changes still on the board: ") +
                                  changes.applied_unsaved().keys().join(u','));
    }
    return;
  }
  const QString lang = board_.language();
  board_.status().post_arduino_result(lost_changes_text(lang, board_.shown_name(), lost),
                                      kTroubleResultMs);
  board_.write_apply_safe_log(lost_changes_text(QStringLiteral("en"), board_.board_name(), lost));
  if (changes.note_board_restarted()) {
    board_.write_apply_safe_log(
        QStringLiteral("EEPROM marker cleared: the board holds its EEPROM values again"));
  }
}

}  // namespace velmarin
