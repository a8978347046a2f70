#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velmarin {

// What a board's tab says about it at a glance, most urgent first: a motor the board has cut out,
// a board that does not answer or a connect that failed, motors being driven, edits not yet sent,
// values sent but not saved to the EEPROM.
enum class BoardMarker { kCutOut, kNoAnswer, kConnectError, kMoving, kPending, kUnsaved };

struct BoardMarkerInputs {
  bool cut_out = false;
  bool no_answer = false;
  bool connect_error = false;
  bool moving = false;
  bool pending = false;
  bool unsaved = false;
};

// The markers that hold, most urgent first.
std::vector<BoardMarker> board_markers(const BoardMarkerInputs& in);

struct UrgentMarker {
  int board = 0;  // index into the list given
  BoardMarker marker = BoardMarker::kUnsaved;
};
// The most urgent marker of any board; of two boards equally urgent, the first one's.
std::optional<UrgentMarker> most_urgent(const std::vector<std::vector<BoardMarker>>& per_board);

// The string-table key of the marker's words ("marker_cut_out").
QString marker_key(BoardMarker marker);

// "Board 1" with its markers' words after it: "Board 1 · cut out, moving". Words, not symbols, so
// a screen reader says what the eye sees.
QString marked_title(const QString& name, const QStringList& words);

}  // namespace velmarin
