/*
 * Turns the parameter fields into frames for the board and keeps the change flags in step. A full
 * send reads and range-tests the fields into a FullSet, adjusts dependent values, and only then
 * queues frames, so a refused value leaves the board untouched. Saving goes the other way round
 * from editing: pending safe changes are sent first, then the store command. Each operation starts
 * with require_worker, which warns the user when there is no connection.
 */
#include "board/board_commands.h"

#include "board/apply_state.h"
#include "board/board_controller.h"
#include "board/wire.h"
#include "i18n/strings.h"

namespace velmarin {

// The values of a full send, read and range-tested in the order the user sees the fields.
struct FullSet {
  int fpwm = 0, div = 0;
  int kp1 = 0, ki1 = 0, kd1 = 0, ks1 = 0, kp2 = 0, ki2 = 0, kd2 = 0, ks2 = 0;
  int pwmmin1 = 0, pwmmax1 = 0, pwmrev1 = 0, lim1 = 0, clip1 = 0, dead1 = 0;
  int pwmmin2 = 0, pwmmax2 = 0, pwmrev2 = 0, lim2 = 0, clip2 = 0, dead2 = 0;
};

BoardCommands::BoardCommands(BoardController& board) : QObject(&board), board_(board) {}

bool BoardCommands::require_worker() {
  if (board_.has_worker()) return true;
  board_.prompter().warning(board_.translate(QStringLiteral("popup_need_connect_title")),
                            board_.translate(QStringLiteral("popup_need_connect_msg")));
  return false;
}

namespace {

// Reads the four gains of one motor into its half of the set. The label carries the motor, as in
// "Kp M1", for read_int_field to name the field; the limit of 65535 is what a word frame can
// carry.
void read_motor(ParamFields& f, int motor, FullSet& v) {
  const QString m = QStringLiteral(" M%1").arg(motor);
  const bool one = motor == 1;
  auto read = [&m](ObservableText& field, const char* label, int hi) {
    return read_int_field(field, QLatin1String(label) + m, 0, hi);
  };
  (one ? v.kp1 : v.kp2) = read(one ? f.v_kp1 : f.v_kp2, "Kp", 65535);
  (one ? v.ki1 : v.ki2) = read(one ? f.v_ki1 : f.v_ki2, "Ki", 65535);
  (one ? v.kd1 : v.kd2) = read(one ? f.v_kd1 : f.v_kd2, "Kd", 65535);
  (one ? v.ks1 : v.ks2) = read(one ? f.v_ks1 : f.v_ks2, "Ks", 65535);
}

// These values travel two to a frame, one byte each, hence the limit of 255. send_byte_pair masks
// to 8 bits, so an unchecked 256 would go out as 0.
void read_bytes(ParamFields& f, int motor, FullSet& v) {
  const QString m = QStringLiteral(" M%1").arg(motor);
  const bool one = motor == 1;
  auto read = [&m](ObservableText& field, const char* label) {
    return read_int_field(field, QLatin1String(label) + m, 0, 255);
  };
  (one ? v.pwmmin1 : v.pwmmin2) = read(one ? f.v_pwmmin1 : f.v_pwmmin2, "PWMmin");
  (one ? v.pwmmax1 : v.pwmmax2) = read(one ? f.v_pwmmax1 : f.v_pwmmax2, "PWMmax");
  (one ? v.pwmrev1 : v.pwmrev2) = read(one ? f.v_pwmrev1 : f.v_pwmrev2, "PWMrev");
  (one ? v.lim1 : v.lim2) = read(one ? f.v_lim1 : f.v_lim2, "Max Limits");
  (one ? v.clip1 : v.clip2) = read(one ? f.v_clip1 : f.v_clip2, "Clip Input");
  (one ? v.dead1 : v.dead2) = read(one ? f.v_dead1 : f.v_dead2, "Deadzone");
}

}  // namespace

bool BoardCommands::apply_full() {
  if (!require_worker()) return false;
  ParamFields& f = board_.params();
  FullSet v;
  // read_int_field throws FieldError on a refused value, so the first bad field ends the whole
  // send with one message, before any frame is queued.
  try {
    const IntRange fpwm = full_apply_range(QStringLiteral("fpwm_khz"));
    const IntRange div = full_apply_range(QStringLiteral("fpid_div"));
    v.fpwm = read_int_field(f.v_fpwm_khz, QStringLiteral("Fpwm (kHz)"), fpwm.lo, fpwm.hi);
    v.div = read_int_field(f.v_div1, QStringLiteral("Fpid divider"), div.lo, div.hi);
    // The divider is one board-wide value; motor 2's column only mirrors it.
    if (f.v_div2.get().trimmed() != f.v_div1.get().trimmed()) {
      // Motor 1's text wins. Its value has already passed the range test, so an invalid divider is
      // never copied across.
      f.v_div2.set(f.v_div1.get());
      board_.post_arduino_status(QStringLiteral("Auto-fix: Fpid divider synced (board-wide)"),
                                 8000);
    }
    read_motor(f, 1, v);
    read_motor(f, 2, v);
    read_bytes(f, 1, v);
    read_bytes(f, 2, v);
  } catch (const FieldError& e) {
    board_.prompter().error(board_.translate(QStringLiteral("validation_title")), e.message());
    return false;
  }
  // Clip Input may not be below Max Limits. With a limit of 200 and a clip of 150, the clip
  // becomes 200 both in the set to be sent and in the field, so the user sees what goes out; an
  // equal clip is left alone.
  for (int motor : {1, 2}) {
    int& clip = motor == 1 ? v.clip1 : v.clip2;
    const int lim = motor == 1 ? v.lim1 : v.lim2;
    if (clip >= lim) continue;
    clip = lim;
    (motor == 1 ? f.v_clip1 : f.v_clip2).set(QString::number(lim));
    board_.post_arduino_status(
        QStringLiteral("Auto-fix: Clip Input M%1 -> %2 (>= Max Limits)").arg(motor).arg(lim), 8000);
  }
  queue_full_set(v);
  board_.changes().ui_dirty = false;
  // The fields no longer differ from what was sent, but the new values are not yet in EEPROM;
  // save_eeprom clears this flag.
  board_.changes().eeprom_dirty = true;
  board_.post_arduino_status(QStringLiteral("APPLIED (full params sent)"), 5000);
  return true;
}

// Eight word frames and eight byte pairs, 16 in all. The order within a pair matters: minimum
// before maximum, deadzone before reverse, limit before clip. Ranges must have been tested by the
// caller.
void BoardCommands::queue_full_set(const FullSet& v) {
  using namespace wire;
  board_.send_word(kKp1, v.kp1);
  board_.send_word(kKi1, v.ki1);
  board_.send_word(kKd1, v.kd1);
  board_.send_word(kKs1, v.ks1);
  board_.send_word(kKp2, v.kp2);
  board_.send_word(kKi2, v.ki2);
  board_.send_word(kKd2, v.kd2);
  board_.send_word(kKs2, v.ks2);
  board_.send_byte_pair(kPwm1, v.pwmmin1, v.pwmmax1);
  board_.send_byte_pair(kPwm2, v.pwmmin2, v.pwmmax2);
  board_.send_byte_pair(kDeadRev1, v.dead1, v.pwmrev1);
  board_.send_byte_pair(kDeadRev2, v.dead2, v.pwmrev2);
  board_.send_byte_pair(kLimClip1, v.lim1, v.clip1);
  board_.send_byte_pair(kLimClip2, v.lim2, v.clip2);
  // The divider takes the first byte and the second is zero; the frequency below fills both bytes
  // with the same value.
  board_.send_byte_pair(kDivider, v.div, 0);
  board_.send_byte_pair(kPwmFreq, v.fpwm, v.fpwm);
}

void BoardCommands::enable_board() {
  if (!require_worker()) return;
  if (auto w = board_.worker()) w->send(wire::enable_command());
  board_.post_arduino_status(QStringLiteral("ENABLE sent"), 5000);
  emit board_.enabled();  // the motion side starts UDP input when that mode is chosen
}

// Returns true only once the store command is queued. The safe send has to come first, or the
// board would store its old values.
bool BoardCommands::save_eeprom(bool show_popup) {
  if (!require_worker()) return false;
  QStringList changed;
  try {
    const Collected c = collect_params(board_.params());
    // If any field has an error, the list stays empty: no edit is sent, and the save stores what
    // the board already holds.
    if (c.errors.isEmpty()) changed = board_.apply().diff_from_baseline(c.params);
  } catch (...) {
    changed.clear();
  }
  // Any outcome other than Sent cancels the save.
  if (!changed.isEmpty() && board_.apply().apply_safe_send(changed) != SafeSendOutcome::Sent) {
    return false;
  }
  // Fetched again after the safe send, so the command goes to the connection as it is now; holding
  // the shared pointer keeps the worker alive during the call.
  auto w = board_.worker();
  if (!w || !w->send(wire::save_command())) return false;
  board_.changes().eeprom_dirty = false;
  board_.post_arduino_status(QStringLiteral("EEPROM SAVED"), 5000);
  if (show_popup) {
    board_.prompter().information(QStringLiteral("EEPROM"),
                                  fill(board_.translate(QStringLiteral("eeprom_saved_board")),
                                       {{"board", board_.board_name()}}));
  }
  return true;
}

}  // namespace velmarin
