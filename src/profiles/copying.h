#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace velmarin {

class BoardController;
class BoardSet;

// Copying only rewrites editor fields: nothing is sent, and each board that received values is
// applied on its own. Texts are copied as they stand, without validation. UI thread only.

// Motor copy: the 11 per-motor fields (gains, PWM, limits, dead zone and the motor's divider
// field). The board-wide PWM frequency is not part of it.
void copy_motor(BoardController& board, int from_motor, int to_motor);

// Board copy: the 23 parameter fields, PWM frequency and dividers first. Not the COM number, the
// test settings, the baseline, or any flag but ui_dirty.
void copy_board(BoardController& source, BoardController& destination);

// Copies `source` to the boards named by `target`: "idx:<i>" (tab position, not the source
// itself) or anything else for every other board. A destination with edits of its own (its
// editor differs from its baseline, or ui_dirty) is overwritten only when the user says yes.
// Nothing when the source is not in the set. Returns the tab positions that received values.
std::vector<int> clone_board_params(BoardSet& set, const BoardController& source,
                                    const QString& target);

// The profile status text after a board copy: "Copied to Board 2, Board 3", or "Nothing copied".
QString copy_status_text(const BoardSet& set, const std::vector<int>& copied);

// The profiles card's "Copy this board to…": the board copy, then its outcome in the source's
// profile status line.
void copy_board_to(BoardSet& set, BoardController& source, const QString& target);

// The destination list of the board at tab position `index`: "All boards" first, then
// "Board {n}" for every other board (1-based n), each mapped to its target.
struct CopyDestinations {
  QStringList labels;
  QHash<QString, QString> targets;  // label -> "all" or "idx:<i>"

  // Position of the label that leads to `target`, or -1. A choice is kept by its target, since
  // the labels change with the language.
  int index_of_target(const QString& target) const;
};
CopyDestinations copy_destinations(const BoardSet& set, int index);

}  // namespace velmarin
