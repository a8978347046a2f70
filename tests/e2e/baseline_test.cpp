// What a board holds, and nothing else, becomes the baseline: against the simulator.
#include <gtest/gtest.h>

#include "support/board_fixture.h"
#include "support/sim_board.h"

namespace velmarin {
namespace {

using test::SimBoard;

QStringList apply_log(SimBoard& b) {
  return test::apply_log_messages(*b.board);
}

// Matches against the lines gathered so far, not just new ones, so a line from an earlier
// connection also satisfies the wait. A test that waits for the same text twice has to clear
// b.arduino in between. Returns false when the time runs out.
bool wait_for_arduino(SimBoard& b, const QString& prefix, int ms = 10000) {
  return test::wait_until(
      [&] {
        return std::any_of(b.arduino.begin(), b.arduino.end(),
                           [&](const QString& s) { return s.startsWith(prefix); });
      },
      ms);
}

// Parameter frames the board received (read requests and commands left out).
std::vector<Frame> parameter_frames(SimBoard& b) {
  std::vector<Frame> out;
  for (const Frame& fr : b.commands()) {
    // The match is on the id byte and is case-sensitive: sav and ena start with 's' and 'e' and
    // drop out, although 'S' and 'E' are parameter ids.
    if (QByteArray("DEGHJKMNPQVWSTZ~").contains(static_cast<char>(fr.id))) out.push_back(fr);
  }
  return out;
}

TEST(Baseline, AFactoryBoardGetsItsBaselineAndShowsItsInvalidFields) {
  SimBoard b(51, {"--factory"});
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  ASSERT_TRUE(wait_for_arduino(b,
                               "Arduino: Read-Back: OK (16/16) \u2014 board holds values "
                               "outside this tool's rules: "))
      << b.arduino;
  test::settle_board(*b.board);
  ASSERT_TRUE(b.board->changes().has_baseline());
  EXPECT_EQ(b.board->changes().baseline()->value("pwmrev1"), "200");
  EXPECT_EQ(b.board->apply().state(), ApplyState::INVALID);
  // Invalid is not the same as edited: the fields show what was read from the board, so nothing
  // differs from the baseline even though the rules reject some of it.
  EXPECT_FALSE(b.board->changes().ui_dirty());
  EXPECT_FALSE(apply_log(b).filter("board holds values outside this tool's rules: ").isEmpty());

  // Fixing the fields is judged against what the board truly holds.
  b.f().v_pwmrev1.set("50");
  b.f().v_pwmrev2.set("50");
  test::settle_board(*b.board);
  // 50 passes the rules but differs from what the board holds (200 for pwmrev1), so the state
  // moves from INVALID to a risky change, not to NO_CHANGES.
  EXPECT_EQ(b.board->apply().state(), ApplyState::READY_RISKY) << b.board->apply().reason();
  EXPECT_EQ(b.board->apply().reason(), "safe=- risky=pwmrev1,pwmrev2");
}

TEST(Baseline, AnIncompleteReadBackLeavesNothingToSendAgainst) {
  // One of the sixteen answers stays out for good, so the read-back has to end at 15/16 by giving
  // up.
  SimBoard b(52, {"--never-answer", "Z"});
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  ASSERT_TRUE(wait_for_arduino(b, "Arduino: Read-Back: incomplete (15/16)")) << b.arduino;
  test::settle_board(*b.board);
  EXPECT_EQ(b.board->apply().state(), ApplyState::RB_REQUIRED);  // not left at RB_ACTIVE
  b.f().v_kp1.set("12");
  // An edit and the partly-sent mark are both in place before Apply and Save are tried, so that
  // neither can get a frame out while there is no complete read-back.
  b.board->changes().note_partly_sent();
  test::settle_board(*b.board);
  b.board->apply().apply_click(false);
  b.board->commands().save_eeprom(false);
  // Leaves time for a wrongly queued frame to reach the simulator; checked at once, the empty list
  // would prove little.
  test::pump_for(300);
  EXPECT_TRUE(parameter_frames(b).empty());
}

TEST(Baseline, AnEditTypedDuringTheReadBackStaysPending) {
  // The slowed answers leave a window in which to type while the read-back is still running.
  SimBoard b(53, {"--delay-ms", "120"});
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  ASSERT_TRUE(wait_for_arduino(b, "Arduino: Read-Back: 3/16")) << b.arduino;  // Y, D, E are in
  // kp1 travels in frame D, which is already in, so this edit lands after the board's value
  // arrived but before the read-back completes. The baseline must keep the answer, 400, and not
  // pick up 999 from the field.
  b.f().v_kp1.set("999");
  ASSERT_TRUE(wait_for_arduino(b, "Arduino: Read-Back: OK (16/16)")) << b.arduino;
  test::settle_board(*b.board);
  EXPECT_EQ(b.board->changes().baseline()->value("kp1"), "400");
  EXPECT_EQ(b.f().v_kp1.get(), "999");
  EXPECT_TRUE(b.board->changes().is_pending("kp1"));
  EXPECT_TRUE(b.board->changes().ui_dirty());
  EXPECT_EQ(b.board->apply().state(), ApplyState::READY_SAFE);
}

// Lost answers and boards that reset on opening still give a complete read-back.
TEST(Baseline, ReadBackSurvivesLostAnswersAndABootingBoard) {
  const std::vector<std::pair<int, QStringList>> cases = {
      {54, {"--drop-first-answer", "ALL"}},
      {55, {"--drop-first-answer", "ZTSWV"}},
      {56, {"--reset-on-open", "1500"}},
  };
  for (const auto& [com, args] : cases) {
    SimBoard b(com, args);
    ASSERT_TRUE(b.sim_ok()) << b.sim_error();
    b.board->connect();
    // Waits longer than the default 10 seconds, since repeated requests or a board that is still
    // booting delay the last answer.
    EXPECT_TRUE(wait_for_arduino(b, "Arduino: Read-Back: OK (16/16)", 15000))
        << args.join(' ').toStdString() << "\n"
        << b.arduino.join('\n').toStdString();
    EXPECT_TRUE(b.board->changes().has_baseline()) << args.join(' ').toStdString();
  }
}

TEST(Baseline, TheLinkComingBackIsANewConnection) {
  SimBoard b(57);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  ASSERT_TRUE(wait_for_arduino(b, "Arduino: Read-Back: OK (16/16)")) << b.arduino;
  // Without this the OK line of the first connection would satisfy the second wait before the
  // board had been read again.
  b.arduino.clear();
  ASSERT_TRUE(b.sim().unplug(57));
  // The outage must be noticed before the port returns; a replug that came too early could pass
  // for an unbroken link.
  ASSERT_TRUE(test::wait_until([&] { return b.board->var_conn.get().contains("DISCONNECTED"); }));
  b.sim().command("set 57 kp1 300");  // the board came back with other values
  ASSERT_TRUE(b.sim().replug(57));
  ASSERT_TRUE(wait_for_arduino(b, "Arduino: Read-Back: OK (16/16)", 20000))
      << b.arduino.join("\n").toStdString() << b.board->var_conn.get().toStdString()
      << apply_log(b).join("\n").toStdString();
  test::settle_board(*b.board);
  EXPECT_TRUE(apply_log(b).contains("baseline cleared (link came back)"));
  // The first read-back found the simulator's default, so 300 can come just from a fresh read
  // after the replug; a baseline kept across the outage would show the old value.
  EXPECT_EQ(b.board->changes().baseline()->value("kp1"), "300");
  EXPECT_EQ(b.board->apply().state(), ApplyState::NO_CHANGES);
}

TEST(Baseline, AMotorTheBoardCutOutIsShownUntilEnabled) {
  SimBoard b(58, {}, QStringLiteral("Manual"));
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  // In Manual mode no read-back starts by itself, so the open port is the sign that the link is
  // up, not a Read-Back line.
  ASSERT_TRUE(
      test::wait_until([&] { return b.board->worker() && b.board->worker()->port_open(); }));
  // The motor is enabled before it is moved out of its limits, so that there is a running motor to
  // cut out.
  b.sim().set(58, "enabled", 1);
  b.sim().set(58, "pos1", 5);  // outside Max Limits: the board cuts motor 1 out
  ASSERT_TRUE(test::wait_until([&] { return !b.board->var_cut_out.get().isEmpty(); }))
      << b.board->var_cut_out.get();
  EXPECT_EQ(b.board->var_cut_out.get(), "M1: cut out \u2014 press Enable (ena)");
  EXPECT_TRUE(b.board->m1.cut_out.load());
  EXPECT_FALSE(b.board->m2.cut_out.load());
  // Back to mid-range before the enable; at 5 the motor would still be outside its limits and
  // could be cut out again.
  b.sim().set(58, "pos1", 512);
  b.board->commands().enable_board();
  ASSERT_TRUE(test::wait_until([&] { return b.board->var_cut_out.get().isEmpty(); }));
  const QStringList log = apply_log(b);
  // One line per change of state, however long the state lasts.
  EXPECT_EQ(log.filter("M1: cut out by the board").size(), 1);
  EXPECT_EQ(log.filter("M1: running again").size(), 1);
}

}  // namespace
}  // namespace velmarin
