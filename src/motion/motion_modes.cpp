/*
 * Carries the mode selector and its settings from the UI thread into the shared motion snapshot. A
 * pick first runs the mode's entry actions, which may rewrite settings or arm the mode, and then
 * sync_motion_state_from_ui() converts the texts to numbers and copies them under motion_lock.
 * Arming records the link opening and the time; once the link has a different opening, a generator
 * or UDP mode holds until it is armed again. Arming therefore has to come before the copy, or the
 * loop would still see the old opening.
 */
#include "motion/motion_modes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/best_effort.h"
#include "common/monotonic_clock.h"
#include "common/rounding.h"
#include "motion/modes.h"
#include "motion/motion_log.h"

namespace velmarin {
namespace {

// Limits a parsed number to a billion either way so that the cast to int cannot overflow:
// 5000000000 becomes 1000000000.
int saturate(long long v) {
  return static_cast<int>(std::clamp<long long>(v, -1000000000LL, 1000000000LL));
}

// The whole-number feedback of a motor as the manual sliders take it.
int slider_from_feedback(int feedback) {
  return static_cast<int>(std::clamp(round_half_even(feedback), 0.0, 1023.0));
}

}  // namespace

MotionModes::MotionModes(ModesBoard board, MotionShared& shared)
    : board_(std::move(board)), shared_(shared) {
  // Passing `this` as the context ends the connection with this object, since the selector is only
  // referenced and may live longer.
  QObject::connect(&board_.mode, &ObservableText::written, this, [this](const QString& text) {
    remembered_code_ = display_to_code(text, board_.language());
  });
  // The connection sees only later writes, so the mode already shown is read once here.
  remembered_code_ = display_to_code(board_.mode.get(), board_.language());
}

QString MotionModes::current_code() const {
  return display_to_code(board_.mode.get(), board_.language());
}

QString MotionModes::description_key(const QString& code) {
  for (const ModeItem& m : mode_items()) {
    if (m.code == code) return QStringLiteral("mode_") + code + QStringLiteral("_desc");
  }
  return QStringLiteral("mode_monitor_desc");
}

// Every pick runs the whole reaction, also for the mode already selected. The snapshot is copied
// at once for every mode, so a choice (Stop above all) reaches the loop by its next tick rather
// than by the next user-interface tick.
void MotionModes::on_mode_changed(bool initial) {
  // With `initial` set, the entry actions are skipped and the arming stays as it was, but the
  // snapshot is still copied.
  const QString code = current_code();
  emit mode_shown(code);
  if (!initial) {
    // The mode is picked whatever its entry actions do; the snapshot follows it below.
    best_effort(lcMotion(), "the entry actions of a mode", [&] {
      if (code == QLatin1String("manual")) {
        manual_set_to_feedback();
      } else if (is_generator_code(code)) {
        // The defaults replace frequency, amplitudes and ranges, and the centers come from
        // feedback, so the generator starts around where the motors stand.
        apply_safe_defaults_for_auto_modes();
        sine_set_centers_to_feedback();
        arm();
      } else if (code == QLatin1String("udp")) {
        arm();
        if (udp_start_listener) udp_start_listener();
      }
    });
  }
  sync_motion_state_from_ui();
}

// Picking a mode or pressing Start is the user's intent for the link as it is now.
void MotionModes::arm() {
  // Without a link this stores 0, so a mode armed while disconnected holds as soon as a link
  // opens.
  armed_epoch_ = link_epoch ? link_epoch() : 0;
  armed_at_ = monotonic_seconds();
}

void MotionModes::start_motion() {
  const QString code = current_code();
  if (code != QLatin1String("udp") && !is_generator_code(code)) return;
  // Arming precedes the listener and the copy: the loop drops UDP pairs received before armed_at_,
  // and the copy publishes both armed values.
  arm();
  if (code == QLatin1String("udp") && udp_start_listener) udp_start_listener();
  sync_motion_state_from_ui();
}

bool MotionModes::holding() const {
  const QString code = current_code();
  if (code != QLatin1String("udp") && !is_generator_code(code)) return false;
  const std::uint64_t now = link_epoch ? link_epoch() : 0;
  // Armed in opening 3 with the link now in 4 means holding; opening 0 means no link and never
  // holds.
  return now != 0 && now != armed_epoch_;
}

void MotionModes::refresh_hold() {
  const bool h = holding();
  if (h == shown_holding_) return;
  // Stored before the signal, so a slot that calls back in here finds no change and does not emit
  // again.
  shown_holding_ = h;
  emit hold_changed(h);
}

void MotionModes::stop_to_monitor() {
  board_.mode.set(QStringLiteral("Monitor"));
  on_mode_changed(false);
}

void MotionModes::refresh_mode_combo() {
  // The code is used because the text still shown belongs to the former language and may not
  // decode in the new one.
  board_.mode.set(code_to_display(remembered_code_, board_.language()));
}

void MotionModes::manual_set_to_feedback() {
  ModeSettings& m = board_.settings;
  m.var_manual_t1.set(slider_from_feedback(board_.m1.feedback.load()));
  m.var_manual_t2.set(slider_from_feedback(board_.m2.feedback.load()));
}

void MotionModes::take_manual_motor(int motor) {
  const int i = motor == 1 ? 0 : 1;
  {
    std::lock_guard lock(shared_.motion_lock);
    // Set directly in the snapshot; sync_motion_state_from_ui() leaves manual_taken alone, so
    // later copies do not undo it.
    shared_.snapshot.manual_taken[i] = true;
  }
  ObservableInt& locked = board_.settings.var_manual_locked;
  // Bit 0 stands for motor 1 and bit 1 for motor 2, so with both taken the value is 3.
  locked.set(locked.get() | (1 << i));
}

void MotionModes::give_back_manual_motor(int motor, int value) {
  const int i = motor == 1 ? 0 : 1;
  const int v = std::clamp(value, 0, 1023);
  (motor == 1 ? board_.settings.var_manual_t1 : board_.settings.var_manual_t2).set(v);
  {
    // The slider's value and the hand-back reach the loop in one copy.
    std::lock_guard lock(shared_.motion_lock);
    (motor == 1 ? shared_.snapshot.manual_a : shared_.snapshot.manual_b) = v;
    // The loop's next Manual tick sees the flag fall and takes this value as already sent.
    shared_.snapshot.manual_taken[i] = false;
  }
  ObservableInt& locked = board_.settings.var_manual_locked;
  locked.set(locked.get() & ~(1 << i));
}

void MotionModes::manual_center() {
  board_.settings.var_manual_t1.set(512);
  board_.settings.var_manual_t2.set(512);
}

void MotionModes::sine_set_centers_to_feedback() {
  ModeSettings& m = board_.settings;
  m.v_sine_center1.set(QString::number(board_.m1.feedback.load()));
  m.v_sine_center2.set(QString::number(board_.m2.feedback.load()));
}

void MotionModes::apply_safe_defaults_for_auto_modes() {
  best_effort(lcMotion(), "setting the generators' safe defaults", [this] {
    ModeSettings& m = board_.settings;
    m.v_sine_freq_hz.set(QStringLiteral("0.5"));
    m.v_sine_amp1.set(QStringLiteral("150"));
    m.v_sine_amp2.set(QStringLiteral("150"));
    m.var_motion_range1.set(50);
    m.var_motion_range2.set(50);
  });
}

namespace {

// The fields of one copy, in copy order, each converted before the lock is taken. A field whose
// text cannot be converted ends the list: it and the fields after it keep their values.
class CopySteps {
 public:
  using Step = std::function<void(MotionSnapshot&, UdpTargets&)>;

  void whole(const QString& text, int empty_value, int MotionSnapshot::*field) {
    if (stopped_) return;
    // Empty text gives the field's default, while unreadable text sets stopped_, which makes every
    // later call add nothing.
    const std::optional<long long> v =
        text.trimmed().isEmpty() ? std::optional<long long>(empty_value) : parse_whole(text);
    if (!v) {
      stopped_ = true;
      return;
    }
    add([field, n = saturate(*v)](MotionSnapshot& s, UdpTargets&) { s.*field = n; });
  }
  void real(const QString& text, double MotionSnapshot::*field) {
    if (stopped_) return;
    const std::optional<double> v =
        text.trimmed().isEmpty() ? std::optional<double>(0.0) : parse_real(text);
    if (!v) {
      stopped_ = true;
      return;
    }
    add([field, x = *v](MotionSnapshot& s, UdpTargets&) { s.*field = x; });
  }
  void add(Step step) {
    if (!stopped_) steps_.push_back(std::move(step));
  }
  void stop() { stopped_ = true; }
  // Runs under motion_lock, so steps should only assign values they captured beforehand.
  void apply(MotionSnapshot& s, UdpTargets& u) const {
    for (const Step& step : steps_) step(s, u);
  }

 private:
  std::vector<Step> steps_;
  bool stopped_ = false;
};

void generator_steps(const ModeSettings& m, CopySteps& steps) {
  // The order decides what survives a bad text: with "abc" as the first amplitude, only the new
  // frequency is copied, and the ranges at the end keep their values too.
  steps.real(m.v_sine_freq_hz.get(), &MotionSnapshot::sine_freq);
  steps.whole(m.v_sine_amp1.get(), 0, &MotionSnapshot::sine_amp1);
  steps.whole(m.v_sine_amp2.get(), 0, &MotionSnapshot::sine_amp2);
  steps.whole(m.v_sine_center1.get(), 512, &MotionSnapshot::sine_c1);
  steps.whole(m.v_sine_center2.get(), 512, &MotionSnapshot::sine_c2);
  steps.real(m.v_sine_phase2_deg.get(), &MotionSnapshot::sine_ph2);
  steps.add([r1 = m.var_motion_range1.get(), r2 = m.var_motion_range2.get()](MotionSnapshot& s,
                                                                             UdpTargets&) {
    s.range1 = r1;
    s.range2 = r2;
  });
}

void udp_steps(const std::pair<QString, bool>& settings, CopySteps& steps) {
  const QString text = settings.first.trimmed();
  const std::optional<long long> t =
      text.isEmpty() ? std::optional<long long>(250) : parse_whole(text);
  // Unreadable time-out text also leaves `enabled` unchanged, as both belong to one step.
  if (!t) return steps.stop();
  steps.add(
      [ms = *t == 0 ? 250 : saturate(*t), on = settings.second](MotionSnapshot&, UdpTargets& u) {
        u.timeout_ms = ms;
        u.enabled = on;
      });
}

}  // namespace

void MotionModes::sync_motion_state_from_ui() {
  QString display = board_.mode.get().trimmed();
  if (display.isEmpty()) display = QStringLiteral("Monitor");
  const QString code = display_to_code(display, board_.language());
  // Unlike the fields in CopySteps, an unreadable clip text becomes 0 and does not hold up the
  // other values.
  auto clip = [](const ObservableText& t) {
    const std::optional<long long> v = parse_whole(t.get());
    return v ? saturate(*v) : 0;  // not a whole number: the loop's default window
  };
  const int clip1 = clip(board_.clip1);
  const int clip2 = clip(board_.clip2);
  const ModeSettings& m = board_.settings;
  // Stays empty for Monitor, so the settings of the other modes remain in the snapshot untouched.
  CopySteps steps;
  if (code == QLatin1String("manual")) {
    steps.add(
        [a = m.var_manual_t1.get(), b = m.var_manual_t2.get()](MotionSnapshot& s, UdpTargets&) {
          s.manual_a = a;
          s.manual_b = b;
        });
  } else if (is_generator_code(code)) {
    generator_steps(m, steps);
  } else if (code == QLatin1String("udp")) {
    udp_steps(udp_settings ? udp_settings() : std::pair<QString, bool>{QString(), true}, steps);
  }

  // Mode, arming and settings change under one lock, so the loop cannot pair a new mode with an
  // old arming.
  std::unique_lock lock(shared_.motion_lock);
  shared_.snapshot.armed_epoch = armed_epoch_;
  shared_.snapshot.armed_at = armed_at_;
  shared_.snapshot.mode_code = code;
  shared_.snapshot.clip1 = clip1;
  shared_.snapshot.clip2 = clip2;
  steps.apply(shared_.snapshot, shared_.udp);
  // Released before refresh_hold(), whose signal may run slots that take this non-recursive lock
  // themselves.
  lock.unlock();
  refresh_hold();  // a mode set by other means than a pick (INI, tests) shows its hold too
}

}  // namespace velmarin
