#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "board/params/params.h"

namespace velmarin {

// The protocol has no acknowledgement: what a send did is known only from what the board reports
// afterwards. A verification is a read-back limited to the ids that carry the values sent; its
// answers are compared with what was sent, and only what the board reported moves the baseline.
struct Verification {
  enum class Kind { kSafeApply, kFullApply, kSave };
  Kind kind = Kind::kSafeApply;
  // Key -> the text the frames carried (every value of each frame, changed or not). For an EEPROM
  // save: what its own safe part sent; the values applied since the last save join it when the
  // verification starts.
  ParamSet sent;
  // An EEPROM save with invalid fields sends none of the pending edits: the invalid ones (why each
  // is refused) and the valid ones held back with them, named after the result.
  QList<ParamProblem> unsent_invalid;
  QStringList unsent_valid;
  bool popup = false;         // the result also goes into a message box
  QDeadlineTimer not_before;  // the board's save pause: its values are read after it
};

// The log's name of a kind: safe_apply, full_apply, sav.
QString verification_label(Verification::Kind kind);

// The read-back id whose answer reports `key` (`~` for the PWM frequency, `Y` for the divider).
char read_id_for_key(const QString& key);
// The ids to ask for `keys`, each once, in the read-back's request order.
QList<char> read_ids_for(const QStringList& keys);

struct VerifyMismatch {
  QString key;
  QString sent;
  QString held;
  friend bool operator==(const VerifyMismatch&, const VerifyMismatch&) = default;
};

// How the board's answers compare with what was sent, every list in key order.
struct VerifyResult {
  QStringList verified;              // answered with the value sent
  QList<VerifyMismatch> mismatched;  // answered with another value
  QStringList unanswered;            // no answer: the board may or may not hold it
  bool clean() const { return mismatched.isEmpty() && unanswered.isEmpty(); }
};
VerifyResult compare_with_board(const ParamSet& sent, const ParamSet& answered);

// A value applied since the last EEPROM save that the board no longer holds.
struct LostChange {
  QString key;
  QString applied;
  QString held;
  friend bool operator==(const LostChange&, const LostChange&) = default;
};
// What of `applied_unsaved` the board's fresh answers contradict, in key order.
QList<LostChange> lost_changes(const ParamSet& applied_unsaved, const ParamSet& answered);

// What a verification's answers make of the baseline and of what was applied and not saved.
struct VerifiedValues {
  std::optional<ParamSet> baseline;  // the new baseline; unchanged when `moved` is empty
  QStringList moved;                 // keys whose baseline value moved to the board's answer
  ParamSet applied_unsaved;          // what this tool changed in the board's working memory
  bool saved = false;                // an answered save: the board stored what it holds
};
// The board's answer is what it holds: the baseline takes it for every key sent, and a key
// without an answer keeps its old baseline, so its edit stays pending. Without a baseline, a
// complete set of answers becomes one (as good as a full read-back).
VerifiedValues take_verified(const Verification& v, const ParamSet& answered, bool any_answer,
                             const std::optional<ParamSet>& baseline,
                             const ParamSet& applied_unsaved);

// The texts for the user in `lang` (the apply-safe log takes them in English).
QString verification_text(const QString& lang, const Verification& v, const VerifyResult& r,
                          bool any_answer);
// "Pending edits NOT sent (invalid): …", or empty when nothing is invalid.
QString unsent_edits_text(const QString& lang, const QList<ParamProblem>& invalid,
                          const QStringList& valid);
QString lost_changes_text(const QString& lang, const QString& board, const QList<LostChange>& lost);

}  // namespace velmarin
