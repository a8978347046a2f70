#include "board/sending/safe_send.h"

#include <QMap>
#include <algorithm>

#include "board/params/wire.h"
#include "board/sending/change_classes.h"

namespace velmarin {

namespace {

// The board keeps its present reverse PWM: a dead-zone frame carries the baseline's value as its
// second byte, never an unapplied edit.
long long baseline_rev(const ParamSet& baseline, const ParamSet& current, const QString& key) {
  if (baseline.contains(key)) return baseline.value(key).toLongLong();
  if (current.contains(key)) return current.value(key).toLongLong();
  return 0;
}

// What one safe send handed to the worker.
struct SafeFrames {
  QStringList labels;  // the groups sent, for the log
  ParamSet sent;       // every value the frames carried
  int queued = 0;
  int refused = 0;
};

// Queues the frames of every group with a safe change, in wire order. A frame carries two values,
// so a group goes out whole: all three gains of a motor, both PWM limits, limit and clip, and a
// dead zone with the baseline's reverse PWM.
SafeFrames queue_safe_groups(BoardContext& board, const QStringList& safe, const ParamSet& now,
                             long long rev1, long long rev2) {
  SafeFrames out;
  auto v = [&now](const char* key) { return now.value(QLatin1String(key)).toLongLong(); };
  auto any = [&safe](std::initializer_list<const char*> keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const char* k) { return safe.contains(QLatin1String(k)); });
  };
  auto count = [&out](bool ok) { ++(ok ? out.queued : out.refused); };
  auto gains = [&](const char* label, const char* const(&keys)[3], const char(&letters)[3]) {
    if (!any({keys[0], keys[1], keys[2]})) return;
    for (int i = 0; i < 3; ++i) {
      count(board.send_word(letters[i], v(keys[i])));
      out.sent.set(QLatin1String(keys[i]), QString::number(v(keys[i])));
    }
    out.labels << QLatin1String(label);
  };
  // `keys`: the two keys the frame carries, in frame order.
  auto pair = [&](bool when, char letter, std::pair<const char*, const char*> keys, long long a,
                  long long b, const char* label) {
    if (!when) return;
    count(board.send_byte_pair(letter, a, b));
    out.sent.set(QLatin1String(keys.first), QString::number(a));
    out.sent.set(QLatin1String(keys.second), QString::number(b));
    out.labels << QLatin1String(label);
  };
  gains("D/G/J", {"kp1", "ki1", "kd1"}, {wire::kKp1, wire::kKi1, wire::kKd1});
  gains("E/H/K", {"kp2", "ki2", "kd2"}, {wire::kKp2, wire::kKi2, wire::kKd2});
  pair(any({"pwmmin1", "pwmmax1"}), wire::kPwm1, {"pwmmin1", "pwmmax1"}, v("pwmmin1"), v("pwmmax1"),
       "P");
  pair(any({"pwmmin2", "pwmmax2"}), wire::kPwm2, {"pwmmin2", "pwmmax2"}, v("pwmmin2"), v("pwmmax2"),
       "Q");
  pair(any({"dead1"}), wire::kDeadRev1, {"dead1", "pwmrev1"}, v("dead1"), rev1, "V(dead)");
  pair(any({"dead2"}), wire::kDeadRev2, {"dead2", "pwmrev2"}, v("dead2"), rev2, "W(dead)");
  pair(any({"lim1", "clip1"}), wire::kLimClip1, {"lim1", "clip1"}, v("lim1"), v("clip1"), "S");
  pair(any({"lim2", "clip2"}), wire::kLimClip2, {"lim2", "clip2"}, v("lim2"), v("clip2"), "T");
  return out;
}

}  // namespace

SafeSend::SafeSend(BoardContext& board, ParamFields& params, ChangeTracker& changes,
                   Readback& readback)
    : board_(board), params_(params), changes_(changes), readback_(readback) {}

bool SafeSend::may_start() {
  Prompter& ask = board_.prompter();
  if (!board_.has_worker()) {
    ask.warning(board_.translate(QStringLiteral("popup_need_connect_title")),
                board_.translate(QStringLiteral("popup_need_connect_msg")));
    return false;
  }
  if (!changes_.has_baseline()) {
    ask.warning(board_.translate(QStringLiteral("apply_title")),
                board_.translate(QStringLiteral("apply_need_readback")));
    return false;
  }
  return true;
}

SafeSendOutcome SafeSend::apply_safe_send(const QStringList& changed, ParamSet* sent) {
  if (!may_start()) return SafeSendOutcome::kRefused;
  Prompter& ask = board_.prompter();
  const Collected current = collect_params(params_);
  if (!current.errors.isEmpty()) {
    ask.error(board_.translate(QStringLiteral("validation_title")),
              problem_texts(current.problems, board_.language()).mid(0, 6).join("; "));
    return SafeSendOutcome::kRefused;
  }

  const ChangeClasses classes = classify_changes(changed);
  const ParamSet old_baseline = *changes_.baseline();
  const ParamSet& now = current.params;
  const long long rev1 = baseline_rev(old_baseline, now, QStringLiteral("pwmrev1"));
  const long long rev2 = baseline_rev(old_baseline, now, QStringLiteral("pwmrev2"));
  const SafeFrames frames = queue_safe_groups(board_, classes.safe, now, rev1, rev2);

  if (frames.refused > 0) {
    // Nothing is claimed as applied: the baseline stays and the edits stay pending. Frames that
    // did go out may have changed the board's working values, which EEPROM does not hold yet.
    if (frames.queued > 0) changes_.note_partly_sent();
    board_.write_apply_safe_log(QStringLiteral("SAFE_APPLY_FAILED tx_drop"));
    ask.warning(board_.translate(QStringLiteral("apply_title")),
                board_.translate(QStringLiteral("apply_tx_drop")));
    return SafeSendOutcome::kDropped;
  }
  changes_.note_editor_sent();
  changes_.clear_ini_pending(QStringLiteral("after_apply_safe"));
  board_.write_apply_safe_log(
      QStringLiteral("SAFE_APPLY safe=%1 risky_preserved=%2 sent_frames=%3 preserved_pwmrev1=%4 "
                     "preserved_pwmrev2=%5")
          .arg(join_keys(classes.safe), join_keys(classes.risky), join_keys(frames.labels))
          .arg(rev1)
          .arg(rev2));
  board_.post_arduino_status(QStringLiteral("APPLIED SAFE (selected params sent)"));
  // The baseline moves to what the board reports; risky changes were not sent and stay pending.
  if (sent != nullptr) {
    *sent = frames.sent;
  } else {
    Verification check;
    check.kind = Verification::Kind::kSafeApply;
    check.sent = frames.sent;
    readback_.verify(std::move(check));
  }
  changes_.request_evaluation(50);
  return SafeSendOutcome::kSent;
}

}  // namespace velmarin
