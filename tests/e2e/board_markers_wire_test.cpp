// What a board's tab says about it, as it happens on the wire: against the simulator.
#include <gtest/gtest.h>

#include "board/board_markers.h"
#include "common/monotonic_clock.h"
#include "support/board_fixture.h"
#include "support/motion_wire.h"
#include "support/sim_board.h"

namespace velmarin {
namespace {

using test::SimBoard;
using M = BoardMarker;

TEST(BoardMarkersOnTheWire, MovingPendingUnsavedAndCutOutFollowTheBoard) {
  const int com = 64;
  SimBoard b(com);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  test::UiTicker ticker(*b.board);
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  test::settle_board(*b.board);
  auto markers = [&](double later_s = 0) {
    return board_markers(b.board->marker_inputs(monotonic_seconds() + later_s));
  };
  EXPECT_EQ(markers(), std::vector<M>{}) << "read back, in Monitor: nothing to say";

  // A Manual target is a motor being driven, for a second after it went out.
  b.board->var_mode.set("Manual");
  b.board->modes().on_mode_changed(false);
  b.board->mode_settings().var_manual_t1.set(420);
  ASSERT_TRUE(b.wait_commands(2));
  EXPECT_EQ(markers(), std::vector<M>{M::kMoving});
  EXPECT_EQ(markers(BoardController::kMovingForS + 0.5), std::vector<M>{});
  b.board->modes().stop_to_monitor();

  // An edit waits for Apply; applied, it waits for the EEPROM save.
  const int kp = b.f().v_kp1.get().toInt();
  b.f().v_kp1.set(QString::number(kp + 10));
  test::settle_board(*b.board);
  EXPECT_EQ(markers(BoardController::kMovingForS + 0.5), std::vector<M>{M::kPending});
  b.board->apply().apply_click(false);
  ASSERT_TRUE(test::wait_until([&] {
    return markers(BoardController::kMovingForS + 0.5) == std::vector<M>{M::kUnsaved};
  })) << b.board->apply().reason().toStdString();
  EXPECT_TRUE(b.board->commands().save_eeprom(false));
  ASSERT_TRUE(test::wait_until(
      [&] { return markers(BoardController::kMovingForS + 0.5) == std::vector<M>{}; }, 10000));

  // The board cuts a motor out: that comes first, whatever else holds.
  b.f().v_kp1.set(QString::number(kp + 20));
  b.sim().set(com, "enabled", 1);
  b.sim().set(com, "pos1", 5);
  ASSERT_TRUE(test::wait_until([&] {
    const auto now = markers(BoardController::kMovingForS + 0.5);
    return !now.empty() && now.front() == M::kCutOut;
  }));
  test::settle_board(*b.board);
  EXPECT_EQ(markers(BoardController::kMovingForS + 0.5), (std::vector<M>{M::kCutOut, M::kPending}));
}

// The Read back button reads every parameter again; edits not yet sent are replaced only when the
// user agrees, and offline it says what to do instead of doing nothing.
TEST(ReadBackButton, AsksBeforeReplacingEditsAndReadsTheBoardAgain) {
  const int com = 65;
  SimBoard b(com);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->read_back_all();
  ASSERT_EQ(b.prompter.asked.size(), 1u);
  EXPECT_EQ(b.prompter.asked[0].text, "Connect the board first.");
  b.prompter.clear();

  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  test::settle_board(*b.board);
  b.sim().command(QStringLiteral("set %1 kp1 345").arg(com));  // changed behind the tool's back
  b.f().v_ki1.set("77");
  b.arduino.clear();
  b.board->read_back_all();  // the script answers No
  ASSERT_EQ(b.prompter.asked.size(), 1u);
  EXPECT_EQ(b.prompter.asked[0].kind, "yes_no");
  EXPECT_TRUE(b.prompter.asked[0].text.contains("ki1")) << b.prompter.asked[0].text.toStdString();
  test::pump_for(300);
  EXPECT_FALSE(b.board->readback_active());
  EXPECT_EQ(b.f().v_ki1.get(), "77");

  b.prompter.clear();
  b.prompter.answers.push_back(true);
  b.board->read_back_all();
  ASSERT_TRUE(test::wait_until(
      [&] { return b.arduino.contains(QStringLiteral("Arduino: Read-Back: OK (16/16)")); }, 8000))
      << b.arduino.join('\n').toStdString();
  test::settle_board(*b.board);
  EXPECT_EQ(b.f().v_kp1.get(), "345");
  EXPECT_NE(b.f().v_ki1.get(), "77");
  EXPECT_EQ(b.board->apply().state(), ApplyState::NO_CHANGES);
}

}  // namespace
}  // namespace velmarin
