// Nothing moves without the user's present intent: what reaches a simulated board after a connect,
// a return of the link, a refused connect and Stop all, read from the simulator's receive log.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/board_set.h"
#include "board/editing/tuning_editor.h"
#include "support/board_fixture.h"
#include "support/log_lines.h"
#include "support/motion_wire.h"
#include "support/sim_board.h"

namespace velmarin {
namespace {

using test::SimBoard;

using test::UiTicker;
using test::word;

std::size_t target_count(const std::vector<Frame>& frames) {
  return test::targets(frames).size();
}

bool tick_log_says(const BoardController& board, const QString& reason) {
  for (const QString& line :
       test::file_lines(const_cast<BoardController&>(board).motion().tick_log().path())) {
    if (line.contains(reason)) return true;
  }
  return false;
}

// A board left in Sine sends nothing when it is connected, nor when its link comes back, until
// the user presses Start in that opening of the link.
TEST(IntentWire, GeneratorHoldsAfterConnectAndAfterTheLinkReturns) {
  const int com = 71;
  SimBoard b(com);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  UiTicker ticker(*b.board);
  b.board->var_mode.set("Sine");
  b.board->modes().on_mode_changed(false);  // picked while disconnected
  EXPECT_FALSE(b.board->modes().holding()) << "nothing to hold without a link";
  b.board->connect();
  ASSERT_TRUE(test::wait_until([&] { return b.board->feedback_reported(1); }));
  test::pump_for(800);
  EXPECT_TRUE(b.board->modes().holding());
  EXPECT_EQ(target_count(b.commands_after_sync()), 0u) << "no target before Start";

  b.board->modes().start_motion();
  EXPECT_FALSE(b.board->modes().holding());
  ASSERT_TRUE(b.wait_commands(10));
  ASSERT_TRUE(test::wait_until([&] { return tick_log_says(*b.board, "hold_after_connect"); }))
      << "the held ticks say why nothing was sent";

  ASSERT_TRUE(b.sim().unplug(com));
  ASSERT_TRUE(test::wait_until([&] { return !b.board->worker()->port_open(); }));
  const std::size_t before = target_count(b.commands());
  ASSERT_TRUE(b.sim().replug(com));
  ASSERT_TRUE(test::wait_until([&] { return b.board->modes().holding(); }, 8000));
  test::pump_for(800);
  EXPECT_EQ(target_count(b.commands_after_sync()), before) << "held again after the return";
  EXPECT_EQ(b.board->var_mode.get(), "Sine") << "the mode stays selected";
}

// A second tab set to the port another tab holds is refused outright: no worker that keeps
// retrying and takes the board over once the first tab lets go.
TEST(IntentWire, ATabRefusesThePortAnotherTabHolds) {
  const int com = 72;
  test::TempLogs logs;
  test::ScriptedPrompter prompter;
  test::BoardSimProcess sim({"--com", QString::number(com)});
  ASSERT_TRUE(sim.ok()) << sim.error();
  BoardSet set(&prompter, QStringLiteral("en"));
  BoardController& first = set.board(1);
  BoardController& second = set.board(2);
  first.var_com_num.set(QString::number(com));
  first.connect();
  ASSERT_TRUE(test::wait_until([&] { return first.worker() && first.worker()->port_open(); }));

  second.var_com_num.set(QString::number(com));
  second.var_mode.set("Sine");
  second.modes().on_mode_changed(false);
  second.connect();
  EXPECT_FALSE(second.has_worker());
  EXPECT_FALSE(second.connected());
  EXPECT_TRUE(second.var_conn.get().contains("Board 2")) << second.var_conn.get().toStdString();
  ASSERT_NE(prompter.last(), nullptr);
  EXPECT_EQ(prompter.last()->kind, "error");
  EXPECT_TRUE(prompter.last()->text.contains("Board 2")) << prompter.last()->text.toStdString();

  first.disconnect();
  test::pump_for(1500);
  EXPECT_FALSE(second.has_worker()) << "nothing retries behind the user's back";
  EXPECT_EQ(target_count(sim.received(com)), 0u);
}

// Stop all: the hold target (where the motors stand), then nothing more.
TEST(IntentWire, StopAllSendsTheHoldTargetThenNothing) {
  const int com = 73;
  SimBoard b(com);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  UiTicker ticker(*b.board);
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  b.board->var_mode.set("Sine");
  b.board->modes().on_mode_changed(false);
  ASSERT_TRUE(b.wait_commands(20));
  // The motors still move while the stop runs: where they stood lies between a reading just
  // before it and one just after (the telemetry is on the board's ×4 scale, hence the margin).
  const int before1 = b.board->m1.feedback.load(), before2 = b.board->m2.feedback.load();
  const QString line = b.board->stop_and_hold();
  const int after1 = b.board->m1.feedback.load(), after2 = b.board->m2.feedback.load();
  EXPECT_TRUE(line.contains("Board 1")) << line.toStdString();
  const std::vector<Frame> at_stop = b.commands_after_sync();
  ASSERT_GE(at_stop.size(), 2u);
  const Frame& a = at_stop[at_stop.size() - 2];
  const Frame& bb = at_stop.back();
  EXPECT_EQ(a.id, 'A');
  EXPECT_EQ(bb.id, 'B');
  auto stood = [](int word_sent, int before, int after) {
    return word_sent >= std::min(before, after) - 8 && word_sent <= std::max(before, after) + 8;
  };
  EXPECT_TRUE(stood(word(a), before1, after1))
      << "motor 1 held where it stood: " << word(a) << " not near " << before1 << ".." << after1;
  EXPECT_TRUE(stood(word(bb), before2, after2))
      << "motor 2: " << word(bb) << " not near " << before2 << ".." << after2;
  test::pump_for(600);
  EXPECT_EQ(b.commands_after_sync().size(), at_stop.size()) << "nothing after the hold target";
  EXPECT_EQ(b.board->modes().current_code(), "monitor");
  EXPECT_TRUE(b.board->stop_and_hold().isEmpty()) << "a board in Monitor has nothing to stop";
}

// A board that opens but answers nothing is not shown as a healthy connection, and no chart or
// generator takes the previous connection's values for its own.
TEST(IntentWire, ASilentBoardIsShownAsSilent) {
  SimBoard b(74, {"--silent"});
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  ASSERT_TRUE(test::wait_until(
      [&] { return b.board->var_conn.get().contains("no answer from the board for"); }, 5000))
      << b.board->var_conn.get().toStdString();
  EXPECT_EQ(b.board->var_conn_warning.get(), 1);
  EXPECT_FALSE(b.board->telemetry_fresh());
}

// The positions a board reported before an outage say nothing after it (it may have reset, or a
// motor been moved by hand): they are forgotten when the link comes back, before any new answer.
TEST(IntentWire, FeedbackIsForgottenWhenTheLinkComesBack) {
  const int com = 75;
  SimBoard b(com, {"--reset-on-open", "1500"});
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  ASSERT_TRUE(test::wait_until(
      [&] { return b.board->feedback_reported(1) && b.board->feedback_reported(2); }, 6000));
  ASSERT_TRUE(b.sim().unplug(com));
  ASSERT_TRUE(test::wait_until([&] { return !b.board->worker()->port_open(); }));
  ASSERT_TRUE(b.sim().replug(com));
  ASSERT_TRUE(test::wait_until([&] { return b.board->worker()->port_open(); }, 8000));
  EXPECT_FALSE(b.board->feedback_reported(1)) << "the board is still booting: nothing new";
  EXPECT_FALSE(b.board->feedback_reported(2));
}

// What the user typed is what the board gets, or nothing: an unreadable entry is never sent as a
// number, and the Clip/Max Limits rule does not rewrite an entry while it is being typed.
TEST(IntentWire, AnEntryIsSentAsTypedOrNotAtAll) {
  SimBoard b(76);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  TuningEditor& t = b.board->tuning();
  const QString pwmmin1 = b.f().v_pwmmin1.get();
  b.f().v_pwmmin1.set("7x");
  t.tune_commit(b.f().v_pwmmin1, tune_spec("pwm_min"));
  test::settle_board(*b.board, 150);
  b.board->apply().apply_click(false);
  b.board->apply().apply_click(false);
  test::settle_board(*b.board, 50);
  EXPECT_EQ(b.f().v_pwmmin1.get(), "7x");
  EXPECT_TRUE(b.commands_after_sync().empty()) << "an invalid entry sends nothing, twice";

  b.f().v_pwmmin1.set(pwmmin1);
  b.f().v_lim1.set("95");
  t.tune_commit(b.f().v_lim1, tune_spec("limits"));
  for (const char* typed : {"1", "12", "120"}) b.f().v_clip1.set(typed);
  EXPECT_EQ(b.f().v_clip1.get(), "120") << "not rewritten while typing";
  t.tune_commit(b.f().v_clip1, tune_spec("clip"));
  EXPECT_EQ(b.f().v_clip1.get(), "120");
  test::settle_board(*b.board, 150);
  b.board->apply().apply_click(false);
  ASSERT_TRUE(b.wait_commands(1));
  const std::vector<Frame> sent = b.commands_after_sync();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 'S');
  EXPECT_EQ(sent[0].v1, 95);
  EXPECT_EQ(sent[0].v2, 120);
}

}  // namespace
}  // namespace velmarin
