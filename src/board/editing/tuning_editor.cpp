#include "board/editing/tuning_editor.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "board/board_log.h"
#include "common/best_effort.h"
#include "common/int_text.h"
#include "common/rounding.h"
#include "i18n/strings.h"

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

std::optional<double> tune_parse(const QString& text) {
  QString s = text.trimmed();
  qsizetype i = (s.startsWith(u'+') || s.startsWith(u'-')) ? 1 : 0;
  int digits = 0;
  int separators = 0;
  for (qsizetype k = i; k < s.size(); ++k) {
    const char16_t c = s[k].unicode();
    if (c >= u'0' && c <= u'9') {
      ++digits;
    } else if ((c == u'.' || c == u',') && ++separators == 1) {
      s[k] = u'.';
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  bool ok = false;
  const double value = QLocale::c().toDouble(s, &ok);
  // Only a number too long for a double fails here: it lies beyond every bound anyway.
  if (!ok || !std::isfinite(value)) {
    return s.startsWith(u'-') ? -std::numeric_limits<double>::max()
                              : std::numeric_limits<double>::max();
  }
  return value;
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

namespace {

// The number an entry's text stands for. A text validation accepts is taken as the very number
// validation saw (so a commit never turns an accepted value into another one); other numbers
// (decimals, a comma) go through the editor's looser reading.
std::optional<double> entry_number(const QString& text) {
  if (const std::optional<long long> exact = parse_int_text(text)) {
    return static_cast<double>(*exact);
  }
  return tune_parse(text);
}

}  // namespace

TuningEditor::TuningEditor(BoardContext& board, ParamFields& params, ChangeTracker& changes)
    : board_(board), params_(params), changes_(changes) {
  ParamFields& p = params_;
  for (ObservableText* field : p.all()) {
    remember_if_valid(field, field->get());
    QObject::connect(field, &ObservableText::written, this,
                     [this, field](const QString& text) { remember_if_valid(field, text); });
  }
  // A note explains the value the rule left; any later write of the pair makes it stale.
  for (auto [lim, clip] : {std::pair{&p.v_lim1, &p.v_clip1}, std::pair{&p.v_lim2, &p.v_clip2}}) {
    for (ObservableText* written : {lim, clip}) {
      QObject::connect(written, &ObservableText::written, this,
                       [this, clip = clip] { drop_note(clip); });
    }
  }
}

void TuningEditor::remember_if_valid(const ObservableText* field, const QString& text) {
  if (const std::optional<double> value = entry_number(text)) last_valid_.insert(field, *value);
}

void TuningEditor::drop_note(const ObservableText* clip) {
  if (clip_raised_.remove(clip)) emit notes_changed();
}

void TuningEditor::write_value(ObservableText& field, const TuneSpec& spec, double value) {
  double v = tune_clamp(value, spec);
  if (spec.integer) v = round_half_even(v);
  field.set(tune_format(v, spec.decimals, spec.integer));
}

// The clip rule once an entry of the pair is finished; when it raised the clip, the clip's
// entry says so.
void TuningEditor::finish_clip_rule(const ObservableText& field) {
  ParamFields& p = params_;
  for (int motor : {1, 2}) {
    const ObservableText& lim = motor == 1 ? p.v_lim1 : p.v_lim2;
    const ObservableText& clip = motor == 1 ? p.v_clip1 : p.v_clip2;
    if (&field != &lim && &field != &clip) continue;
    if (const std::optional<long long> raised =
            changes_.enforce_clip_limit(motor, &field == &lim)) {
      clip_raised_.insert(&clip, *raised);
      emit notes_changed();
    }
  }
}

QString TuningEditor::entry_note(const ObservableText& field) const {
  const auto it = clip_raised_.find(&field);
  if (it == clip_raised_.end()) return {};
  return fill(board_.translate(QStringLiteral("note_clip_raised")),
              {{QStringLiteral("n"), QString::number(*it)}});
}

void TuningEditor::tune_commit(ObservableText& field, const TuneSpec& spec) {
  if (params_.is_divider_mirror(&field)) return;  // a view of the divider, not an entry
  // A value that cannot be committed stays as typed.
  best_effort(lcBoard(), "committing a tuning entry", [&] {
    const std::optional<double> value = entry_number(field.get());
    if (!value) return;  // stays as typed; validation marks it and says why
    write_value(field, spec, *value);
    finish_clip_rule(field);
  });
}

void TuningEditor::tune_nudge(ObservableText& field, const TuneSpec& spec, int direction) {
  if (params_.is_divider_mirror(&field)) return;
  best_effort(lcBoard(), "stepping a tuning entry", [&] {
    bool ok = false;
    double step = QLocale::c().toDouble(var_tune_step.get().trimmed(), &ok);
    if (!ok || !std::isfinite(step)) step = 1.0;
    std::optional<double> start = entry_number(field.get());
    if (!start && last_valid_.contains(&field)) start = last_valid_.value(&field);
    if (!start) return;
    write_value(field, spec, tune_clamp(*start, spec) + step * direction);
    finish_clip_rule(field);
  });
}

void TuningEditor::reset_to_baseline(const QString& key, ObservableText& field) {
  if (params_.is_divider_mirror(&field)) return;
  changes_.reset_param_to_baseline(key, field);
  finish_clip_rule(field);
}

// Motor 1's reset includes the board's divider (motor 1 owns v_div1); motor 2's column only
// shows it, so motor 2's reset leaves it alone.
void TuningEditor::tune_reset_motor(int motor) {
  ParamFields& p = params_;
  auto fields = p.motor_fields(motor);
  for (int i = 0; i < 11; ++i) {
    if (p.is_divider_mirror(fields[i])) continue;
    const TuneSpec& spec = tune_spec(QLatin1String(kMotorSpecs[i]));
    fields[i]->set(QString::number(static_cast<long long>(std::max(0.0, spec.min))));
  }
}

void TuningEditor::restore_from_snapshot(int motor) {
  // Offline the editor goes back to what the board last reported; there is no board to vouch
  // for the values, so they make no baseline (a connect reads the board again anyway).
  const QMap<QString, QString>& snap = snapshot(motor);
  if (snap.isEmpty()) return;
  ParamFields& p = params_;
  auto fields = p.motor_fields(motor);
  ChangeTracker::Suppress quiet(changes_);
  for (int i = 0; i < 11; ++i) {
    if (p.is_divider_mirror(fields[i])) continue;  // what motor 2's reset left alone
    const QString name = QLatin1String(kSnapshotNames[i]);
    if (snap.contains(name)) {
      fields[i]->set(snap.value(name));
    } else if (name != QLatin1String("div")) {
      fields[i]->set(QStringLiteral("0"));
    }
    tune_commit(*fields[i], tune_spec(QLatin1String(kMotorSpecs[i])));
  }
  changes_.note_bulk_write();
}

void TuningEditor::store_snapshot_value(int motor, const QString& name, const QString& text) {
  if (motor == 1) snapshot1_.insert(name, text);
  if (motor == 2) snapshot2_.insert(name, text);
}

}  // namespace velmarin
