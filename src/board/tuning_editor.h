#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

#include "common/observable_text.h"

namespace velmarin {

class BoardController;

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

// Trims, reads a comma as a point; an empty text or one that is not a number gives 0.
double tune_parse(const QString& text);
// Nearest integer (ties to even) for whole-number rows, else fixed-point with the row's decimals.
QString tune_format(double value, int decimals, bool integer);
double tune_clamp(double value, const TuneSpec& spec);

// The tuning editor's value handling: commit and step of an entry, the per-motor reset and
// restore, and the per-motor snapshots of what the last read-back reported. UI thread only.
class TuningEditor : public QObject {
  Q_OBJECT
 public:
  explicit TuningEditor(BoardController& board);

  // The step multiplier's text; choices 1, 2, 5, 10, 50, 100.
  ObservableText var_tune_step{QStringLiteral("1")};
  static const QStringList kStepChoices;

  void tune_commit(ObservableText& field, const TuneSpec& spec);
  void tune_nudge(ObservableText& field, const TuneSpec& spec, int direction);
  void tune_reset_motor(int motor);
  void tune_restore_motor(int motor);
  // Records what a read-back reported for one entry of a motor (name as in the snapshot).
  void store_snapshot_value(int motor, const QString& name, const QString& text);

  // Motor m's snapshot: field texts under kp, ki, kd, ks, pwmmin, pwmmax, pwmrev, lim, clip, dead,
  // div. Empty until the first read-back frame.
  const QMap<QString, QString>& snapshot(int motor) const {
    return motor == 2 ? snapshot2_ : snapshot1_;
  }

 private:
  BoardController& board_;
  QMap<QString, QString> snapshot1_;
  QMap<QString, QString> snapshot2_;
};

}  // namespace velmarin
