// How a read-back ends, driven frame by frame on a board whose port never opens, so only the
// answers fed here exist (no stray telemetry, no machine-dependent wire timing).
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "board/params/wire.h"
#include "support/board_fixture.h"

namespace velmarin {
namespace {

using test::file_lines;

class ReadbackEndings : public test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    connect_board();  // outside Monitor: the read-back starts only when asked
    board().readback().start();
    ASSERT_TRUE(board().readback_active());
    log_path_ = board().readback().log_path();
  }
  // The answer for `id` as the worker thread hands it over.
  void answer(char id, int v1, int v2) {
    board().readback().on_frame_worker(Frame{static_cast<std::uint8_t>(id),
                                             static_cast<std::uint8_t>(v1),
                                             static_cast<std::uint8_t>(v2)});
    test::pump_for(5);
  }
  // Plausible answers for every read-back id, the divider 4.
  void answer_all_except(const QByteArray& skip) {
    for (char id : QByteArray(wire::kReadbackIds)) {
      if (skip.contains(id)) continue;
      answer(id, id == wire::kDividerAnswer ? 0x40 : 1, 2);
    }
  }
  bool wait_finished(int ms = 10000) {
    return test::wait_until([&] { return !board().readback_active(); }, ms);
  }
  QString warnings_line() const {
    const QStringList w = file_lines(log_path_).filter("# RB warnings: ");
    return w.isEmpty() ? QString() : w.first();
  }

  QString log_path_;
};

TEST_F(ReadbackEndings, AMissingIdEndsItSoonAfterTheLastNewIdWhateverRepeatsArrive) {
  answer_all_except("Z");
  QElapsedTimer since_last_new;
  since_last_new.start();
  // Repeated answers keep coming while the requests cycle; they must not hold the end back.
  while (board().readback_active() && since_last_new.elapsed() < 5000) answer('D', 1, 2);
  EXPECT_LT(since_last_new.elapsed(), 1200);
  EXPECT_EQ(board().var_arduino_status().get(),
            "Arduino: Read-Back: incomplete (15/16) missing: Z");
}

TEST_F(ReadbackEndings, NothingAnsweredIsNotSupported) {
  ASSERT_TRUE(wait_finished());
  EXPECT_EQ(board().var_arduino_status().get(), "Arduino: Read-Back: not supported (0/16)");
  EXPECT_TRUE(file_lines(log_path_).contains("# RB summary: board=Board_1 ok=False received=0/16"));
}

TEST_F(ReadbackEndings, PollListOfTheReadBackAndBackAgain) {
  auto worker = board().worker();
  std::vector<QByteArray> requests;
  for (char id : QByteArray(wire::kReadbackRequestIds)) requests.push_back(wire::read_request(id));
  EXPECT_EQ(worker->poll_cmds(), requests);
  answer_all_except("");
  ASSERT_TRUE(wait_finished());
  EXPECT_EQ(worker->poll_cmds(), SerialBoardWorker::telemetry_poll_cmds());
}

TEST_F(ReadbackEndings, ManyZeroAnswersAreWarnedFromEightOn) {
  for (const int zeros : {7, 8}) {
    if (!board().readback_active()) board().readback().start();
    int left = zeros;
    for (char id : QByteArray(wire::kReadbackIds)) {
      if (id == wire::kDividerAnswer) {
        answer(id, 0x10, 0);
        continue;
      }
      const bool zero = left-- > 0;
      answer(id, zero ? 0 : 1, zero ? 0 : 1);
    }
    ASSERT_TRUE(wait_finished()) << zeros;
    const QString warning =
        QStringLiteral("many 0/0/0 frames: %1/16 (possible partial/no response)").arg(zeros);
    const bool warned = file_lines(board().readback().log_path()).join('\n').contains(warning);
    EXPECT_EQ(warned, zeros >= 8) << zeros;
  }
}

TEST_F(ReadbackEndings, ImplausibleDividerAndFrequencyAnswersAreWarned) {
  answer('~', 0, 0);
  answer('~', 120, 31);
  answer(wire::kDividerAnswer, 0xB0, 0);  // divider 11
  answer_all_except("Y");
  ASSERT_TRUE(wait_finished());
  EXPECT_EQ(warnings_line(),
            "# RB warnings: no-response suspect for ~ (0/0/0), fpwm kHz out of range: 0 (expected "
            "1..100), fpwm kHz out of range: 120 (expected 1..100), divider out of range: 11 "
            "(expected 1..10)");
}

}  // namespace
}  // namespace velmarin

namespace velmarin {
namespace {

// One motor's restore leaves the board-wide PWM frequencies alone, but when the other motor's
// restore widens it to both, a `~` answer that came in meanwhile is the board's: the baseline must
// hold its second timer, or a later frequency change would overwrite that timer with the first.
TEST_F(ReadbackEndings, AFrequencyAnsweredBeforeTheWideningIsKept) {
  board().readback().abort();
  board().restore_motor(1);
  ASSERT_TRUE(board().readback_active());
  ASSERT_EQ(board().readback().motor_filter(), 1);
  answer(wire::kPwmFreq, 20, 7);
  EXPECT_NE(board().params().v_fpwm_khz.get(), "20") << "a one-motor read-back left it alone";
  board().restore_motor(2);
  answer_all_except("");
  ASSERT_TRUE(wait_finished());
  ASSERT_TRUE(board().changes().has_baseline());
  EXPECT_EQ(board().changes().baseline()->value("fpwm_khz"), "20");
  EXPECT_EQ(board().changes().fpwm_other_khz(), std::optional<int>(7));
  EXPECT_EQ(board().params().v_fpwm_khz.get(), "20");
}

TEST_F(ReadbackEndings, ReadBacksInTheSameSecondKeepTheirOwnLogs) {
  const QString first = log_path_;
  board().readback().abort();  // the first one is cut short: its marker must stay
  board().readback().start();
  const QString second = board().readback().log_path();
  ASSERT_NE(second, first);
  answer_all_except("");
  ASSERT_TRUE(wait_finished());
  EXPECT_TRUE(file_lines(first).contains("# RB aborted: application terminated before finish"));
  EXPECT_FALSE(file_lines(second).contains("# RB aborted: application terminated before finish"));
  EXPECT_TRUE(file_lines(second).contains("# RB finish: ok=True received=16"));
}

}  // namespace
}  // namespace velmarin
