// What a send did on the board, as the board reports it: the verification read-backs, the
// comparison of their answers with what was sent, and after an outage the comparison of the fresh
// read-back with what was applied since the last EEPROM save. Part of Readback.
#include "board/readback/readback_verify.h"

#include <QMutexLocker>
#include <algorithm>

#include "board/params/wire.h"
#include "board/readback/readback.h"
#include "i18n/strings.h"
#include "link/serial_board_worker.h"

namespace velmarin {

namespace {

constexpr int kCleanResultMs = 15000;
constexpr int kTroubleResultMs = 30000;

QString join_or_dash(const QStringList& keys) {
  return keys.isEmpty() ? QStringLiteral("-") : keys.join(u',');
}

// The fixed name of what was done, the same in every language (like the other command names).
QString what_was_done(Verification::Kind kind) {
  return kind == Verification::Kind::kFullApply ? QStringLiteral("APPLIED (full params)")
                                                : QStringLiteral("APPLIED SAFE");
}

QString problems_text(const QString& lang, const VerifyResult& r) {
  QStringList parts;
  for (const VerifyMismatch& m : r.mismatched) {
    parts << fill(tr(lang, QStringLiteral("verify_mismatch")),
                  {{"key", m.key}, {"sent", m.sent}, {"held", m.held}});
  }
  if (!r.unanswered.isEmpty()) {
    parts << fill(tr(lang, QStringLiteral("verify_no_answer")),
                  {{"keys", r.unanswered.join(QStringLiteral(", "))}});
  }
  return parts.join(QStringLiteral("; "));
}

QString save_text(const QString& lang, const VerifyResult& r, bool any_answer) {
  if (!any_answer) return tr(lang, QStringLiteral("sav_no_answer"));
  if (!r.clean()) {
    return fill(tr(lang, QStringLiteral("sav_problems")), {{"problems", problems_text(lang, r)}});
  }
  if (r.verified.isEmpty()) return tr(lang, QStringLiteral("sav_answered"));
  return fill(tr(lang, QStringLiteral("sav_verified")),
              {{"keys", r.verified.join(QStringLiteral(", "))}});
}

}  // namespace

QString verification_label(Verification::Kind kind) {
  switch (kind) {
    case Verification::Kind::kSafeApply:
      return QStringLiteral("safe_apply");
    case Verification::Kind::kFullApply:
      return QStringLiteral("full_apply");
    case Verification::Kind::kSave:
      return QStringLiteral("sav");
  }
  return {};
}

char read_id_for_key(const QString& key) {
  static const QHash<QString, char> ids = {
      {"kp1", wire::kKp1},          {"ki1", wire::kKi1},
      {"kd1", wire::kKd1},          {"ks1", wire::kKs1},
      {"kp2", wire::kKp2},          {"ki2", wire::kKi2},
      {"kd2", wire::kKd2},          {"ks2", wire::kKs2},
      {"pwmmin1", wire::kPwm1},     {"pwmmax1", wire::kPwm1},
      {"pwmmin2", wire::kPwm2},     {"pwmmax2", wire::kPwm2},
      {"dead1", wire::kDeadRev1},   {"pwmrev1", wire::kDeadRev1},
      {"dead2", wire::kDeadRev2},   {"pwmrev2", wire::kDeadRev2},
      {"lim1", wire::kLimClip1},    {"clip1", wire::kLimClip1},
      {"lim2", wire::kLimClip2},    {"clip2", wire::kLimClip2},
      {"fpwm_khz", wire::kPwmFreq}, {"fpid_div", wire::kDividerAnswer}};
  return ids.value(key, '\0');
}

QList<char> read_ids_for(const QStringList& keys) {
  QList<char> wanted;
  for (const QString& key : keys) {
    if (const char id = read_id_for_key(key); id != '\0') wanted << id;
  }
  QList<char> out;
  for (const char* p = wire::kReadbackRequestIds; *p != '\0'; ++p) {
    if (wanted.contains(*p)) out << *p;
  }
  return out;
}

VerifyResult compare_with_board(const ParamSet& sent, const ParamSet& answered) {
  VerifyResult r;
  for (const QString& key : sent.keys()) {
    if (!answered.contains(key)) {
      r.unanswered << key;
    } else if (answered.value(key) == sent.value(key)) {
      r.verified << key;
    } else {
      r.mismatched.append({key, sent.value(key), answered.value(key)});
    }
  }
  return r;
}

QList<LostChange> lost_changes(const ParamSet& applied_unsaved, const ParamSet& answered) {
  QList<LostChange> lost;
  for (const QString& key : applied_unsaved.keys()) {
    if (answered.contains(key) && answered.value(key) != applied_unsaved.value(key)) {
      lost.append({key, applied_unsaved.value(key), answered.value(key)});
    }
  }
  return lost;
}

QString verification_text(const QString& lang, const Verification& v, const VerifyResult& r,
                          bool any_answer) {
  QString text;
  if (v.kind == Verification::Kind::kSave) {
    text = save_text(lang, r, any_answer);
  } else if (r.clean()) {
    text = fill(tr(lang, QStringLiteral("verify_ok")), {{"what", what_was_done(v.kind)}});
  } else {
    text = fill(tr(lang, QStringLiteral("verify_problems")),
                {{"what", what_was_done(v.kind)}, {"problems", problems_text(lang, r)}});
  }
  const QString unsent = unsent_edits_text(lang, v.unsent_invalid, v.unsent_valid);
  return unsent.isEmpty() ? text : text + QStringLiteral(" \u2014 ") + unsent;
}

QString unsent_edits_text(const QString& lang, const QStringList& invalid,
                          const QStringList& valid) {
  if (invalid.isEmpty()) return {};
  QString text = fill(tr(lang, QStringLiteral("sav_invalid_not_sent")),
                      {{"items", invalid.join(QStringLiteral("; "))}});
  if (!valid.isEmpty()) {
    text += QStringLiteral(" ") + fill(tr(lang, QStringLiteral("sav_also_not_sent")),
                                       {{"keys", valid.join(QStringLiteral(", "))}});
  }
  return text;
}

QString lost_changes_text(const QString& lang, const QString& board,
                          const QList<LostChange>& lost) {
  QStringList items;
  for (const LostChange& c : lost) {
    items << QStringLiteral("%1 %2 \u2192 %3").arg(c.key, c.applied, c.held);
  }
  const qsizetype n = lost.size();
  // Polish counts 2-4 (but not 12-14) apart from 5 and more; English reads the same for both.
  const bool few = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
  const QString key = n == 1 ? QStringLiteral("board_lost_changes_one")
                      : few  ? QStringLiteral("board_lost_changes_few")
                             : QStringLiteral("board_lost_changes_many");
  return fill(
      tr(lang, key),
      {{"board", board}, {"n", QString::number(n)}, {"changes", items.join(QStringLiteral(", "))}});
}

// --- Readback: verifications ---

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

// The board's answer is what it holds: the baseline takes it for every key sent (the value sent
// when they agree), and a key without an answer keeps its old baseline, so its edit stays
// pending. Values that differ from the old baseline are what this tool changed in the board's
// working memory; an answered save means the board stored what it holds.
void Readback::take_verified_values(const Verification& v, const ParamSet& answered,
                                    bool any_answer) {
  ChangeTracker& changes = changes_;
  std::optional<ParamSet> base = changes.baseline();
  ParamSet applied = changes.applied_unsaved();
  QStringList moved;
  for (const QString& key : v.sent.keys()) {
    if (!answered.contains(key)) continue;
    const QString held = answered.value(key);
    const QString before = base ? base->value(key) : QString();
    if (applied.contains(key) || held != before) applied.set(key, held);
    if (base && before != held) {
      base->set(key, held);
      moved << key;
    }
  }
  if (!base && answered.complete()) {  // every value reported: as good as a full read-back
    base = answered;
    moved = answered.keys();
  }
  if (base && !moved.isEmpty()) {
    changes.set_baseline(*base);
    board_.write_apply_safe_log(QStringLiteral("baseline moved to what the board reported: ") +
                                moved.join(u','));
  }
  if (fpwm_other_khz_ && answered.contains(QStringLiteral("fpwm_khz")))
    changes.set_fpwm_other_khz(fpwm_other_khz_);
  if (v.kind == Verification::Kind::kSave && any_answer) {
    changes.note_saved_to_eeprom();
  } else {
    changes.set_applied_unsaved(applied);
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
                                  .arg(verification_label(v.kind), join_or_dash(r.verified),
                                       join_or_dash(mismatched), join_or_dash(r.unanswered),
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
  board_.status().post_arduino_result(lost_changes_text(lang, board_.board_name(), lost),
                                      kTroubleResultMs);
  board_.write_apply_safe_log(lost_changes_text(QStringLiteral("en"), board_.board_name(), lost));
  if (changes.note_board_restarted()) {
    board_.write_apply_safe_log(
        QStringLiteral("EEPROM marker cleared: the board holds its EEPROM values again"));
  }
}

}  // namespace velmarin
