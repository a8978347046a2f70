/*
 * Checks how a board's state flags become an ordered list of markers, how one marker is chosen
 * across boards, and how marker words are appended to a title. The functions work on plain values,
 * so no board or event loop is needed.
 */
#include "board/board_markers.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using M = BoardMarker;

TEST(BoardMarkers, MostUrgentFirstAndAFailedConnectOutranksSilence) {
  struct Case {
    BoardMarkerInputs in;
    std::vector<M> expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{.moving = true}, {M::kMoving}},
      {{.cut_out = true, .moving = true, .pending = true, .unsaved = true},
       {M::kCutOut, M::kMoving, M::kPending, M::kUnsaved}},
      // A port that never opened is also silent: the failure is the one thing worth saying.
      {{.no_answer = true, .connect_error = true}, {M::kConnectError}},
      {{.no_answer = true, .pending = true}, {M::kNoAnswer, M::kPending}},
  };
  // Comparing whole vectors checks the order as well as the content.
  for (const Case& c : cases) EXPECT_EQ(board_markers(c.in), c.expected);
}

TEST(BoardMarkers, TheWindowNamesTheMostUrgentOfAnyBoard) {
  EXPECT_FALSE(most_urgent({{}, {}, {}}).has_value());
  const auto urgent = most_urgent({{M::kPending}, {M::kMoving, M::kUnsaved}, {M::kMoving}});
  ASSERT_TRUE(urgent.has_value());
  EXPECT_EQ(urgent->board, 1);  // equally urgent: the first board's
  EXPECT_EQ(urgent->marker, M::kMoving);
  // Urgency comes before board order: cut out on the last board beats unsaved on the first, and
  // the empty list between them is passed over.
  EXPECT_EQ(most_urgent({{M::kUnsaved}, {}, {M::kCutOut}})->board, 2);

  EXPECT_EQ(marked_title("Board 1", {}), "Board 1");
  EXPECT_EQ(marked_title("Board 1", {"cut out", "moving"}), "Board 1 \u00B7 cut out, moving");
}

}  // namespace
}  // namespace velmarin
