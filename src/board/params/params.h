#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/observable_text.h"

namespace velmarin {

// The 22 parameter keys, in the fixed order every list of keys keeps.
inline constexpr int kParamCount = 22;
extern const std::array<QString, kParamCount> kParamKeys;

// Position of a key in kParamKeys, or -1.
int param_index(const QString& key);

struct IntRange {
  long long lo;
  long long hi;
  bool contains(long long v) const { return v >= lo && v <= hi; }
};

// Each layer that tests a value keeps its own range on purpose: validation is the widest (what a
// board may report and still be taken as a baseline), the full apply narrower for the PWM
// frequency, the editor narrowest (what a user is steered to).
IntRange validation_range(const QString& key);  // collect_params: apply state, safe apply, baseline
IntRange full_apply_range(const QString& key);  // the full parameter send

// The normalised parameter set: key -> plain decimal text, keys in kParamKeys order. A key that
// failed its own test is absent.
class ParamSet {
 public:
  bool contains(const QString& key) const;
  QString value(const QString& key) const;  // empty when absent
  void set(const QString& key, const QString& text);
  void remove(const QString& key);
  QStringList keys() const;  // present keys, in order
  bool complete() const;     // all 22 present
  friend bool operator==(const ParamSet&, const ParamSet&) = default;

 private:
  std::array<std::optional<QString>, kParamCount> values_;
};

// Parameter keys as the logs write them: "a,b", or "-" for an empty list.
QString join_keys(const QStringList& keys);

// The board's 23 parameter texts: two motors side by side plus the board-wide PWM frequency and
// PID divider. The board has one divider: v_div1 is the one that is edited, validated and sent;
// v_div2 is the 23rd text, motor 2's column's read-only view of it, rewritten with v_div1's text
// on every write of v_div1 (so nothing else needs to write it). UI thread only.
class ParamFields {
 public:
  ParamFields();
  ParamFields(const ParamFields&) = delete;
  ParamFields& operator=(const ParamFields&) = delete;

  ObservableText v_kp1, v_ki1, v_kd1, v_ks1, v_kp2, v_ki2, v_kd2, v_ks2;
  ObservableText v_pwmmin1, v_pwmmax1, v_pwmrev1, v_lim1, v_clip1, v_dead1;
  ObservableText v_pwmmin2, v_pwmmax2, v_pwmrev2, v_lim2, v_clip2, v_dead2;
  ObservableText v_fpwm_khz, v_div1, v_div2;

  // The field behind a parameter key (fpid_div -> v_div1); null for an unknown key.
  ObservableText* field(const QString& key);
  // All 23 fields.
  std::array<ObservableText*, 23> all();

  // The 11 per-motor fields in editor order: Kp, Ki, Kd, Ks, PWM min, PWM max, PWM rev,
  // Max Limits, Clip Input, Deadzone, the motor's divider field (motor 2's is the mirror).
  std::array<ObservableText*, 11> motor_fields(int motor);

  // The board's one divider behind a motor's divider field: v_div1 for both motors.
  ObservableText& divider() { return v_div1; }
  bool is_divider_mirror(const ObservableText* field) const { return field == &v_div2; }
};

// Why a parameter text is refused: a string-table key and the values of its placeholders, so
// that each place says it in its own language (the screen in the user's, the logs in English).
struct ParamProblem {
  QString key;
  QList<std::pair<QString, QString>> values;
  QString text(const QString& lang) const;
  friend bool operator==(const ParamProblem&, const ParamProblem&) = default;
};

// The problems' texts in `lang`, in order.
QStringList problem_texts(const QList<ParamProblem>& problems, const QString& lang);

struct Collected {
  ParamSet params;
  QStringList errors;            // the problems as the logs write them (English)
  QList<ParamProblem> problems;  // the same, in the same order, for the screen
};

// Validates the 22 fields into the normalised set; range errors first, in key order, then the
// dependency rules, motor 1 first. Sends and changes nothing.
Collected collect_params(ParamFields& fields);

// Every field whose text is not a valid value right now, with the reason in `lang` (in English,
// the words the apply state uses): the field's own test, or else a dependency rule it breaks
// (both of its fields are named). The divider mirror carries the divider's reason. Valid fields
// are absent.
QHash<const ObservableText*, QString> invalid_fields(ParamFields& fields,
                                                     const QString& lang = QStringLiteral("en"));

// A refused value in the full apply; `problem` says it in the user's language.
class FieldError : public std::runtime_error {
 public:
  explicit FieldError(ParamProblem problem)
      : std::runtime_error(problem.text(QStringLiteral("en")).toStdString()),
        problem_(std::move(problem)) {}
  const ParamProblem& problem() const { return problem_; }

 private:
  ParamProblem problem_;
};

// The field's integer value, or FieldError "{field}: enter a whole number {lo}..{hi}" /
// "{field}: range {lo}..{hi}" (field_not_int, field_out_of_range), `label` naming the field.
int read_int_field(const ObservableText& field, const QString& label, long long lo, long long hi);

}  // namespace velmarin
