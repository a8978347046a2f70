// Parameter read-back against the simulator.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include "support/board_fixture.h"
#include "support/sim_board.h"

namespace velmarin {
namespace {

using test::SimBoard;

using test::file_lines;

QStringList apply_log(SimBoard& b) {
  return test::apply_log_messages(*b.board);
}

TEST(Readback, CompleteReadBackFillsTheEditorAndBecomesTheBaseline) {
  SimBoard b(41);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  test::settle_board(*b.board, 50);

  QStringList expected_status = {"Arduino: connected", "Arduino: Read-Back: start (0/16)"};
  // The comparison below is exact, so a count that is skipped, repeated or out of order in
  // b.arduino fails the test, not just a missing OK.
  for (int i = 1; i <= 16; ++i)
    expected_status << QStringLiteral("Arduino: Read-Back: %1/16").arg(i);
  expected_status << "Arduino: Read-Back: OK (16/16)";
  // "connected" clears itself after 2.5 s, which a slow machine may reach during the read-back.
  EXPECT_EQ(b.arduino.filter(QRegularExpression("^Arduino: (?!\u2014$)")), expected_status);

  // Twenty-two values arrive in seventeen answers: fpwm_khz comes from the uncounted one, the
  // other twenty-one from the sixteen counted ids. Some answers therefore carry two values, as S
  // does with lim1 and clip1.
  const std::vector<std::pair<const char*, const char*>> fields = {
      {"kp1", "400"},     {"ki1", "40"},      {"kd1", "1200"},    {"ks1", "1"},
      {"kp2", "420"},     {"ki2", "30"},      {"kd2", "1100"},    {"ks2", "2"},
      {"pwmmin1", "50"},  {"pwmmax1", "200"}, {"pwmrev1", "180"}, {"lim1", "40"},
      {"clip1", "80"},    {"dead1", "2"},     {"pwmmin2", "45"},  {"pwmmax2", "210"},
      {"pwmrev2", "190"}, {"lim2", "35"},     {"clip2", "90"},    {"dead2", "3"},
      {"fpwm_khz", "16"},  // asked first, not counted
      {"fpid_div", "4"}};
  for (const auto& [key, value] : fields) {
    // Editor and baseline are checked separately because they may differ: the editor can show a
    // corrected value while the baseline keeps what the board reported.
    EXPECT_EQ(b.f().field(key)->get(), value) << key;
    EXPECT_EQ(b.board->changes().baseline()->value(key), value) << key;
  }
  // The board has a single fpid_div but the editor has a divider for each motor, so the one answer
  // has to reach motor 2's variable and its tuning snapshot as well.
  EXPECT_EQ(b.f().v_div2.get(), "4");
  EXPECT_FALSE(b.board->changes().ui_dirty());
  EXPECT_EQ(b.board->apply().state(), ApplyState::NO_CHANGES);
  EXPECT_TRUE(apply_log(b).contains("baseline captured from Read-Back OK"));
  EXPECT_EQ(b.board->tuning().snapshot(1).value("kd"), "1200");
  EXPECT_EQ(b.board->tuning().snapshot(2).value("div"), "4");

  const QString path = b.board->readback().log_path();
  // The file name and the summary line write the board as Board_1, while the start line inside the
  // log keeps the space of "Board 1".
  EXPECT_TRUE(QRegularExpression(R"(/readback_Board_1_\d{8}_\d{6}\.log$)").match(path).hasMatch())
      << path;
  const QStringList lines = file_lines(path);
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0], "# RB start: board=Board 1 port=COM41 baud=500000");
  EXPECT_TRUE(QRegularExpression(R"(^\d+\.\d{3} RB poll_cmds set: ~YDEGHJKMNPQVWSTZ$)")
                  .match(lines[1])
                  .hasMatch())
      << lines[1];
  // When the abort marker is present it stands at index 1, directly under the start line. In a log
  // that ended OK the poll_cmds line has that place.
  EXPECT_FALSE(lines.contains("# RB aborted: application terminated before finish"));
  // The logged word is v1 * 256 + v2, here 64 * 256 + 0 = 16384. At least one such line is asked
  // for, since an id may be answered more than once.
  EXPECT_TRUE(
      lines.filter(QRegularExpression(R"(^\d+\.\d{3} RX Y v1=64 v2=0 word=16384$)")).size() >= 1);
  const qsizetype summary = lines.indexOf("# RB summary: board=Board_1 ok=True received=16/16");
  // indexOf gives -1 when the line is absent, and lines[summary + 1] would then quietly read the
  // start line, so the test stops here instead.
  ASSERT_GT(summary, 1) << lines;
  EXPECT_EQ(lines[summary + 1],
            "# RB values: Kp=[400,420] Ki=[40,30] Kd=[1200,1100] PWMmin=50 PWMmax=200 "
            "fpwm_khz=16 divider=4");
  EXPECT_EQ(lines.last(), "# RB finish: ok=True received=16");
  // Summary, values and finish are the last three lines, which also proves that no mismatch or
  // warning line was written between them.
  EXPECT_EQ(lines.size(), summary + 3);
  // Telemetry polling is back.
  const std::size_t before = b.sim().received(41).size();
  // The last frame is judged only after at least nine new ones, which gives a parameter request
  // left from the read-back time to pass before telemetry is expected.
  ASSERT_TRUE(test::wait_until([&] { return b.sim().received(41).size() > before + 8; }));
  const auto rx = b.sim().received(41);
  EXPECT_EQ(rx.back().id, 'r');
  EXPECT_TRUE(QByteArray("ABab").contains(static_cast<char>(rx.back().v2)));
}

TEST(Readback, AnIdNeverAnsweredEndsIncompleteSoonAfterTheLastNewId) {
  SimBoard b(42, {"--never-answer", "Z"});
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  // Repeated answers rewrite the same count; only a count not seen before is a new id.
  QElapsedTimer since_last_new;
  QSet<QString> counts;
  QObject::connect(&b.board->var_arduino_status(), &ObservableText::written, [&](const QString& s) {
    if (QRegularExpression(R"(^Arduino: Read-Back: \d+/16$)").match(s).hasMatch() &&
        !counts.contains(s)) {
      counts.insert(s);
      // start() on a running QElapsedTimer restarts it, so after the wait below it measures from
      // the last count seen for the first time. The "start (0/16)" line does not match the pattern
      // and leaves the timer alone.
      since_last_new.start();
    }
  });
  ASSERT_TRUE(b.connect_and_read_back("Arduino: Read-Back: incomplete (15/16) missing: Z"))
      << b.arduino;
  EXPECT_LT(since_last_new.elapsed(), 2000);  // tight bound: ReadbackEndings, without the wire
  EXPECT_EQ(b.f().v_kp1.get(), "400");        // what did arrive stays in the editor
  EXPECT_FALSE(b.board->changes().has_baseline());  // nothing stands in for the board
  EXPECT_FALSE(apply_log(b).contains("baseline captured from Read-Back OK"));
  const QStringList lines = file_lines(b.board->readback().log_path());
  // The marker stays in an incomplete log even though this read-back came to its own end. What
  // tells it from a disconnect is the summary and finish lines, which a disconnect does not write.
  EXPECT_EQ(lines[1], "# RB aborted: application terminated before finish");
  EXPECT_TRUE(lines.contains("# RB summary: board=Board_1 ok=False received=15/16"));
  EXPECT_TRUE(lines.contains("# RB mismatch: board=Board_1 received=15 expected=16"));
  EXPECT_EQ(lines.last(), "# RB finish: ok=False received=15");
}

TEST(Readback, ImplausibleAnswersAreKeptAndStillMakeTheBaseline) {
  // S=40,30 reports lim1 as 40 and clip1 as 30, which breaks the rule between the two, and Y=0,0
  // gives a divider of 0, below the allowed 1..10. The read-back must still end OK.
  SimBoard b(43, {"--answer", "Y=0,0", "--answer", "S=40,30"});
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  ASSERT_TRUE(test::wait_until([&] { return !b.arduino.filter("Read-Back: OK").isEmpty(); }, 8000))
      << b.arduino;
  EXPECT_EQ(b.f().v_div1.get(), "0");
  EXPECT_EQ(b.f().v_div2.get(), "0");
  EXPECT_EQ(b.f().v_lim1.get(), "40");
  EXPECT_EQ(b.f().v_clip1.get(), "40");  // a clip reported below its limit shows the limit
  const QString outside =
      "board holds values outside this tool's rules: fpid_div: out of range 1..10; dependency: "
      "clip1 < lim1";
  EXPECT_TRUE(apply_log(b).contains(outside)) << apply_log(b).join("\n").toStdString();
  const auto& baseline = *b.board->changes().baseline();
  EXPECT_EQ(baseline.value("fpid_div"), "0");  // what the board holds, not the editor's idea
  EXPECT_EQ(baseline.value("clip1"), "30");
  const QStringList rb_log = file_lines(b.board->readback().log_path());
  EXPECT_TRUE(rb_log.contains("# RB " + outside));
  // An all-zero Y is logged as a suspected missing response but still counts as received,
  // otherwise the status could not have reached OK.
  EXPECT_TRUE(
      rb_log.contains("# RB warnings: no-response suspect for Y (0/0/0), divider out of "
                      "range: 0 (expected 1..10)"));
}

TEST(Readback, DisconnectAndExitLeaveTheAbortMarkerAndNoSummary) {
  for (const bool by_exit_hook : {false, true}) {
    // With every answer delayed by 400 ms the read-back is certain to have ids outstanding when
    // 1/16 shows, so both endings cut it off midway.
    SimBoard b(by_exit_hook ? 45 : 44, {"--delay-ms", "400"});
    ASSERT_TRUE(b.sim_ok()) << b.sim_error();
    b.board->connect();
    ASSERT_TRUE(test::wait_until([&] { return b.arduino.contains("Arduino: Read-Back: 1/16"); }));
    // The path is taken while the read-back is running, because the same file is read again after
    // it has been ended.
    const QString path = b.board->readback().log_path();
    b.board->apply().eval_apply_state();
    EXPECT_EQ(b.board->apply().state(), ApplyState::RB_ACTIVE);
    EXPECT_EQ(b.board->apply().reason(), "read-back in progress");
    if (by_exit_hook) {
      // The hook is static and is given no board, so it has to find the running read-back itself.
      // The board is still connected at this point and is disconnected further down.
      Readback::exit_hook();
    } else {
      b.board->disconnect();
      EXPECT_FALSE(b.board->readback_active());
    }
    const QStringList lines = file_lines(path);
    ASSERT_GE(lines.size(), 3) << by_exit_hook;
    EXPECT_EQ(lines[1], "# RB aborted: application terminated before finish") << by_exit_hook;
    EXPECT_TRUE(lines.filter("# RB summary").isEmpty()) << by_exit_hook;
    EXPECT_TRUE(lines.filter("# RB finish").isEmpty()) << by_exit_hook;
    b.board->disconnect();
    test::pump_for(600);  // late answers find no read-back
    // The 600 ms pause outlasts the 400 ms answer delay. Comparing the whole file also shows that
    // the disconnect after the exit hook adds no second marker.
    EXPECT_EQ(file_lines(path), lines);
  }
}

TEST(Readback, RestoreOneMotorWhileConnectedRereadsOnlyThatMotor) {
  SimBoard b(46);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  b.f().v_kp1.set("1");
  b.f().v_kp2.set("2");
  b.f().v_dead2.set("9");
  // The simulator's kd2 is changed behind the program's back, so 777 in the editor can only come
  // from a new read and not from the remembered 1100.
  b.sim().command("set 46 kd2 777");  // the board changed meanwhile
  b.board->restore_motor(2);
  ASSERT_TRUE(test::wait_until([&] { return b.arduino.contains("Arduino: Read-Back: OK (7/7)"); }))
      << b.arduino;
  EXPECT_TRUE(b.arduino.contains("Arduino: Read-Back: start (0/7)"));
  test::settle_board(*b.board, 50);
  EXPECT_EQ(b.f().v_kp1.get(), "1");  // motor 1 keeps its edit
  EXPECT_EQ(b.f().v_kp2.get(), "420");
  EXPECT_EQ(b.f().v_dead2.get(), "3");
  EXPECT_EQ(b.f().v_kd2.get(), "777");
  // A one-motor read-back is merged into the baseline: motor 2's keys are replaced and motor 1's
  // stay. kp1 is thus 1 in the editor against 400 in the baseline and remains pending, while kd2
  // is 777 in both.
  const auto& baseline = *b.board->changes().baseline();
  EXPECT_EQ(baseline.value("kd2"), "777");
  EXPECT_EQ(baseline.value("kp1"), "400");
  EXPECT_TRUE(b.board->changes().is_pending("kp1"));
  EXPECT_FALSE(b.board->changes().is_pending("kd2"));
  EXPECT_TRUE(apply_log(b).contains("baseline updated for motor 2 from Read-Back OK"));
}

TEST(Readback, RestoreDuringARunningReadBackKeepsEveryAnswer) {
  SimBoard b(48, {"--delay-ms", "150"});
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->connect();
  ASSERT_TRUE(test::wait_until([&] { return b.arduino.contains("Arduino: Read-Back: 3/16"); }));
  b.board->restore_motor(1);
  ASSERT_TRUE(
      test::wait_until([&] { return b.arduino.last().startsWith("Arduino: Read-Back: OK"); }, 8000))
      << b.arduino;
  // Motor 2's answers that had arrived are not thrown away: the read-back stays whole and gives
  // the board's baseline.
  EXPECT_EQ(b.arduino.last(), "Arduino: Read-Back: OK (16/16)");
  EXPECT_EQ(b.f().v_kd1.get(), "1200");
  EXPECT_FALSE(b.board->readback_active());
  ASSERT_TRUE(b.board->changes().has_baseline());
  EXPECT_EQ(b.board->changes().baseline()->value("kp2"), "420");
}

TEST(Readback, RestoreOneMotorOfflineWritesTheLastReadBackAndMakesNoBaseline) {
  SimBoard b(47);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  b.board->restore_motor(1);  // before any read-back: nothing to restore
  EXPECT_EQ(b.f().v_kp1.get(), "0");
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  // Motor 2 holds an unapplied edit while motor 1 is restored from the board: motor 2's
  // snapshot must stay what the board reported.
  b.f().v_kp2.set("6");
  b.board->restore_motor(1);  // motor 1's share includes the divider
  ASSERT_TRUE(test::wait_until([&] { return b.arduino.contains("Arduino: Read-Back: OK (8/8)"); }))
      << b.arduino;
  test::settle_board(*b.board, 50);
  EXPECT_TRUE(b.board->changes().ui_dirty());  // motor 2 still differs from the board
  EXPECT_TRUE(b.board->changes().is_pending("kp2"));
  b.board->disconnect();

  b.f().v_kp1.set("5");
  b.f().v_clip1.set("200");
  b.f().v_pwmrev2.set("20");
  // Offline, both motors are filled from the last values the board reported, so the edits typed
  // above, the older kp2 of 6 included, are overwritten without any traffic.
  b.board->restore_motor(1);
  b.board->restore_motor(2);
  EXPECT_EQ(b.f().v_kp1.get(), "400");
  EXPECT_EQ(b.f().v_clip1.get(), "80");
  EXPECT_EQ(b.f().v_kp2.get(), "420");  // not the unapplied 6
  EXPECT_FALSE(b.board->changes().has_baseline());
  // Only the first full read-back logs "baseline captured". The one-motor read-back logs "baseline
  // updated for motor" instead, and the offline restores must log neither.
  EXPECT_TRUE(apply_log(b).filter("baseline captured").size() == 1) << apply_log(b);

  // An unapplied risky value typed offline is never taken for what the board holds.
  b.f().v_pwmrev2.set("20");
  b.board->var_mode.set(QStringLiteral("Manual"));  // no automatic read-back
  b.board->connect();
  test::settle_board(*b.board, 300);
  EXPECT_EQ(b.board->apply().state(), ApplyState::RB_REQUIRED);
  // Without a baseline both apply and save are tried on purpose: the state is RB_REQUIRED, and
  // neither call may put the typed pwmrev2 on the wire.
  b.board->apply().apply_click(false);
  b.board->commands().save_eeprom(true);
  test::pump_for(300);
  for (const Frame& fr : b.commands()) {
    // Ids are compared by case, so the lower-case s that begins a sav frame is not in this list
    // and the check concerns parameter frames only.
    EXPECT_FALSE(QByteArray("DEGHJKMNPQVWSTZ~").contains(static_cast<char>(fr.id)))
        << "no parameter frame: " << fr.id;
  }
}

}  // namespace
}  // namespace velmarin
