/*
 * Exercises COM number parsing, a board's connect and disconnect cycle, the mapping of incoming
 * frames to motor values, and timed status lines. The fixture builds a controller over temporary
 * logs, a scripted prompter and a port directory without a board, so results are read from the
 * observable texts, the recorded prompts and the apply log. Connecting starts a worker whose
 * messages arrive later: those checks wait with wait_until, while the controller's own state is
 * read at once.
 */
#include "board/board_controller.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "board/com_number.h"
#include "support/log_lines.h"
#include "support/port_dir.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

TEST(ComNumber, EntryTable) {
  const QString not_a_number = "Wpisz sam numer COM (np. 7)";
  const QString out_of_range = "Numer COM poza zakresem (1..256)";
  // Neither length nor a failed integer conversion may decide the answer: a long run of zeros
  // before a 7 is still COM7, while twenty nines, too big for 64 bits, must be reported as out of
  // range and not as a non-number.
  const std::vector<std::tuple<QString, QString, QString>> cases = {
      {" 12 ", "COM12", ""},
      {"007", "COM7", ""},
      {"1", "COM1", ""},
      {"256", "COM256", ""},
      {"0", "", out_of_range},
      {"257", "", out_of_range},
      {"0000000000000000000000007", "COM7", ""},
      {"99999999999999999999", "", out_of_range},
      {"", "", not_a_number},
      {"   ", "", not_a_number},
      {"7a", "", not_a_number},
      {"-7", "", not_a_number},
      {"+7", "", not_a_number},
      {"7 8", "", not_a_number},
  };
  for (const auto& [text, port, error] : cases) {
    const ParsedCom parsed = parse_com_number(text);
    EXPECT_EQ(parsed.port, port) << "'" << text << "'";
    EXPECT_EQ(parsed.error, error) << "'" << text << "'";
  }
}

class Controller : public ::testing::Test {
 protected:
  QStringList apply_log_lines() const { return test::file_lines(board_.apply_safe_log().path()); }

  test::TempLogs logs_;
  test::PortDir ports_;  // no board here
  test::ScriptedPrompter prompter_;
  // Declared last, so it is built after the logs, the port directory and the prompter it points
  // to, and destroyed before them.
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
  // The start values agree with the factor of four used for telemetry: a raw 128 corresponds to
  // 512.
  EXPECT_EQ(board_.m1.target.load(), 512);
  EXPECT_EQ(board_.m2.feedback_raw.load(), 128);
  EXPECT_EQ(board_.m2.pwm.load(), 0);
}

TEST_F(Controller, BadComEntryIsRefusedAndNothingChanges) {
  board_.var_com_num.set("7a");
  board_.connect();
  // Asserted rather than expected, because the next lines index the first prompt.
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "error");
  EXPECT_EQ(prompter_.asked[0].title, "COM");
  EXPECT_EQ(prompter_.asked[0].text, "Wpisz sam numer COM (np. 7)");
  EXPECT_FALSE(board_.connected());
  EXPECT_FALSE(board_.has_worker());
  EXPECT_EQ(board_.var_conn.get(), "Board 1: idle");
}

TEST_F(Controller, ConnectToAMissingPortStaysConnectedAndReportsConnectErrors) {
  board_.var_com_num.set(" 12 ");
  board_.connect();
  // connect does not wait for the port to open. The board counts as connected at once, and the
  // failure to open reaches var_conn later, as text from the worker, without ending the
  // connection.
  EXPECT_TRUE(board_.connected());
  EXPECT_TRUE(board_.has_worker());
  EXPECT_EQ(board_.connection_port(), "COM12");
  EXPECT_EQ(board_.var_conn.get(), "Board 1: CONNECTED COM12 @ 500000");
  EXPECT_EQ(board_.var_arduino_status().get(), "Arduino: connected");
  EXPECT_TRUE(test::wait_until(
      [&] { return board_.var_conn.get().startsWith("Board 1: CONNECT ERROR: "); }));

  // A second Connect, even with another number, does nothing.
  auto first_worker = board_.worker();
  board_.var_com_num.set("13");
  board_.connect();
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
  EXPECT_EQ(board_.connection_state(), ConnectionState::kDisconnected);
  EXPECT_EQ(board_.var_conn.get(), "Board 1: disconnected");
  const QStringList lines = apply_log_lines();
  // Disconnecting with no worker does not return early: it still moves the state on and writes one
  // log line. The pattern is anchored at both ends, so extra text around the timestamp and message
  // would fail.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(
      QRegularExpression(
          R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[APPLY_SAFE\] baseline cleared \(disconnect\)$)")
          .match(lines[0])
          .hasMatch())
      << lines[0];
}

TEST_F(Controller, TelemetryMapping) {
  // Upper-case ids carry feedback, then target, as single bytes: 100 and 200 are kept raw and also
  // stored times four, as 400 and 800. Lower-case ids deliver the PWM in their second byte, 33 for
  // motor 1. A full byte of 255 therefore gives 1020, not 1023.
  board_.on_frame({'A', 100, 200});
  board_.on_frame({'a', 7, 33});
  board_.on_frame({'B', 255, 0});
  board_.on_frame({'b', 1, 2});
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

TEST(StatusLines, EarlierResetClearsALaterMessage) {
  StatusLines lines;
  lines.set_time_scale(0.4);  // 5000 ms -> 2000 ms
  // This reset falls due about 2000 ms from now. The second message, posted at about 400 ms with a
  // duration of 0, is still shown at 800 ms and goes when the first one's reset fires, about 1200
  // ms later and well inside the 3000 ms wait.
  lines.post_arduino_status("first", 5000);
  test::pump_for(400);  // "1 s" later
  lines.post_arduino_status("second", 0);
  test::pump_for(400);
  EXPECT_EQ(lines.var_arduino_status.get(), "Arduino: second");
  EXPECT_TRUE(
      test::wait_until([&] { return lines.var_arduino_status.get() == "Arduino: \u2014"; }, 3000));
  lines.post_profile_status("saved");
  EXPECT_EQ(lines.var_profile_status.get(), "Profile: saved");
}

}  // namespace
}  // namespace velmarin
