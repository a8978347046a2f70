/*
 * Copies parameter texts between the two motors of a board or from one board to others, working
 * only on editor fields. A target text, "all" or "idx:" with a 0-based board index, travels from
 * the destination list through the clone step to the field copy, and the indices copied come back
 * as a status line. Field writes run under change suppression, and one edit notification follows
 * for each copy.
 */
#include "profiles/copying.h"

#include "board/board_set.h"
#include "i18n/strings.h"

namespace velmarin {

namespace {

// The edit notification a copy ends with: as after typing.
void mark_copied(BoardController& board) {
  board.changes().note_edited();
  board.apply().schedule_apply_state_eval();
  board.changes().schedule_pending_highlight();
}

// "Board {n}" in the current language, n 1-based.
QString board_label(const BoardSet& set, int index) {
  return fill(set.translate(QStringLiteral("menu_copy_board_n")),
              {{QStringLiteral("n"), QString::number(index + 1)}});
}

// Edits the user made on the destination and has not applied would be lost without a trace.
bool may_overwrite(BoardSet& set, int from, int to) {
  ChangeTracker& changes = set.board(to).changes();
  // Either condition alone is enough to ask; the question appears through the source board's
  // prompter, and a "no" spares only this destination.
  if (!changes.ui_dirty() && !changes.editor_differs_from_baseline()) return true;
  const QString text = fill(set.translate(QStringLiteral("copy_overwrite_msg")),
                            {{QStringLiteral("board"), board_label(set, to)},
                             {QStringLiteral("source"), board_label(set, from)}});
  return set.board(from).prompter().ask_yes_no(
      set.translate(QStringLiteral("copy_overwrite_title")), text);
}

}  // namespace

void copy_motor(BoardController& board, int from_motor, int to_motor) {
  auto from = board.params().motor_fields(from_motor);
  auto to = board.params().motor_fields(to_motor);
  {
    // The inner block ends the suppression before mark_copied runs, so the copy counts as one edit
    // rather than one per field.
    ChangeTracker::Suppress quiet(board.changes());
    // Limit before clip: the clip rule then lifts a copied clip that is below its limit.
    for (std::size_t i = 0; i < from.size(); ++i) to[i]->set(from[i]->get());
  }
  mark_copied(board);
}

void copy_board(BoardController& source, BoardController& destination) {
  ParamFields& s = source.params();
  ParamFields& d = destination.params();
  {
    ChangeTracker::Suppress quiet(destination.changes());
    d.v_fpwm_khz.set(s.v_fpwm_khz.get());
    // Both dividers are copied here because the loop below stops before the last motor field.
    d.v_div1.set(s.v_div1.get());
    d.v_div2.set(s.v_div2.get());
    for (int motor : {1, 2}) {
      auto from = s.motor_fields(motor);
      auto to = d.motor_fields(motor);
      for (std::size_t i = 0; i + 1 < from.size(); ++i)
        to[i]->set(from[i]->get());  // not the divider
    }
  }
  mark_copied(destination);
}

std::vector<int> clone_board_params(BoardSet& set, const BoardController& source,
                                    const QString& target) {
  const int from = set.index_of(&source);
  if (from < 0) return {};
  std::vector<int> destinations;
  // "idx:2" selects the third board. A malformed number, an index out of range or the source
  // itself leaves the list empty, so nothing is copied; a target without the prefix means every
  // other board.
  if (target.startsWith(QLatin1String("idx:"))) {
    bool ok = false;
    const int i = target.mid(4).toInt(&ok);
    if (ok && i >= 0 && i < set.size() && i != from) destinations.push_back(i);
  } else {
    for (int i = 0; i < set.size(); ++i) {
      if (i != from) destinations.push_back(i);
    }
  }
  std::vector<int> copied;
  for (int i : destinations) {
    if (!may_overwrite(set, from, i)) continue;
    copy_board(set.board(from), set.board(i));
    copied.push_back(i);
  }
  return copied;
}

QString copy_status_text(const BoardSet& set, const std::vector<int>& copied) {
  if (copied.empty()) return set.translate(QStringLiteral("copy_done_none"));
  QStringList names;
  for (int i : copied) names << board_label(set, i);
  return fill(set.translate(QStringLiteral("copy_done_to")),
              {{QStringLiteral("boards"), names.join(QStringLiteral(", "))}});
}

void copy_board_to(BoardSet& set, BoardController& source, const QString& target) {
  // Without this check, a source outside the set would get the "none copied" status, since the
  // clone step returns an empty list for it too.
  if (set.index_of(&source) < 0) return;
  source.post_profile_status(copy_status_text(set, clone_board_params(set, source, target)));
}

int CopyDestinations::index_of_target(const QString& target) const {
  for (int i = 0; i < labels.size(); ++i) {
    if (targets.value(labels[i]) == target) return i;
  }
  return -1;
}

// Labels count from 1 and targets from 0: for index 1 of three boards, the rows after "all" are
// boards 1 and 3, with targets "idx:0" and "idx:2". An index out of range gives no rows.
CopyDestinations copy_destinations(const BoardSet& set, int index) {
  CopyDestinations out;
  if (index < 0 || index >= set.size()) return out;
  const QString all = set.translate(QStringLiteral("copy_dest_all"));
  out.labels << all;
  out.targets.insert(all, QStringLiteral("all"));
  for (int i = 0; i < set.size(); ++i) {
    if (i == index) continue;
    const QString label = board_label(set, i);
    out.labels << label;
    out.targets.insert(label, QStringLiteral("idx:%1").arg(i));
  }
  return out;
}

}  // namespace velmarin
