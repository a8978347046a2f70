// The safe send: only the safe changes go to the board, group by group; the risky ones stay
// pending. Part of ApplyStateMachine.
#include <QMap>

#include "board/apply_state.h"
#include "board/board_controller.h"
#include "board/wire.h"

namespace velmarin {

namespace {

// The board keeps its present reverse PWM: a dead-zone frame carries the baseline's value as its
// second byte, never an unapplied edit.
long long baseline_rev(const ParamSet& baseline, const ParamSet& current, const QString& key) {
  // The editor's value is used only when the baseline lacks the key, and 0 when both do. Text that
  // is not a number also becomes 0.
  if (baseline.contains(key)) return baseline.value(key).toLongLong();
  if (current.contains(key)) return current.value(key).toLongLong();
  return 0;
}

}  // namespace

// Refused means that nothing was sent: the connection, the baseline and the fields are checked
// before the first frame. Dropped means that a byte pair was not accepted, and the baseline then
// stays as it was. Only Sent moves it.
SafeSendOutcome ApplyStateMachine::apply_safe_send(const QStringList& changed) {
  Prompter& ask = board_.prompter();
  ChangeTracker& changes = board_.changes();
  if (!board_.has_worker()) {
    ask.warning(board_.translate(QStringLiteral("popup_need_connect_title")),
                board_.translate(QStringLiteral("popup_need_connect_msg")));
    return SafeSendOutcome::Refused;
  }
  if (!changes.has_baseline()) {
    ask.warning(board_.translate(QStringLiteral("apply_title")),
                board_.translate(QStringLiteral("apply_need_readback")));
    return SafeSendOutcome::Refused;
  }
  const Collected current = collect_params(board_.params());
  if (!current.errors.isEmpty()) {
    ask.error(board_.translate(QStringLiteral("validation_title")),
              current.errors.mid(0, 6).join("; "));
    return SafeSendOutcome::Refused;
  }

  const ChangeClasses classes = classify_changes(changed);
  // A copy, because set_baseline replaces the tracker's own while the old values are still needed
  // for the reverse PWM and the risky keys.
  const ParamSet old_baseline = *changes.baseline();
  const ParamSet& now = current.params;
  auto v = [&now](const char* key) { return now.value(QLatin1String(key)).toLongLong(); };
  auto any = [&classes](std::initializer_list<const char*> keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const char* k) { return classes.safe.contains(QLatin1String(k)); });
  };
  // With pwmrev1 at 40 in the baseline and edited to 60, a change of dead1 to 8 sends the pair 8,
  // 40.
  const long long rev1 = baseline_rev(old_baseline, now, QStringLiteral("pwmrev1"));
  const long long rev2 = baseline_rev(old_baseline, now, QStringLiteral("pwmrev2"));

  QStringList sent;
  bool pairs_ok = true;
  // One changed gain sends all three of its motor, the unchanged ones with the value in the
  // editor. ks1 is not part of the group.
  if (any({"kp1", "ki1", "kd1"})) {
    board_.send_word(wire::kKp1, v("kp1"));
    board_.send_word(wire::kKi1, v("ki1"));
    board_.send_word(wire::kKd1, v("kd1"));
    sent << QStringLiteral("D/G/J");
  }
  if (any({"kp2", "ki2", "kd2"})) {
    board_.send_word(wire::kKp2, v("kp2"));
    board_.send_word(wire::kKi2, v("ki2"));
    board_.send_word(wire::kKd2, v("kd2"));
    sent << QStringLiteral("E/H/K");
  }
  auto pair = [&](bool when, char letter, long long a, long long b, const char* label) {
    if (!when) return;
    // The send stands left of && so that it still runs after an earlier pair failed; one failure
    // keeps pairs_ok false to the end.
    pairs_ok = board_.send_byte_pair(letter, a, b) && pairs_ok;
    sent << QLatin1String(label);
  };
  pair(any({"pwmmin1", "pwmmax1"}), wire::kPwm1, v("pwmmin1"), v("pwmmax1"), "P");
  pair(any({"pwmmin2", "pwmmax2"}), wire::kPwm2, v("pwmmin2"), v("pwmmax2"), "Q");
  pair(any({"dead1"}), wire::kDeadRev1, v("dead1"), rev1, "V(dead)");
  pair(any({"dead2"}), wire::kDeadRev2, v("dead2"), rev2, "W(dead)");
  pair(any({"lim1", "clip1"}), wire::kLimClip1, v("lim1"), v("clip1"), "S");
  pair(any({"lim2", "clip2"}), wire::kLimClip2, v("lim2"), v("clip2"), "T");

  changes.ui_dirty = false;
  changes.eeprom_dirty = true;
  if (!pairs_ok) {
    log(QStringLiteral("SAFE_APPLY_FAILED tx_drop"));
    return SafeSendOutcome::Dropped;
  }

  ParamSet next = now;
  // Keys that are not safe go back to their old value, so the next comparison still finds them
  // changed: baseline 20 and editor 25 puts 20 into the new baseline, and the edit stays pending.
  for (const QString& key : kParamKeys) {
    if (!is_safe_key(key) && old_baseline.contains(key)) next.set(key, old_baseline.value(key));
  }
  changes.set_baseline(next);
  if (changes.ini_loaded_pending) {
    changes.ini_loaded_pending = false;
    log(QStringLiteral("INI_PENDING_CLEARED after_apply_safe"));
  }
  // The first arg call fills %1 to %3 together; each later one fills the lowest place left, so
  // rev1 must come before rev2.
  log(QStringLiteral("SAFE_APPLY safe=%1 risky_preserved=%2 sent_frames=%3 preserved_pwmrev1=%4 "
                     "preserved_pwmrev2=%5")
          .arg(join_keys(classes.safe), join_keys(classes.risky), join_keys(sent))
          .arg(rev1)
          .arg(rev2));
  board_.post_arduino_status(QStringLiteral("APPLIED SAFE (selected params sent)"));
  schedule_apply_state_eval(50);
  return SafeSendOutcome::Sent;
}

}  // namespace velmarin
