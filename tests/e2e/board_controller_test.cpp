/*
 * Drives a BoardController through its connection life without a real board: the idle state,
 * refused COM entries, connecting to a port nobody serves, disconnecting, and telemetry fed in by
 * hand. The tests set the var_ fields, call connect or disconnect, and then look at the status
 * texts, the prompts recorded by the scripted prompter and the log files on disk. Texts the
 * controller sets itself can be checked right after the call, while those from the worker arrive
 * later and need wait_until. The last two tests use the board fixture, which starts with a
 * baseline, to show that connecting and disconnecting both drop it.
 */
#include "board/board_controller.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "support/board_fixture.h"
#include "support/log_lines.h"
#include "support/port_dir.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// A controller in a temporary log folder and an empty port folder. The order of the members
// matters: board_ holds a pointer to prompter_ and works with the logs and ports, so it is
// declared last, built last and destroyed first.
class Controller : public ::testing::Test {
 protected:
  // Reads the file itself, so a test sees what was really written, not what the controller holds
  // in memory.
  QStringList apply_log_lines() const { return test::file_lines(board_.apply_safe_log().path()); }

  test::TempLogs logs_;
  test::PortDir ports_;  // no board here
  test::ScriptedPrompter prompter_;
  BoardController board_{
      "Board 1", BoardEnvironment{&prompter_, {}, {}, WorkerTiming::real(), {}, {}, nullptr}};
};

TEST_F(Controller, StartsIdle) {
  EXPECT_EQ(board_.var_com_num.get(), "7");
  EXPECT_EQ(board_.var_conn.get(), "Board 1: idle");
  EXPECT_EQ(board_.var_com_label.get(), "Board 1  COM #");
  EXPECT_EQ(board_.var_arduino_status().get(), "Arduino: \u2014");
  EXPECT_EQ(board_.var_profile_status().get(), "Profile: \u2014");
  EXPECT_EQ(board_.connection_state(), ConnectionState::kIdle);
  EXPECT_FALSE(board_.connected());
  EXPECT_EQ(board_.m1.target.load(), 512);
  // Raw positions are a quarter of the scaled ones: 128 * 4 = 512, the same middle position that
  // m1.target starts at.
  EXPECT_EQ(board_.m2.feedback_raw.load(), 128);
  EXPECT_EQ(board_.m2.pwm.load(), 0);
}

TEST_F(Controller, BadComEntryIsRefusedAndNothingChanges) {
  board_.var_com_num.set("7a");
  board_.connect();
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "error");
  EXPECT_EQ(prompter_.asked[0].title, "COM");
  EXPECT_EQ(prompter_.asked[0].text, "Enter the COM number only (e.g. 7)");
  EXPECT_FALSE(board_.connected());
  // The entry is checked before a worker is made, so a refusal leaves nothing to stop or undo.
  EXPECT_FALSE(board_.has_worker());
  EXPECT_EQ(board_.var_conn.get(), "Board 1: idle");
}

// What the user reads follows the language, switched at run time; the board's own name, which
// file names and logs use, does not.
TEST(ControllerLanguage, ComRefusalsAndTheBoardsNameFollowTheLanguage) {
  test::TempLogs logs;
  test::ScriptedPrompter prompter;
  QString lang = "pl";
  // The callback captures lang by reference, so assigning to lang later switches the language of
  // this same controller.
  BoardController board(
      "Board 2",
      BoardEnvironment{&prompter, [&] { return lang; }, {}, WorkerTiming::real(), {}, {}, nullptr});
  struct Case {
    const char* lang;
    const char* entry;
    const char* refusal;
    const char* line;
    const char* label;
  };
  // Covers an entry that is not a number and one beyond each end of 1..256, with refusals in both
  // languages.
  const Case cases[] = {
      {"pl", "7a", "Wpisz sam numer COM (np. 7)", "Płytka 2: bezczynny", "Płytka 2  COM #"},
      {"pl", "300", "Numer COM poza zakresem (1..256)", "Płytka 2: bezczynny", "Płytka 2  COM #"},
      {"en", "7a", "Enter the COM number only (e.g. 7)", "Board 2: idle", "Board 2  COM #"},
      {"en", "0", "COM number out of range (1..256)", "Board 2: idle", "Board 2  COM #"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.entry);
    lang = c.lang;
    // The idle line and the label were already set in the earlier language, so they are refreshed
    // before being compared.
    board.refresh_connection_text();
    board.refresh_com_label();
    // Drops the prompts of the previous case, so that the count of one below belongs to this entry
    // alone.
    prompter.clear();
    board.var_com_num.set(c.entry);
    board.connect();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, QString::fromUtf8(c.refusal));
    EXPECT_FALSE(board.has_worker());
    EXPECT_EQ(board.var_conn.get(), QString::fromUtf8(c.line));
    EXPECT_EQ(board.var_com_label.get(), QString::fromUtf8(c.label));
    EXPECT_EQ(board.board_name(), "Board 2");
    // The file name is built from the untranslated name, with the space turned into an underscore;
    // a translated name would split one board's log over several files.
    EXPECT_TRUE(board.apply_safe_log().path().endsWith("apply_safe_Board_2.log"));
  }
}

// A Polish window shows "Trójkąt" and the link's lines in Polish; the tick log names the mode by
// its code all the same, so that logs read alike whatever language wrote them.
TEST(ControllerLanguage, PolishLinkLinesAndATickLogThatNamesTheModeByItsCode) {
  test::TempLogs logs;
  test::PortDir ports;  // no board: the worker keeps trying, and every tick leaves a row
  test::ScriptedPrompter prompter;
  BoardController board("Board 3", BoardEnvironment{&prompter,
                                                    [] { return QStringLiteral("pl"); },
                                                    {},
                                                    WorkerTiming::real(),
                                                    {},
                                                    {},
                                                    nullptr});
  board.var_mode.set(QString::fromUtf8("Trójkąt"));
  // The mode was set by its displayed text, and this call turns that text into the code. The check
  // that follows makes sure "Trójkąt" was recognised before the log is judged by it.
  board.modes().on_mode_changed(false);
  ASSERT_EQ(board.modes().current_code(), "triangle");
  board.var_com_num.set("12");
  board.connect();
  EXPECT_TRUE(test::wait_until([&] {
    return board.var_conn.get().startsWith(QString::fromUtf8("Płytka 3: BŁĄD POŁĄCZENIA: "));
  }));
  const QString path = board.motion().tick_log().path();
  // The file also holds lines that are not rows: with one '#' line and the ts_ms header, five
  // lines leave the three rows asked for at the end.
  ASSERT_TRUE(test::wait_until([&] { return test::file_lines(path).size() >= 5; }));
  board.disconnect();
  EXPECT_TRUE(test::wait_until(
      [&] { return board.var_conn.get() == QString::fromUtf8("Płytka 3: ROZŁĄCZONO"); }));
  int rows = 0;
  for (const QString& line : test::file_lines(path)) {
    if (line.startsWith(u'#') || line.startsWith(QStringLiteral("ts_ms"))) continue;
    // Fields count from zero, so this is the third column of the row.
    EXPECT_EQ(line.section(u',', 2, 2), "triangle") << line.toStdString();
    ++rows;
  }
  // Guards the loop above: if every line were skipped, its check would not run and the test would
  // pass on nothing.
  EXPECT_GE(rows, 3);
}

TEST_F(Controller, ConnectToAMissingPortStaysConnectedAndReportsConnectErrors) {
  // The spaces around the number are dropped, as the port name COM12 below shows.
  board_.var_com_num.set(" 12 ");
  board_.connect();
  // Connected here means that the user asked for a connection and a worker is running, not that
  // the port is open. It stays true while the worker reports connect errors, until disconnect is
  // called.
  EXPECT_TRUE(board_.connected());
  EXPECT_TRUE(board_.has_worker());
  EXPECT_EQ(board_.connection_port(), "COM12");
  // Written by connect itself; the worker's error replaces it later, once the event loop runs, so
  // this check has to come before the wait.
  EXPECT_EQ(board_.var_conn.get(), "Board 1: CONNECTED COM12 @ 500000");
  EXPECT_EQ(board_.var_arduino_status().get(), "Arduino: connected");
  EXPECT_TRUE(test::wait_until(
      [&] { return board_.var_conn.get().startsWith("Board 1: CONNECT ERROR: "); }));

  // A second Connect, even with another number, does nothing.
  auto first_worker = board_.worker();
  board_.var_com_num.set("13");
  board_.connect();
  // The same worker object shows that the second call neither replaced nor restarted it, and the
  // port stays COM12 although the field now says 13.
  EXPECT_EQ(board_.worker(), first_worker);
  EXPECT_EQ(board_.connection_port(), "COM12");

  board_.disconnect();
  EXPECT_FALSE(board_.connected());
  EXPECT_FALSE(board_.has_worker());
  EXPECT_EQ(board_.connection_state(), ConnectionState::kDisconnected);
  EXPECT_EQ(board_.var_arduino_status().get(), "Arduino: disconnected");
  // The worker's final text arrives after disconnect returns and wins over the state text.
  EXPECT_EQ(board_.var_conn.get(), "Board 1: disconnected");
  EXPECT_TRUE(test::wait_until([&] { return board_.var_conn.get() == "Board 1: DISCONNECTED"; }));
  EXPECT_TRUE(apply_log_lines().last().endsWith(" [APPLY_SAFE] baseline cleared (disconnect)"));
}

TEST_F(Controller, DisconnectWhileIdleStillReportsAndLogs) {
  board_.disconnect();
  // Even with no worker to stop, the state leaves kIdle and one line goes to the log, so a
  // disconnect leaves the same trace in both cases.
  EXPECT_EQ(board_.connection_state(), ConnectionState::kDisconnected);
  EXPECT_EQ(board_.var_conn.get(), "Board 1: disconnected");
  const QStringList lines = apply_log_lines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(
      QRegularExpression(
          R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[APPLY_SAFE\] baseline cleared \(disconnect\)$)")
          .match(lines[0])
          .hasMatch())
      << lines[0];
}

TEST_F(Controller, TelemetryMapping) {
  // Upper-case ids carry feedback then target, scaled by 4: 100 becomes 400 and 200 becomes 800,
  // with the raw bytes kept beside them. Lower-case ids carry the PWM in their second byte,
  // unscaled. A and a belong to motor 1, B and b to motor 2, so the largest byte, 255, gives 1020.
  board_.on_frame({'A', 100, 200});
  board_.on_frame({'a', 7, 33});
  board_.on_frame({'B', 255, 0});
  board_.on_frame({'b', 1, 2});
  // Sent last, so that a 9 or 36 in the values below would show that a parameter frame had been
  // taken for telemetry.
  board_.on_frame({'D', 9, 9});  // not telemetry
  EXPECT_EQ(board_.m1.feedback.load(), 400);
  EXPECT_EQ(board_.m1.target.load(), 800);
  EXPECT_EQ(board_.m1.feedback_raw.load(), 100);
  EXPECT_EQ(board_.m1.target_raw.load(), 200);
  EXPECT_EQ(board_.m1.pwm.load(), 33);
  EXPECT_EQ(board_.m2.feedback.load(), 1020);
  EXPECT_EQ(board_.m2.target.load(), 0);
  EXPECT_EQ(board_.m2.pwm.load(), 2);
}

// A byte-pair frame the worker refuses is named in the apply-safe log with its values (the
// worker's own log has only its bytes); without a worker nothing is handed over or logged.
TEST_F(Controller, ARefusedBytePairIsLoggedAsATxDrop) {
  EXPECT_FALSE(board_.send_byte_pair('P', 0, 9));
  EXPECT_TRUE(apply_log_lines().isEmpty());
  board_.var_com_num.set("12");  // nobody serves it: the worker refuses every frame
  board_.connect();
  // The result is false with or without a worker; the log line is what tells a refused frame from
  // one that was not handed over.
  EXPECT_FALSE(board_.send_byte_pair('P', 0, 9));
  // Must stop the test when the log is empty, because last() may not be called on an empty list.
  ASSERT_FALSE(apply_log_lines().isEmpty());
  EXPECT_TRUE(apply_log_lines().last().endsWith(" [APPLY_SAFE] TX_DROP cmd=P v1=0 v2=9"))
      << apply_log_lines().last();
  board_.disconnect();
}

// The controller's connect and disconnect as the parameter editor sees them.
using ChangeTracking = test::BoardFixture;

TEST_F(ChangeTracking, ConnectingClearsTheBaselineAndAsksForARead) {
  ChangeTracker& c = board().changes();
  ASSERT_TRUE(c.has_baseline());
  board().var_mode.set(QStringLiteral("Manual"));  // no automatic read-back
  board().var_com_num.set(QStringLiteral("203"));
  board().connect();
  // The apply state is evaluated with a delay, so it is given time to catch up before it is read.
  settle();
  EXPECT_FALSE(c.has_baseline());
  EXPECT_EQ(board().apply().state(), ApplyState::RB_REQUIRED);
  EXPECT_EQ(board().apply().reason(), "no baseline (run Read-Back first)");
  EXPECT_TRUE(apply_log().contains("baseline cleared (connect)"));
}

TEST_F(ChangeTracking, DisconnectClearsBaselineAndEveryHighlight) {
  ChangeTracker& c = board().changes();
  connect_board();
  f().v_kp1.set("12");
  f().v_dead2.set("3");
  c.note_ini_loaded();
  settle(100);
  // Confirms that both edits were pending before the disconnect; otherwise the empty list
  // afterwards would prove nothing.
  ASSERT_EQ(c.pending_keys().size(), 2);
  board().disconnect();
  settle(100);
  EXPECT_FALSE(c.has_baseline());
  EXPECT_FALSE(c.ini_loaded_pending());
  EXPECT_TRUE(c.pending_keys().isEmpty());
  EXPECT_EQ(f().v_kp1.get(), "12");  // the editor keeps what the user typed
}

}  // namespace
}  // namespace velmarin
