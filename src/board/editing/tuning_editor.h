#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

#include "board/board_context.h"
#include "board/editing/change_tracker.h"
#include "board/params/params.h"
#include "common/observable_text.h"

namespace velmarin {

// What the editor allows for one row: bounds, decimals and whether the value is a whole number.
// The editor applies these only when it commits or steps a value, never while the user types.
struct TuneSpec {
  QString key;  // "fpwm_khz", "fpid_div", "kp", "ki", "kd", "ks", "pwm_min", "pwm_max", "pwm_rev",
                // "limits", "clip", "deadzone"
  double min = 0;
  double max = 0;
  int decimals = 0;
  bool integer = true;
};

const QMap<QString, TuneSpec>& tune_param_specs();
const TuneSpec& tune_spec(const QString& key);  // an unknown key gives the Kp spec

// A number as the editor reads it: trimmed, an optional sign, ASCII digits with at most one
// decimal point or comma ("2,5" is 2.5). Anything else (empty, letters, "7x", "1e3") is not a
// number: nothing.
std::optional<double> tune_parse(const QString& text);
// Nearest integer (ties to even) for whole-number rows, else fixed-point with the row's decimals.
QString tune_format(double value, int decimals, bool integer);
double tune_clamp(double value, const TuneSpec& spec);

// The tuning editor's value handling: commit and step of an entry, the per-motor reset and
// restore, and the per-motor snapshots of what the last read-back reported. An entry is finished
// by its commit (Return, focus out, Apply), a step or its reset button; only then does the
// clip-versus-limit rule act on it, and a value the rule changes carries a note saying why.
// UI thread only.
class TuningEditor : public QObject {
  Q_OBJECT
 public:
  TuningEditor(BoardContext& board, ParamFields& params, ChangeTracker& changes);

  // The step multiplier's text; choices 1, 2, 5, 10, 50, 100.
  ObservableText var_tune_step{QStringLiteral("1")};
  static const QStringList kStepChoices;

  // Clamps and normalises a number to its row's bounds and applies the clip rule. A text that is
  // not a number stays exactly as typed (validation marks it and says why): a commit never invents
  // a value the user did not type.
  void tune_commit(ObservableText& field, const TuneSpec& spec);
  // Steps from the entry's number, or from the field's last valid number while the text is not
  // one; a field with no valid number yet is left alone.
  void tune_nudge(ObservableText& field, const TuneSpec& spec, int direction);
  // The cell's ⟲: the baseline's value, then the clip rule as for any finished entry.
  void reset_to_baseline(const QString& key, ObservableText& field);
  void tune_reset_motor(int motor);
  // Offline, the editor goes back to what the board last reported for the motor (the snapshot);
  // nothing when there is none. Connected, the controller reads the motor back instead.
  void restore_from_snapshot(int motor);

  // Why the finish of an entry changed this field's value (translated now), or empty.
  QString entry_note(const ObservableText& field) const;
  // Records what a read-back reported for one entry of a motor (name as in the snapshot).
  void store_snapshot_value(int motor, const QString& name, const QString& text);

  // Motor m's snapshot: field texts under kp, ki, kd, ks, pwmmin, pwmmax, pwmrev, lim, clip, dead,
  // div. Empty until the first read-back frame.
  const QMap<QString, QString>& snapshot(int motor) const {
    return motor == 2 ? snapshot2_ : snapshot1_;
  }

 signals:
  // A field's note came or went.
  void notes_changed();

 private:
  void write_value(ObservableText& field, const TuneSpec& spec, double value);
  void finish_clip_rule(const ObservableText& field);
  void remember_if_valid(const ObservableText* field, const QString& text);
  void drop_note(const ObservableText* clip);

  BoardContext& board_;
  ParamFields& params_;
  ChangeTracker& changes_;
  QHash<const ObservableText*, double> last_valid_;
  QHash<const ObservableText*, long long> clip_raised_;  // clip field -> the value it was raised to
  QMap<QString, QString> snapshot1_;
  QMap<QString, QString> snapshot2_;
};

}  // namespace velmarin
