/*
 * Holds the parameter texts and decides which are valid. A parameter's position in kParamKeys ties
 * the parts together: it selects the range, the ParamSet slot and the field. Validation runs in
 * two passes, first each text alone through check_value, then the rules between pairs of values
 * that passed. collect_params returns the outcome as a normalised set with its problems, while
 * invalid_fields maps the same findings to the fields. read_int_field stands apart: it takes its
 * bounds from the caller and throws instead of collecting.
 */
#include "board/params/params.h"

#include "common/int_text.h"
#include "i18n/strings.h"

namespace velmarin {

// The order is relied on by position: is_gain takes 0 to 7, is_byte 8 to 19, and the table in
// ParamFields::field must list its fields in this same order. A key moved or inserted here shifts
// them all.
const std::array<QString, kParamCount> kParamKeys = {
    QStringLiteral("kp1"),      QStringLiteral("ki1"),     QStringLiteral("kd1"),
    QStringLiteral("ks1"),      QStringLiteral("kp2"),     QStringLiteral("ki2"),
    QStringLiteral("kd2"),      QStringLiteral("ks2"),     QStringLiteral("pwmmin1"),
    QStringLiteral("pwmmax1"),  QStringLiteral("pwmrev1"), QStringLiteral("lim1"),
    QStringLiteral("clip1"),    QStringLiteral("dead1"),   QStringLiteral("pwmmin2"),
    QStringLiteral("pwmmax2"),  QStringLiteral("pwmrev2"), QStringLiteral("lim2"),
    QStringLiteral("clip2"),    QStringLiteral("dead2"),   QStringLiteral("fpwm_khz"),
    QStringLiteral("fpid_div"),
};

QString ParamProblem::text(const QString& lang) const {
  return fill_list(tr(lang, key), values);
}

QStringList problem_texts(const QList<ParamProblem>& problems, const QString& lang) {
  QStringList out;
  for (const ParamProblem& p : problems) out << p.text(lang);
  return out;
}

int param_index(const QString& key) {
  for (int i = 0; i < kParamCount; ++i) {
    if (kParamKeys[i] == key) return i;
  }
  return -1;
}

namespace {

bool is_gain(int index) {
  return index >= 0 && index < 8;
}
bool is_byte(int index) {
  return index >= 8 && index < 20;
}

}  // namespace

// The key's position picks the range. A key not in the table has position -1, fits none of the
// tests and gets the divider's range, so callers must pass a known key.
IntRange validation_range(const QString& key) {
  const int i = param_index(key);
  if (is_gain(i)) return {0, 65535};
  if (is_byte(i)) return {0, 255};
  if (key == QLatin1String("fpwm_khz")) return {1, 100};
  // The firmware clamps the divider to 1..10 and reports it in four bits: anything else would be
  // changed by the board, so it is never sent.
  return {1, 10};  // fpid_div
}

// Only the frequency differs: 80 kHz passes validation_range but not this one.
IntRange full_apply_range(const QString& key) {
  if (key == QLatin1String("fpwm_khz")) return {1, 60};
  return validation_range(key);
}

bool ParamSet::contains(const QString& key) const {
  const int i = param_index(key);
  return i >= 0 && values_[i].has_value();
}

// An absent key and a stored empty text look alike here; contains tells them apart.
QString ParamSet::value(const QString& key) const {
  const int i = param_index(key);
  return i >= 0 && values_[i] ? *values_[i] : QString();
}

// An unknown key is ignored without notice, and the text is stored unchecked.
void ParamSet::set(const QString& key, const QString& text) {
  const int i = param_index(key);
  if (i >= 0) values_[i] = text;
}

void ParamSet::remove(const QString& key) {
  const int i = param_index(key);
  if (i >= 0) values_[i].reset();
}

QStringList ParamSet::keys() const {
  QStringList out;
  for (int i = 0; i < kParamCount; ++i) {
    if (values_[i]) out << kParamKeys[i];
  }
  return out;
}

bool ParamSet::complete() const {
  return std::all_of(values_.begin(), values_.end(), [](const auto& v) { return v.has_value(); });
}

// The frequency and divider start above zero, as 0 lies outside their ranges, 1..100 and 1..10.
// For the other fields 0 is valid, and zeros break no rule between them.
ParamFields::ParamFields()
    : v_kp1("0"),
      v_ki1("0"),
      v_kd1("0"),
      v_ks1("0"),
      v_kp2("0"),
      v_ki2("0"),
      v_kd2("0"),
      v_ks2("0"),
      v_pwmmin1("0"),
      v_pwmmax1("0"),
      v_pwmrev1("0"),
      v_lim1("0"),
      v_clip1("0"),
      v_dead1("0"),
      v_pwmmin2("0"),
      v_pwmmax2("0"),
      v_pwmrev2("0"),
      v_lim2("0"),
      v_clip2("0"),
      v_dead2("0"),
      v_fpwm_khz("31"),
      v_div1("1"),
      v_div2("1") {
  // Motor 2's column shows the board's one divider; whoever writes the divider writes both.
  QObject::connect(&v_div1, &ObservableText::written, &v_div2,
                   [this](const QString& text) { v_div2.set(text); });
}

// Ordered exactly as kParamKeys. v_div2 has no key and so cannot be reached here.
ObservableText* ParamFields::field(const QString& key) {
  ObservableText* by_index[kParamCount] = {
      &v_kp1,     &v_ki1,     &v_kd1,     &v_ks1,   &v_kp2,      &v_ki2,   &v_kd2,     &v_ks2,
      &v_pwmmin1, &v_pwmmax1, &v_pwmrev1, &v_lim1,  &v_clip1,    &v_dead1, &v_pwmmin2, &v_pwmmax2,
      &v_pwmrev2, &v_lim2,    &v_clip2,   &v_dead2, &v_fpwm_khz, &v_div1};
  const int i = param_index(key);
  return i >= 0 ? by_index[i] : nullptr;
}

std::array<ObservableText*, 23> ParamFields::all() {
  return {&v_kp1,   &v_ki1,   &v_kd1,      &v_ks1,     &v_kp2,     &v_ki2,
          &v_kd2,   &v_ks2,   &v_pwmmin1,  &v_pwmmax1, &v_pwmrev1, &v_lim1,
          &v_clip1, &v_dead1, &v_pwmmin2,  &v_pwmmax2, &v_pwmrev2, &v_lim2,
          &v_clip2, &v_dead2, &v_fpwm_khz, &v_div1,    &v_div2};
}

// Any motor number other than 2 selects motor 1.
std::array<ObservableText*, 11> ParamFields::motor_fields(int motor) {
  if (motor == 2) {
    return {&v_kp2,     &v_ki2,  &v_kd2,   &v_ks2,   &v_pwmmin2, &v_pwmmax2,
            &v_pwmrev2, &v_lim2, &v_clip2, &v_dead2, &v_div2};
  }
  return {&v_kp1,     &v_ki1,  &v_kd1,   &v_ks1,   &v_pwmmin1, &v_pwmmax1,
          &v_pwmrev1, &v_lim1, &v_clip1, &v_dead1, &v_div1};
}

namespace {

// Both sides name keys of kParamKeys. Only the first character of op is compared; the text itself
// goes into the message.
struct DependencyRule {
  const char* left;
  const char* op;  // ">" or "<"
  const char* right;
};

// A rule is broken when "left op right" holds.
constexpr DependencyRule kRules[] = {
    {"pwmmin1", ">", "pwmmax1"}, {"pwmrev1", ">", "pwmmax1"}, {"clip1", "<", "lim1"},
    {"dead1", ">", "clip1"},     {"pwmmin2", ">", "pwmmax2"}, {"pwmrev2", ">", "pwmmax2"},
    {"clip2", "<", "lim2"},      {"dead2", ">", "clip2"},
};

// `name` fills the placeholder `slot` of the text: a parameter key, or a field's label.
ParamProblem range_problem(const char* table_key, const char* slot, const QString& name,
                           long long lo, long long hi) {
  return {QLatin1String(table_key),
          {{QLatin1String(slot), name},
           {QStringLiteral("lo"), QString::number(lo)},
           {QStringLiteral("hi"), QString::number(hi)}}};
}

// The value's own test: a whole number within the key's validation range, or the reason why not.
struct Checked {
  std::optional<long long> value;
  ParamProblem problem;
};
// Text that is no integer and an integer out of range give different reasons. A number too large
// for a long long arrives saturated and is reported as out of range.
Checked check_value(const QString& key, const QString& text) {
  const std::optional<long long> value = parse_int_text(text);
  if (!value) return {std::nullopt, {QStringLiteral("param_not_int"), {{"key", key}}}};
  const IntRange range = validation_range(key);
  if (!range.contains(*value)) {
    return {std::nullopt, range_problem("param_out_of_range", "key", key, range.lo, range.hi)};
  }
  return {value, {}};
}

// The fields that pass their own test, by key; `invalid(key, reason)` for each one that does not,
// in key order.
template <typename Fn>
ParamSet valid_values(ParamFields& fields, Fn&& invalid) {
  ParamSet valid;
  for (const QString& key : kParamKeys) {
    const Checked c = check_value(key, fields.field(key)->get());
    if (c.value) {
      // Stored as plain digits whatever was typed: "+1_0" becomes "10". The toLongLong calls in
      // for_broken_rules depend on this, as Qt's parser would refuse the underscore.
      valid.set(key, QString::number(*c.value));
    } else {
      invalid(key, c.problem);
    }
  }
  return valid;
}

// Runs `broken(left, right, problem)` for every dependency rule the valid values break.
template <typename Fn>
void for_broken_rules(const ParamSet& params, Fn&& broken) {
  for (const DependencyRule& rule : kRules) {
    const QString left = QLatin1String(rule.left);
    const QString right = QLatin1String(rule.right);
    // A side that failed its own test is absent and already reported, so the rule is skipped
    // rather than compared against a wrong number.
    if (!params.contains(left) || !params.contains(right)) continue;
    const long long a = params.value(left).toLongLong();
    const long long b = params.value(right).toLongLong();
    // The comparison describes the fault, so equal values pass: clip1 80 with lim1 100 breaks the
    // rule because 80 < 100, while 100 with 100 does not.
    if (rule.op[0] == '>' ? a > b : a < b) {
      broken(left, right,
             ParamProblem{QStringLiteral("param_dependency"),
                          {{"left", left}, {"op", QLatin1String(rule.op)}, {"right", right}}});
    }
  }
}

}  // namespace

Collected collect_params(ParamFields& fields) {
  Collected out;
  auto add = [&out](const ParamProblem& problem) {
    // Both lists grow together, which keeps entries at the same position about the same fault.
    out.errors << problem.text(QStringLiteral("en"));
    out.problems << problem;
  };
  out.params = valid_values(fields, [&](const QString&, const ParamProblem& p) { add(p); });
  for_broken_rules(out.params,
                   [&](const QString&, const QString&, const ParamProblem& p) { add(p); });
  return out;
}

QHash<const ObservableText*, QString> invalid_fields(ParamFields& fields, const QString& lang) {
  QHash<const ObservableText*, QString> out;
  const ParamSet valid = valid_values(fields, [&](const QString& key, const ParamProblem& p) {
    out.insert(fields.field(key), p.text(lang));
  });
  // The mirror shows the divider's text, so it shows its fault too.
  if (out.contains(&fields.v_div1)) out.insert(&fields.v_div2, out.value(&fields.v_div1));
  for_broken_rules(valid, [&](const QString& left, const QString& right, const ParamProblem& p) {
    for (const QString& key : {left, right}) {
      // A field can appear in two rules and keeps the first reason. With lim1 100, clip1 50 and
      // dead1 60, clip1 gets the reason of clip1 < lim1, and only dead1 gets that of dead1 >
      // clip1.
      if (!out.contains(fields.field(key))) out.insert(fields.field(key), p.text(lang));
    }
  });
  return out;
}

// The bounds must fit an int, because the accepted value is cast to one.
int read_int_field(const ObservableText& field, const QString& label, long long lo, long long hi) {
  const std::optional<long long> value = parse_int_text(field.get());
  if (!value) throw FieldError(range_problem("field_not_int", "field", label, lo, hi));
  if (*value < lo || *value > hi)
    throw FieldError(range_problem("field_out_of_range", "field", label, lo, hi));
  return static_cast<int>(*value);
}

QString join_keys(const QStringList& keys) {
  return keys.isEmpty() ? QStringLiteral("-") : keys.join(u',');
}

}  // namespace velmarin
