/*
 * Works out what each board's EEPROM save would send and turns those plans into one review text;
 * nothing is sent here. `plan_eeprom_save` picks the first reason that stops a save, or else
 * splits the output of `param_changes` into sent and left-out lists. `describe_eeprom_save` then
 * words the finished plans through `board_lines`, in the order given.
 */
#include "profiles/eeprom_save_plan.h"

#include "board/sending/apply_state.h"
#include "i18n/strings.h"

namespace velmarin {

std::vector<ParamChange> param_changes(const ParamSet& baseline, const ParamSet& editor) {
  std::vector<ParamChange> out;
  for (const QString& key : editor.keys()) {
    // A key the baseline lacks counts as changed even when its editor text is empty; keys found
    // only in the baseline are never visited.
    if (baseline.contains(key) && baseline.value(key) == editor.value(key)) continue;
    out.push_back({key, baseline.value(key), editor.value(key)});
  }
  return out;
}

EepromSavePlan plan_eeprom_save(const QString& board, bool connected,
                                const std::optional<ParamSet>& baseline, const Collected& editor) {
  EepromSavePlan plan;
  plan.board = board;
  // The first match wins: a disconnected board with invalid fields reports only the missing
  // connection. The change lists stay empty in all three refusals, so `has_edits()` is then true
  // only for invalid fields.
  if (!connected) {
    plan.kind = EepromSavePlan::Kind::kNotConnected;
  } else if (!editor.errors.isEmpty()) {
    plan.kind = EepromSavePlan::Kind::kInvalidEditor;
    plan.invalid = editor.problems;
  } else if (!baseline) {
    plan.kind = EepromSavePlan::Kind::kNoBaseline;
  } else {
    for (ParamChange& c : param_changes(*baseline, editor.params)) {
      (is_safe_key(c.key) ? plan.sent : plan.left_out).push_back(std::move(c));
    }
  }
  return plan;
}

namespace {

QString join_changes(const std::vector<ParamChange>& changes) {
  QStringList parts;
  for (const ParamChange& c : changes) {
    const QString from = c.board_value.isEmpty() ? QStringLiteral("\u2014") : c.board_value;
    // The three-argument `arg` substitutes in one pass, so a "%1" inside a value stays as it is.
    // Key k going from 1 to 2 gives "k 1 → 2".
    parts << QStringLiteral("%1 %2 \u2192 %3").arg(c.key, from, c.editor_value);
  }
  return parts.join(QStringLiteral(", "));
}

// The lines of one board: what it sends, what it leaves out, or why it sends nothing.
QStringList board_lines(const EepromSavePlan& p,
                        const std::function<QString(const QString&)>& text) {
  const std::pair<QString, QString> board{QStringLiteral("board"), p.board};
  auto line = [&](const char* key, const QString& changes = {}) {
    return fill(text(QLatin1String(key)), {board, {QStringLiteral("changes"), changes}});
  };
  switch (p.kind) {
    case EepromSavePlan::Kind::kNotConnected:
      return {line("eeprom_review_not_connected")};
    case EepromSavePlan::Kind::kNoBaseline:
      return {line("eeprom_review_no_baseline")};
    case EepromSavePlan::Kind::kInvalidEditor: {
      QStringList invalid;
      for (const ParamProblem& problem : p.invalid)
        invalid << fill_list(text(problem.key), problem.values);
      return {fill(text(QStringLiteral("eeprom_review_invalid")),
                   {board, {QStringLiteral("fields"), invalid.join(QStringLiteral("; "))}})};
    }
    case EepromSavePlan::Kind::kSend:
      break;
  }
  QStringList lines;
  if (!p.sent.empty()) lines << p.board + QStringLiteral(": ") + join_changes(p.sent);
  if (!p.left_out.empty()) lines << line("eeprom_review_risky", join_changes(p.left_out));
  // Prepended so that it precedes the risky line; with no changes at all it stands alone.
  if (p.sent.empty()) lines.prepend(line("eeprom_review_nothing"));
  return lines;
}

}  // namespace

QString describe_eeprom_save(const std::vector<EepromSavePlan>& plans,
                             const std::function<QString(const QString&)>& text) {
  QStringList lines{text(QStringLiteral("eeprom_review_intro")), QString()};
  for (const EepromSavePlan& p : plans) lines << board_lines(p, text);
  lines << QString() << text(QStringLiteral("eeprom_review_question"));
  return lines.join(u'\n');
}

}  // namespace velmarin
