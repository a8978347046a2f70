/*
 * Turns a board's condition flags into an ordered marker list, picks the foremost marker across
 * boards and builds the tab title from given words. The functions keep no state. board_markers
 * must push in the enum's order, because most_urgent looks only at each list's front and compares
 * enum values.
 */
#include "board/board_markers.h"

namespace velmarin {

std::vector<BoardMarker> board_markers(const BoardMarkerInputs& in) {
  std::vector<BoardMarker> out;
  if (in.cut_out) out.push_back(BoardMarker::kCutOut);
  // A failed connect says more than the silence of a port that never opened.
  if (in.connect_error) {
    out.push_back(BoardMarker::kConnectError);
  } else if (in.no_answer) {
    out.push_back(BoardMarker::kNoAnswer);
  }
  if (in.moving) out.push_back(BoardMarker::kMoving);
  if (in.pending) out.push_back(BoardMarker::kPending);
  if (in.unsaved) out.push_back(BoardMarker::kUnsaved);
  return out;
}

std::optional<UrgentMarker> most_urgent(const std::vector<std::vector<BoardMarker>>& per_board) {
  std::optional<UrgentMarker> best;
  for (std::size_t i = 0; i < per_board.size(); ++i) {
    // A board without markers has no front to read; if every list is empty the result is nullopt.
    if (per_board[i].empty()) continue;
    const BoardMarker first = per_board[i].front();  // each board's list is most urgent first
    // Strict less-than keeps the earlier board on a tie: fronts kMoving, kCutOut, kCutOut give
    // board 1, not 2.
    if (!best || first < best->marker) best = UrgentMarker{static_cast<int>(i), first};
  }
  return best;
}

QString marker_key(BoardMarker marker) {
  switch (marker) {
    case BoardMarker::kCutOut:
      return QStringLiteral("marker_cut_out");
    case BoardMarker::kNoAnswer:
      return QStringLiteral("marker_no_answer");
    case BoardMarker::kConnectError:
      return QStringLiteral("marker_connect_error");
    case BoardMarker::kMoving:
      return QStringLiteral("marker_moving");
    case BoardMarker::kPending:
      return QStringLiteral("marker_pending");
    case BoardMarker::kUnsaved:
      return QStringLiteral("marker_unsaved");
  }
  return {};
}

QString marked_title(const QString& name, const QStringList& words) {
  if (words.isEmpty()) return name;
  return name + QStringLiteral(" \u00B7 ") + words.join(QStringLiteral(", "));
}

}  // namespace velmarin
