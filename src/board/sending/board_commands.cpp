#include "board/sending/board_commands.h"

#include <array>

#include "board/board_log.h"
#include "board/params/wire.h"
#include "board/sending/change_classes.h"
#include "common/best_effort.h"
#include "i18n/strings.h"

namespace velmarin {

// The values of a full send, per motor in the order of ParamFields::motor_fields (the divider
// is board-wide and kept apart).
enum MotorValue { kKp, kKi, kKd, kKs, kPwmMin, kPwmMax, kPwmRev, kLim, kClip, kDead, kMotorValues };
struct FullSet {
  int fpwm = 0;
  int div = 0;
  std::array<std::array<int, kMotorValues>, 2> motor{};  // [0]: motor 1
};

BoardCommands::BoardCommands(BoardContext& board, ParamFields& params, ChangeTracker& changes,
                             Readback& readback, SafeSend& safe_send)
    : board_(board),
      params_(params),
      changes_(changes),
      readback_(readback),
      safe_send_(safe_send) {}

namespace {

// The board stores its EEPROM for about 150 ms and reads nothing meanwhile; its values are read
// back once that is over.
constexpr int kSavePauseMs = 300;

// Key -> the value a full send carries for it (the PWM frequency only when it goes out).
ParamSet full_set_values(const FullSet& v, bool with_fpwm) {
  static const char* const kNames[kMotorValues] = {"kp",     "ki",     "kd",  "ks",   "pwmmin",
                                                   "pwmmax", "pwmrev", "lim", "clip", "dead"};
  ParamSet out;
  for (int motor : {1, 2}) {
    for (int i = 0; i < kMotorValues; ++i) {
      out.set(QLatin1String(kNames[i]) + QString::number(motor),
              QString::number(v.motor[motor - 1][i]));
    }
  }
  out.set(QStringLiteral("fpid_div"), QString::number(v.div));
  if (with_fpwm) out.set(QStringLiteral("fpwm_khz"), QString::number(v.fpwm));
  return out;
}

// What an EEPROM save finds pending: the safe send's keys, or, when a field is invalid, nothing
// to send and the edits that stay behind.
struct PendingForSave {
  QStringList changed;  // to send first
  QList<ParamProblem> invalid;
  QStringList held_back;  // valid edits not sent because others are invalid
};

PendingForSave pending_for_save(ParamFields& params, const ChangeTracker& changes,
                                const Readback& readback) {
  PendingForSave out;
  try {
    const Collected c = collect_params(params);
    const QStringList diff = changes.diff_from_baseline(c.params);
    if (!c.errors.isEmpty()) {
      out.invalid = c.problems;
      if (changes.has_baseline()) out.held_back = diff;
      return out;
    }
    // A value already on its way and being read back is not sent a second time.
    const ParamSet in_flight = readback.in_flight();
    for (const QString& key : diff) {
      if (!in_flight.contains(key) || in_flight.value(key) != c.params.value(key)) {
        out.changed << key;
      }
    }
  } catch (...) {
    log_caught(lcBoard(), "finding the edits an EEPROM save sends first");
    out = PendingForSave{};  // then only `sav` goes out
  }
  return out;
}

}  // namespace

bool BoardCommands::require_worker() {
  if (board_.has_worker()) return true;
  board_.prompter().warning(board_.translate(QStringLiteral("popup_need_connect_title")),
                            board_.translate(QStringLiteral("popup_need_connect_msg")));
  return false;
}

namespace {

// Reads values [first, last) of one motor, as the user sees them labelled; the first refused
// value throws FieldError.
void read_motor_values(ParamFields& f, int motor, int first, int last, FullSet& v) {
  static const char* const kLabels[kMotorValues] = {
      "Kp", "Ki", "Kd", "Ks", "PWMmin", "PWMmax", "PWMrev", "Max Limits", "Clip Input", "Deadzone"};
  const auto fields = f.motor_fields(motor);
  for (int i = first; i < last; ++i) {
    const QString label = QLatin1String(kLabels[i]) + QStringLiteral(" M%1").arg(motor);
    v.motor[motor - 1][i] = read_int_field(*fields[i], label, 0, i <= kKs ? 65535 : 255);
  }
}

}  // namespace

bool BoardCommands::read_full_set(FullSet& v) {
  ParamFields& f = params_;
  try {
    const IntRange fpwm = full_apply_range(QStringLiteral("fpwm_khz"));
    const IntRange div = full_apply_range(QStringLiteral("fpid_div"));
    v.fpwm = read_int_field(f.v_fpwm_khz, QStringLiteral("Fpwm (kHz)"), fpwm.lo, fpwm.hi);
    v.div = read_int_field(f.v_div1, QStringLiteral("Fpid divider"), div.lo, div.hi);
    // The divider is one board-wide value; motor 2's column only mirrors it.
    if (f.v_div2.get().trimmed() != f.v_div1.get().trimmed()) {
      f.v_div2.set(f.v_div1.get());
      board_.post_arduino_status(QStringLiteral("Auto-fix: Fpid divider synced (board-wide)"),
                                 8000);
    }
    read_motor_values(f, 1, kKp, kPwmMin, v);  // gains of motor 1, then of motor 2,
    read_motor_values(f, 2, kKp, kPwmMin, v);
    read_motor_values(f, 1, kPwmMin, kMotorValues, v);  // then the bytes of each motor
    read_motor_values(f, 2, kPwmMin, kMotorValues, v);
  } catch (const FieldError& e) {
    board_.prompter().error(board_.translate(QStringLiteral("validation_title")),
                            e.problem().text(board_.language()));
    return false;
  }
  return true;
}

// The limit is where the board cuts the motor out; a clip below it would let targets reach the
// cut-out, so the clip sent is raised to the limit (and the field shows it).
void BoardCommands::fix_clips(FullSet& v) {
  ParamFields& f = params_;
  for (int motor : {1, 2}) {
    int& clip = v.motor[motor - 1][kClip];
    const int lim = v.motor[motor - 1][kLim];
    if (clip >= lim) continue;
    clip = lim;
    (motor == 1 ? f.v_clip1 : f.v_clip2).set(QString::number(lim));
    board_.post_arduino_status(
        QStringLiteral("Auto-fix: Clip Input M%1 -> %2 (>= Max Limits)").arg(motor).arg(lim), 8000);
  }
}

bool BoardCommands::apply_full() {
  if (!require_worker()) return false;
  FullSet v;
  if (!read_full_set(v)) return false;
  fix_clips(v);
  bool any_queued = false;
  bool fpwm_sent = false;
  if (!queue_full_set(v, &any_queued, &fpwm_sent)) {
    // Nothing is claimed as applied. Frames that did go out may have changed the board's working
    // values, which its EEPROM does not hold yet.
    if (any_queued) changes_.note_partly_sent();
    board_.write_apply_safe_log(QStringLiteral("FULL_APPLY_FAILED tx_drop"));
    board_.prompter().warning(board_.translate(QStringLiteral("apply_title")),
                              board_.translate(QStringLiteral("apply_tx_drop")));
    return false;
  }
  changes_.note_editor_sent();
  board_.post_arduino_status(QStringLiteral("APPLIED (full params sent)"), 5000);
  // Queued is not done: the board's answers move the baseline.
  Verification check;
  check.kind = Verification::Kind::kFullApply;
  check.sent = full_set_values(v, fpwm_sent);
  readback_.verify(std::move(check));
  return true;
}

bool BoardCommands::queue_full_set(const FullSet& v, bool* any_queued, bool* fpwm_sent) {
  using namespace wire;
  const auto& m1 = v.motor[0];
  const auto& m2 = v.motor[1];
  int refused = 0;
  int queued = 0;
  auto count = [&](bool ok) { ++(ok ? queued : refused); };
  count(board_.send_word(kKp1, m1[kKp]));
  count(board_.send_word(kKi1, m1[kKi]));
  count(board_.send_word(kKd1, m1[kKd]));
  count(board_.send_word(kKs1, m1[kKs]));
  count(board_.send_word(kKp2, m2[kKp]));
  count(board_.send_word(kKi2, m2[kKi]));
  count(board_.send_word(kKd2, m2[kKd]));
  count(board_.send_word(kKs2, m2[kKs]));
  count(board_.send_byte_pair(kPwm1, m1[kPwmMin], m1[kPwmMax]));
  count(board_.send_byte_pair(kPwm2, m2[kPwmMin], m2[kPwmMax]));
  count(board_.send_byte_pair(kDeadRev1, m1[kDead], m1[kPwmRev]));
  count(board_.send_byte_pair(kDeadRev2, m2[kDead], m2[kPwmRev]));
  count(board_.send_byte_pair(kLimClip1, m1[kLim], m1[kClip]));
  count(board_.send_byte_pair(kLimClip2, m2[kLim], m2[kClip]));
  count(board_.send_byte_pair(kDivider, v.div, 0));
  // The PWM frequency is sent only when the user changed it against what the board holds: a
  // board running at another frequency is never switched as a side effect of other edits. The
  // second value keeps the board's other timer as it reported it.
  const auto& baseline = changes_.baseline();
  const QString fpwm = QString::number(v.fpwm);
  if (baseline && baseline->value(QStringLiteral("fpwm_khz")) == fpwm) {
    board_.write_apply_safe_log(QStringLiteral("fpwm unchanged, not sent"));
  } else {
    count(board_.send_byte_pair(kPwmFreq, v.fpwm, changes_.fpwm_other_khz().value_or(v.fpwm)));
    *fpwm_sent = true;
  }
  *any_queued = queued > 0;
  return refused == 0;
}

void BoardCommands::enable_board() {
  if (!require_worker()) return;
  if (!board_.send_command(wire::enable_command())) {
    board_.report_not_sent(QStringLiteral("Enable (ena)"));
    return;
  }
  board_.post_arduino_status(QStringLiteral("ENABLE sent"), 5000);
  emit enabled();
}

bool BoardCommands::save_eeprom(bool show_popup) {
  if (!require_worker()) return false;
  const PendingForSave pending = pending_for_save(params_, changes_, readback_);
  ParamSet sent;
  // The safe send tells the user itself when it refuses or could not send.
  if (!pending.changed.isEmpty() &&
      safe_send_.apply_safe_send(pending.changed, &sent) != SafeSendOutcome::kSent) {
    return false;
  }
  if (!board_.send_command(wire::save_command())) {
    board_.report_not_sent(QStringLiteral("Save EEPROM (sav)"));
    return false;
  }
  Verification check;
  check.kind = Verification::Kind::kSave;
  check.sent = sent;
  check.unsent_invalid = pending.invalid;
  check.unsent_valid = pending.held_back;
  check.popup = show_popup;
  if (!pending.invalid.isEmpty()) {
    // Only `sav` went out: the board stored what it already holds, not these edits.
    board_.write_apply_safe_log(
        QStringLiteral("SAV_WITHOUT_PENDING_EDITS invalid=%1 held_back=%2")
            .arg(problem_texts(pending.invalid, QStringLiteral("en")).join(QStringLiteral("; ")),
                 join_keys(pending.held_back)));
  }
  const QString lang = board_.language();
  const QString unsent = unsent_edits_text(lang, pending.invalid, pending.held_back);
  const QString sent_text = board_.translate(QStringLiteral("sav_sent"));
  board_.status().post_arduino_result(
      unsent.isEmpty() ? sent_text : sent_text + QStringLiteral(" \u2014 ") + unsent, 0);
  readback_.verify(std::move(check), kSavePauseMs);
  return true;
}

}  // namespace velmarin
