#include "board/tuning_editor.h"

#include <QLocale>
#include <cmath>

#include "board/board_controller.h"
#include "board/int_text.h"
#include "common/rounding.h"

namespace velmarin {

namespace {

// Snapshot names and editor specs of the 11 per-motor fields, in ParamFields::motor_fields order.
const char* const kSnapshotNames[11] = {"kp",     "ki",  "kd",   "ks",   "pwmmin", "pwmmax",
                                        "pwmrev", "lim", "clip", "dead", "div"};
const char* const kMotorSpecs[11] = {"kp",      "ki",     "kd",   "ks",       "pwm_min", "pwm_max",
                                     "pwm_rev", "limits", "clip", "deadzone", "fpid_div"};

}  // namespace

const QStringList TuningEditor::kStepChoices = {"1", "2", "5", "10", "50", "100"};

const QMap<QString, TuneSpec>& tune_param_specs() {
  static const QMap<QString, TuneSpec> specs = [] {
    QMap<QString, TuneSpec> m;
    auto add = [&m](const char* key, double lo, double hi) {
      m.insert(QLatin1String(key), TuneSpec{QLatin1String(key), lo, hi, 0, true});
    };
    add("fpwm_khz", 1, 50);
    add("fpid_div", 1, 10);
    for (const char* k : {"kp", "ki", "kd", "ks"}) add(k, 0, 65535);
    for (const char* k : {"pwm_min", "pwm_max", "pwm_rev", "limits", "clip", "deadzone"})
      add(k, 0, 255);
    return m;
  }();
  return specs;
}

const TuneSpec& tune_spec(const QString& key) {
  const auto& specs = tune_param_specs();
  const auto it = specs.find(key);
  return it != specs.end() ? *it : *specs.find(QStringLiteral("kp"));
}

double tune_parse(const QString& text) {
  const QString s = text.trimmed().replace(u',', u'.');
  if (s.isEmpty()) return 0.0;
  bool ok = false;
  const double value = QLocale::c().toDouble(s, &ok);
  return ok ? value : 0.0;
}

QString tune_format(double value, int decimals, bool integer) {
  if (!std::isfinite(value)) throw std::domain_error("not a finite number");
  if (integer || decimals <= 0) {
    return QString::number(static_cast<long long>(round_half_even(value)));
  }
  return QString::number(value, 'f', decimals);
}

double tune_clamp(double value, const TuneSpec& spec) {
  if (std::isnan(value)) return value;
  return std::min(std::max(value, spec.min), spec.max);
}

TuningEditor::TuningEditor(BoardController& board) : QObject(&board), board_(board) {}

void TuningEditor::tune_commit(ObservableText& field, const TuneSpec& spec) {
  try {
    // A text validation accepts is committed as the very number validation saw; only texts it
    // refuses (decimals, commas, letters) go through the editor's looser reading.
    const std::optional<long long> exact = parse_int_text(field.get());
    double v = tune_clamp(exact ? static_cast<double>(*exact) : tune_parse(field.get()), spec);
    if (spec.integer) v = round_half_even(v);
    field.set(tune_format(v, spec.decimals, spec.integer));
  } catch (...) {
    // a value that cannot be committed stays as typed
  }
}

void TuningEditor::tune_nudge(ObservableText& field, const TuneSpec& spec, int direction) {
  try {
    bool ok = false;
    double step = QLocale::c().toDouble(var_tune_step.get().trimmed(), &ok);
    if (!ok || !std::isfinite(step)) step = 1.0;
    double v = tune_clamp(tune_parse(field.get()), spec);
    v = tune_clamp(v + step * direction, spec);
    if (spec.integer) v = round_half_even(v);
    field.set(tune_format(v, spec.decimals, spec.integer));
  } catch (...) {
  }
}

void TuningEditor::tune_reset_motor(int motor) {
  auto fields = board_.params().motor_fields(motor);
  for (int i = 0; i < 11; ++i) {
    const TuneSpec& spec = tune_spec(QLatin1String(kMotorSpecs[i]));
    fields[i]->set(QString::number(static_cast<long long>(std::max(0.0, spec.min))));
  }
}

void TuningEditor::tune_restore_motor(int motor) {
  if (board_.has_worker() && board_.connected()) {
    Readback& rb = board_.readback();
    if (!rb.active()) {
      rb.set_motor_filter(motor);
      rb.start();
    } else if (rb.motor_filter() != motor) {
      // A read-back under way for the other motor or for both: widen it to both, so the
      // answers it already has are kept and this motor's are taken too.
      rb.widen_to_both_motors();
    }
    return;
  }
  // Offline the editor goes back to what the board last reported; there is no board to vouch
  // for the values, so they make no baseline (a connect reads the board again anyway).
  const QMap<QString, QString>& snap = snapshot(motor);
  if (snap.isEmpty()) return;
  auto fields = board_.params().motor_fields(motor);
  ChangeTracker::Suppress quiet(board_.changes());
  for (int i = 0; i < 11; ++i) {
    const QString name = QLatin1String(kSnapshotNames[i]);
    if (snap.contains(name)) {
      fields[i]->set(snap.value(name));
    } else if (name != QLatin1String("div")) {
      fields[i]->set(QStringLiteral("0"));
    }
    tune_commit(*fields[i], tune_spec(QLatin1String(kMotorSpecs[i])));
  }
  board_.changes().schedule_pending_highlight();
  board_.apply().schedule_apply_state_eval();
}

void TuningEditor::store_snapshot_value(int motor, const QString& name, const QString& text) {
  if (motor == 1) snapshot1_.insert(name, text);
  if (motor == 2) snapshot2_.insert(name, text);
}

}  // namespace velmarin
