// What a send did on the board, as the board reports it: the comparison of a verification's
// answers with what was sent, and after an outage the comparison of the fresh read-back with what
// was applied since the last EEPROM save, with the texts that tell the user.
#include "board/readback/readback_verify.h"

#include <algorithm>

#include "board/params/wire.h"
#include "i18n/strings.h"

namespace velmarin {

namespace {

// The fixed name of what was done, the same in every language (like the other command names).
QString what_was_done(Verification::Kind kind) {
  // Saves never get here: verification_text hands them to save_text, so the second text stands for
  // a safe apply alone.
  return kind == Verification::Kind::kFullApply ? QStringLiteral("APPLIED (full params)")
                                                : QStringLiteral("APPLIED SAFE");
}

QString problems_text(const QString& lang, const VerifyResult& r) {
  // Each wrong value gets its own part, while all silent keys share one: kp1 sent as 120 but held
  // as 100, with ki1 and kd1 silent, gives two parts.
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
  // Silence must be tested first: a save that sent no values has nothing to compare, so its result
  // is clean even when the board never replied.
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
  // Built once, on the first call. Two keys share an id where one frame carries both values, so
  // asking for pwmmin1 also brings pwmmax1.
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
  // The ids are collected first and then picked out of the request list, which sets the order and
  // removes repeats: pwmmin1 and pwmmax1 put the same id in twice, and it comes out once. Keys
  // without an id are skipped.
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
  // Driven by what was sent, so extra answers are ignored and each sent key lands in exactly one
  // list. Values are compared as text, not as numbers. An empty `sent` gives a clean result.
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
    // A key without an answer is not counted as lost, since silence does not show what the board
    // holds. With kp1 applied as 120 and answered as 100, the entry is kp1, 120, 100.
    if (answered.contains(key) && answered.value(key) != applied_unsaved.value(key)) {
      lost.append({key, applied_unsaved.value(key), answered.value(key)});
    }
  }
  return lost;
}

QString verification_text(const QString& lang, const Verification& v, const VerifyResult& r,
                          bool any_answer) {
  QString text;
  // Only a save looks at any_answer; after an apply, silence shows up as sent keys listed under
  // unanswered.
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

QString unsent_edits_text(const QString& lang, const QList<ParamProblem>& invalid,
                          const QStringList& valid) {
  // Valid keys alone give no text: they are held back only because of an invalid one.
  if (invalid.isEmpty()) return {};
  QString text = fill(tr(lang, QStringLiteral("sav_invalid_not_sent")),
                      {{"items", problem_texts(invalid, lang).join(QStringLiteral("; "))}});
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
  const QString key = count_key(QStringLiteral("board_lost_changes"), n);
  return fill(
      tr(lang, key),
      {{"board", board}, {"n", QString::number(n)}, {"changes", items.join(QStringLiteral(", "))}});
}

VerifiedValues take_verified(const Verification& v, const ParamSet& answered, bool any_answer,
                             const std::optional<ParamSet>& baseline,
                             const ParamSet& applied_unsaved) {
  VerifiedValues out;
  out.baseline = baseline;
  out.applied_unsaved = applied_unsaved;
  for (const QString& key : v.sent.keys()) {
    if (!answered.contains(key)) continue;
    const QString held = answered.value(key);
    // Empty without a baseline, so any non-empty answer then counts as changed by this tool. A key
    // already in applied_unsaved takes the new answer even when it equals the baseline, because
    // the baseline follows the working memory and not the EEPROM.
    const QString before = baseline ? baseline->value(key) : QString();
    // Values that differ from the old baseline are what this tool changed on the board.
    if (out.applied_unsaved.contains(key) || held != before) out.applied_unsaved.set(key, held);
    // With baseline kp1=100 and 120 sent, an answer of 120 moves the baseline to 120 and lists kp1
    // in `moved`. An answer of 100 moves nothing, so the edit still differs from the baseline and
    // stays pending.
    if (out.baseline && before != held) {
      out.baseline->set(key, held);
      out.moved << key;
    }
  }
  if (!out.baseline && answered.complete()) {
    out.baseline = answered;
    out.moved = answered.keys();
  }
  out.saved = v.kind == Verification::Kind::kSave && any_answer;
  // Must follow the loop, which may just have added values that this same save sent.
  if (out.saved) out.applied_unsaved = ParamSet();
  return out;
}

}  // namespace velmarin
