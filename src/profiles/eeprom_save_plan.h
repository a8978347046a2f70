#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "board/params/params.h"

namespace velmarin {

// One parameter whose editor text means another value than the board reported.
struct ParamChange {
  QString key;
  QString board_value;   // from the baseline; empty when the baseline lacks the key
  QString editor_value;  // normalised, as it would go on the wire
  friend bool operator==(const ParamChange&, const ParamChange&) = default;
};

// The keys of `editor` that differ from `baseline`, in key order, with both values.
std::vector<ParamChange> param_changes(const ParamSet& baseline, const ParamSet& editor);

// What a board's EEPROM save will do, worked out before anything is sent, so that the user can
// review it first. It follows the save's own order of decisions: no connection refuses; invalid
// editor fields keep every edit off the wire; without a baseline the safe send refuses; otherwise
// the safe changes go out (a frame per group, the group's other values as the editor holds them)
// and the risky ones stay behind, since they need SHIFT and a confirmation of their own.
struct EepromSavePlan {
  enum class Kind { kNotConnected, kInvalidEditor, kNoBaseline, kSend };
  QString board;
  Kind kind = Kind::kSend;
  std::vector<ParamChange> sent;      // before "sav"
  std::vector<ParamChange> left_out;  // risky: not sent, still pending afterwards
  QList<ParamProblem> invalid;        // the editor's validation errors
  friend bool operator==(const EepromSavePlan&, const EepromSavePlan&) = default;

  // The save would touch or leave behind something the user has not applied: worth a review.
  bool has_edits() const {
    return !sent.empty() || !left_out.empty() || kind == Kind::kInvalidEditor;
  }
};

EepromSavePlan plan_eeprom_save(const QString& board, bool connected,
                                const std::optional<ParamSet>& baseline, const Collected& editor);

// The review text for one question covering every board: each board's changes as
// "key board_value → editor_value", the risky ones apart, and what happens to boards that send
// nothing. `text(key)` gives the string-table text in the current language.
QString describe_eeprom_save(const std::vector<EepromSavePlan>& plans,
                             const std::function<QString(const QString& key)>& text);

}  // namespace velmarin
