#include "profiles/copying.h"

#include "board/board_set.h"

namespace velmarin {

namespace {

// The edit notification a copy ends with: as after typing.
void mark_copied(BoardController& board) {
  board.changes().ui_dirty = true;
  board.apply().schedule_apply_state_eval();
  board.changes().schedule_pending_highlight();
}

}  // namespace

void copy_motor(BoardController& board, int from_motor, int to_motor) {
  auto from = board.params().motor_fields(from_motor);
  auto to = board.params().motor_fields(to_motor);
  {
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

void clone_board_params(BoardSet& set, const BoardController& source, const QString& target) {
  const int from = set.index_of(&source);
  if (from < 0) return;
  std::vector<int> destinations;
  if (target.startsWith(QLatin1String("idx:"))) {
    bool ok = false;
    const int i = target.mid(4).toInt(&ok);
    if (ok && i >= 0 && i < set.size() && i != from) destinations.push_back(i);
  } else {
    for (int i = 0; i < set.size(); ++i) {
      if (i != from) destinations.push_back(i);
    }
  }
  for (int i : destinations) copy_board(set.board(from), set.board(i));
}

CopyDestinations copy_destinations(const BoardSet& set, int index) {
  CopyDestinations out;
  if (index < 0 || index >= set.size()) return out;
  const QString all = set.translate(QStringLiteral("copy_dest_all"));
  out.labels << all;
  out.targets.insert(all, QStringLiteral("all"));
  for (int i = 0; i < set.size(); ++i) {
    if (i == index) continue;
    QString label = set.translate(QStringLiteral("menu_copy_board_n"));
    label.replace(QStringLiteral("{n}"), QString::number(i + 1));
    out.labels << label;
    out.targets.insert(label, QStringLiteral("idx:%1").arg(i));
  }
  return out;
}

}  // namespace velmarin
