#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "board/params/params.h"

namespace velmarin {

// One answer as the board sent it: both bytes and the word they make.
struct ReadbackAnswer {
  int v1 = 0;
  int v2 = 0;
  int word = 0;
  friend bool operator==(const ReadbackAnswer&, const ReadbackAnswer&) = default;
};
// Id -> the last answer the read-back recorded for it.
using ReadbackAnswers = QMap<int, ReadbackAnswer>;

// The closing lines of a read-back's log. `head` goes first; when `drop_abort_marker` is set the
// abort marker is taken out of the file after it, then `tail` follows (a log that cannot be
// rewritten still has the head).
struct ReadbackLogEnding {
  QStringList head;
  bool drop_abort_marker = false;
  QStringList tail;
  friend bool operator==(const ReadbackLogEnding&, const ReadbackLogEnding&) = default;
};

// The summary of a read-back or a verification: counts, the values that matter most, the
// warnings noted while the answers arrived, and, for a complete one, a warning when many answers
// were all zeros (a board that does not really answer).
ReadbackLogEnding readback_log_ending(const QString& board_name, bool ok, int received,
                                      int expected, const ReadbackAnswers& answers,
                                      const QStringList& warnings);

// What a read-back (not a verification) ends from.
struct ReadbackEndInput {
  QString board_name;
  bool ok = false;          // every id it waited for arrived
  QList<char> missing;      // the ids that did not, in id order
  int received = 0;         // ids it waited for that arrived
  int expected = 0;         // ids it waited for
  int motor = 0;            // 0: both motors; 1 or 2: limited to that motor
  ReadbackAnswers answers;  // what the log recorded
  QStringList warnings;     // noted while the answers arrived
  ParamSet answered;        // key -> the board's value, decoded from the answers
  ParamSet start_values;    // the editor's valid values at the start, for keys not answered
  std::optional<ParamSet> baseline;  // the baseline before the end
};

enum class ReadbackResult { kOk, kIncomplete, kNotSupported };

enum class BaselineChange {
  kNone,   // the baseline stays
  kFull,   // a complete read-back of both motors: `baseline` is what the board holds
  kMotor,  // one motor's keys updated in the old baseline: `baseline` is the result
};

struct ReadbackEnding {
  ReadbackResult result = ReadbackResult::kIncomplete;
  QString status;  // the Arduino line
  int status_ms = 0;
  // "board holds values outside this tool's rules: ..." when a complete read-back of both motors
  // found values the editor would refuse; empty otherwise.
  QString outside;
  BaselineChange baseline_change = BaselineChange::kNone;
  ParamSet baseline;
  QStringList apply_safe_log;  // written after the baseline changed
  ReadbackLogEnding log;
};

// How a read-back ends: its result and status line, the baseline it leaves, and the lines of
// both logs. A complete read-back takes what the board holds, even values this tool would not
// send: the user then sees them as invalid fields instead of having nothing to compare against.
// A one-motor read-back cannot vouch for the other motor, so it only updates a baseline there is.
ReadbackEnding end_read_back(const ReadbackEndInput& in);

}  // namespace velmarin
