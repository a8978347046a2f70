/*
 * Turns the outcome of a read-back into text and a baseline decision, without touching the board,
 * the editor or any file. end_read_back first checks a complete two-motor result against the
 * editor's rules, then builds the log lines through readback_log_ending, and then either returns
 * early with a failure status or goes on to the success status and the baseline. Everything comes
 * in through the input struct and leaves in the returned one, so the caller has to write the lines
 * and apply the baseline itself.
 */
#include "board/readback/readback_ending.h"

#include <algorithm>

#include "board/params/wire.h"
#include "board/readback/readback_log.h"

namespace velmarin {

namespace {

constexpr int kOkMs = 8000;
constexpr int kOkOutsideRulesMs = 20000;  // longer: there is more to read
constexpr int kFailedMs = 12000;

// Keeps the order of first appearance and stops once `limit` different items are found: a, a, b, c
// with limit 2 gives a, b.
QStringList distinct_first(const QStringList& items, int limit) {
  QStringList out;
  for (const QString& item : items) {
    if (!out.contains(item)) out << item;
    if (out.size() == limit) break;
  }
  return out;
}

QString py_bool(bool v) {
  return v ? QStringLiteral("True") : QStringLiteral("False");
}

// An id without an answer prints as a dash, so a missing answer can be told from a reported 0. P
// carries two values in one answer: its first byte is printed as PWMmin, its second as PWMmax.
QString values_line(const ReadbackAnswers& answers) {
  const QString dash = QStringLiteral("\u2014");
  auto word = [&](char id) {
    // The map is keyed by int, so the char goes through unsigned char first; an id above 127 would
    // otherwise become a negative key where char is signed.
    const auto it = answers.find(static_cast<unsigned char>(id));
    return it == answers.end() ? dash : QString::number(it->word);
  };
  auto byte = [&](char id, bool first) {
    const auto it = answers.find(static_cast<unsigned char>(id));
    return it == answers.end() ? dash : QString::number(first ? it->v1 : it->v2);
  };
  const auto y = answers.find(static_cast<unsigned char>(wire::kDividerAnswer));
  const QString div = y == answers.end() ? dash : QString::number(wire::divider_from_answer(y->v1));
  // The first arg() call fills %1 to %9 in one pass and leaves %10 for the second call.
  return QStringLiteral(
             "# RB values: Kp=[%1,%2] Ki=[%3,%4] Kd=[%5,%6] PWMmin=%7 PWMmax=%8 "
             "fpwm_khz=%9 divider=%10")
      .arg(word('D'), word('E'), word('G'), word('H'), word('J'), word('K'), byte('P', true),
           byte('P', false), byte('~', true))
      .arg(div);
}

QStringList motor_keys(int motor) {
  const QString m = QString::number(motor);
  QStringList keys;
  for (const char* k :
       {"kp", "ki", "kd", "ks", "pwmmin", "pwmmax", "pwmrev", "lim", "clip", "dead"}) {
    keys << QLatin1String(k) + m;
  }
  if (motor == 1) keys << QStringLiteral("fpid_div");  // motor 1's read-back answers Y too
  return keys;
}

// The dependency and range rules of the editor, applied to values the board reported.
QStringList rule_errors(const ParamSet& values) {
  // The values go into a throwaway set of fields, so the user's own fields stay as they are while
  // the editor's checks run.
  ParamFields scratch;
  for (const QString& key : kParamKeys) {
    if (ObservableText* field = scratch.field(key)) field->set(values.value(key));
  }
  return collect_params(scratch).errors;
}

// What the board reported, and for what it was not asked the editor's values at the start.
ParamSet board_values(const ParamSet& answered, const ParamSet& start_values) {
  // An answered value wins; a start value only fills a key that has no answer, and a key found in
  // neither stays absent.
  ParamSet values = answered;
  for (const QString& key : kParamKeys) {
    if (!values.contains(key) && start_values.contains(key)) {
      values.set(key, start_values.value(key));
    }
  }
  return values;
}

// With 14 of 16 ids received and D and G missing, this gives "Read-Back: incomplete (14/16)
// missing: D,G". No answer at all is reported as not supported, without listing ids.
QString failed_status(const ReadbackEndInput& in) {
  if (in.received == 0) {
    return QStringLiteral("Read-Back: not supported (0/%1)").arg(in.expected);
  }
  QStringList ids;
  for (char id : in.missing) ids << QString(QChar(static_cast<unsigned char>(id)));
  return QStringLiteral("Read-Back: incomplete (%1/%2) missing: %3")
      .arg(in.received)
      .arg(in.expected)
      .arg(ids.join(u','));
}

// Called only for a complete read-back. The baseline change keeps its default kNone when one motor
// was read and there is no baseline to update.
void set_baseline_change(const ReadbackEndInput& in, ReadbackEnding& out) {
  if (in.motor == 0) {
    out.baseline_change = BaselineChange::kFull;
    out.baseline = board_values(in.answered, in.start_values);
    out.apply_safe_log << QStringLiteral("baseline captured from Read-Back OK");
    if (!out.outside.isEmpty()) out.apply_safe_log << out.outside;
  } else if (!in.baseline) {
    out.apply_safe_log << QStringLiteral(
                              "baseline NOT captured (motor %1 read back alone, no baseline to "
                              "update)")
                              .arg(in.motor);
  } else {
    out.baseline_change = BaselineChange::kMotor;
    // Starts from a copy of the old baseline, so the other motor's keys, and any key of this motor
    // that was not answered, keep their previous values.
    out.baseline = *in.baseline;
    for (const QString& key : motor_keys(in.motor)) {
      if (in.answered.contains(key)) out.baseline.set(key, in.answered.value(key));
    }
    out.apply_safe_log
        << QStringLiteral("baseline updated for motor %1 from Read-Back OK").arg(in.motor);
  }
}

}  // namespace

ReadbackLogEnding readback_log_ending(const QString& board_name, bool ok, int received,
                                      int expected, const ReadbackAnswers& answers,
                                      const QStringList& warnings) {
  ReadbackLogEnding out;
  const QString board = ReadbackLog::safe_board_name(board_name);
  out.head << QStringLiteral("# RB summary: board=%1 ok=%2 received=%3/%4")
                  .arg(board, py_bool(ok))
                  .arg(received)
                  .arg(expected);
  out.head << values_line(answers);
  if (received != expected) {
    out.head << QStringLiteral("# RB mismatch: board=%1 received=%2 expected=%3")
                    .arg(board)
                    .arg(received)
                    .arg(expected);
  }
  QStringList all_warnings = warnings;
  // Only a complete read-back gives up the abort marker and is checked for zeros; a failed one
  // keeps its marker in the log.
  if (ok) {
    out.drop_abort_marker = true;
    // Iterating a QMap yields its values, so each id counts once, however often it was answered.
    // An answer counts only when both bytes and the word are zero.
    const auto zeros = std::count_if(answers.begin(), answers.end(), [](const ReadbackAnswer& a) {
      return a.v1 == 0 && a.v2 == 0 && a.word == 0;
    });
    if (zeros >= 8) {
      all_warnings
          << QStringLiteral("many 0/0/0 frames: %1/16 (possible partial/no response)").arg(zeros);
    }
  }
  // The zero warning is appended last, so it is cut off when twelve different warnings were
  // already noted.
  if (!all_warnings.isEmpty()) {
    out.tail << QStringLiteral("# RB warnings: ") +
                    distinct_first(all_warnings, 12).join(QStringLiteral(", "));
  }
  out.tail << QStringLiteral("# RB finish: ok=%1 received=%2").arg(py_bool(ok)).arg(received);
  return out;
}

ReadbackEnding end_read_back(const ReadbackEndInput& in) {
  ReadbackEnding out;
  // The rules need a full set of values, so they are not applied to an incomplete or one-motor
  // read-back; `outside` then stays empty and the usual success time applies.
  const QStringList outside = in.ok && in.motor == 0
                                  ? rule_errors(board_values(in.answered, in.start_values))
                                  : QStringList();
  if (!outside.isEmpty()) {
    out.outside = QStringLiteral("board holds values outside this tool's rules: ") +
                  outside.join(QStringLiteral("; "));
  }
  out.log =
      readback_log_ending(in.board_name, in.ok, in.received, in.expected, in.answers, in.warnings);
  // Has to follow the assignment of out.log, which would overwrite it. Prepending puts the rule
  // violations above the summary line.
  if (!out.outside.isEmpty()) out.log.head.prepend(QStringLiteral("# RB ") + out.outside);
  // A failure returns here, before set_baseline_change, so partial answers cannot alter the
  // baseline.
  if (!in.ok) {
    out.result = in.received == 0 ? ReadbackResult::kNotSupported : ReadbackResult::kIncomplete;
    out.status = failed_status(in);
    out.status_ms = kFailedMs;
    return out;
  }
  out.result = ReadbackResult::kOk;
  out.status = QStringLiteral("Read-Back: OK (%1/%2)").arg(in.received).arg(in.expected);
  if (!outside.isEmpty()) {
    // The line has room for the first two; the log and the apply-safe log have them all.
    out.status += QStringLiteral(" \u2014 board holds values outside this tool's rules: ") +
                  outside.mid(0, 2).join(QStringLiteral("; "));
  }
  out.status_ms = outside.isEmpty() ? kOkMs : kOkOutsideRulesMs;
  set_baseline_change(in, out);
  return out;
}

}  // namespace velmarin
