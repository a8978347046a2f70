// How a read-back ends, driven frame by frame on the board's parts alone, so only the answers fed
// here exist (no stray telemetry, no wire timing); a wait that runs out is run out at once.
#include <gtest/gtest.h>

#include "board/params/wire.h"
#include "support/log_lines.h"
#include "support/parts_fixture.h"

namespace velmarin {
namespace {

using test::file_lines;

class ReadbackEndings : public test::PartsFixture {
 protected:
  void SetUp() override {
    PartsFixture::SetUp();
    connect_board();  // outside Monitor: the read-back starts only when asked
    readback().start();
    ASSERT_TRUE(readback().active());
    log_path_ = readback().log_path();
  }
  // Plausible answers for every read-back id, the divider 4.
  void answer_all_except(const QByteArray& skip) {
    for (char id : QByteArray(wire::kReadbackIds)) {
      if (skip.contains(id)) continue;
      answer(id, id == wire::kDividerAnswer ? 0x40 : 1, 2);
    }
  }
  QString warnings_line() const {
    const QStringList w = file_lines(log_path_).filter("# RB warnings: ");
    return w.isEmpty() ? QString() : w.first();
  }

  QString log_path_;
};

TEST_F(ReadbackEndings, AMissingIdEndsItSoonAfterTheLastNewIdWhateverRepeatsArrive) {
  answer_all_except("Z");
  const QDeadlineTimer after_last_new_id = readback().answer_deadline();
  ASSERT_FALSE(after_last_new_id.isForever());
  EXPECT_LT(after_last_new_id.remainingTime(), 1200);
  // Repeated answers keep coming while the requests cycle; they must not hold the end back.
  for (int i = 0; i < 50; ++i) answer('D', 1, 2);
  EXPECT_EQ(readback().answer_deadline(), after_last_new_id);
  let_readback_time_out(1200);
  EXPECT_EQ(arduino_line(), "Arduino: Read-Back: incomplete (15/16) missing: Z");
}

TEST_F(ReadbackEndings, NothingAnsweredIsNotSupported) {
  let_readback_time_out();
  EXPECT_EQ(arduino_line(), "Arduino: Read-Back: not supported (0/16)");
  EXPECT_TRUE(file_lines(log_path_).contains("# RB summary: board=Board_1 ok=False received=0/16"));
}

TEST_F(ReadbackEndings, PollListOfTheReadBackAndBackAgain) {
  auto worker = ctx().worker();
  std::vector<QByteArray> requests;
  for (char id : QByteArray(wire::kReadbackRequestIds)) requests.push_back(wire::read_request(id));
  EXPECT_EQ(worker->poll_cmds(), requests);
  answer_all_except("");
  ASSERT_FALSE(readback().active());
  EXPECT_EQ(worker->poll_cmds(), SerialBoardWorker::telemetry_poll_cmds());
}

TEST_F(ReadbackEndings, ManyZeroAnswersAreWarnedFromEightOn) {
  for (const int zeros : {7, 8}) {
    if (!readback().active()) readback().start();
    int left = zeros;
    for (char id : QByteArray(wire::kReadbackIds)) {
      if (id == wire::kDividerAnswer) {
        answer(id, 0x10, 0);
        continue;
      }
      const bool zero = left-- > 0;
      answer(id, zero ? 0 : 1, zero ? 0 : 1);
    }
    ASSERT_FALSE(readback().active()) << zeros;
    const QString warning =
        QStringLiteral("many 0/0/0 frames: %1/16 (possible partial/no response)").arg(zeros);
    const bool warned = file_lines(readback().log_path()).join('\n').contains(warning);
    EXPECT_EQ(warned, zeros >= 8) << zeros;
  }
}

TEST_F(ReadbackEndings, ImplausibleDividerAndFrequencyAnswersAreWarned) {
  answer('~', 0, 0);
  answer('~', 120, 31);
  answer(wire::kDividerAnswer, 0xB0, 0);  // divider 11
  answer_all_except("Y");
  ASSERT_FALSE(readback().active());
  EXPECT_EQ(warnings_line(),
            "# RB warnings: no-response suspect for ~ (0/0/0), fpwm kHz out of range: 0 (expected "
            "1..100), fpwm kHz out of range: 120 (expected 1..100), divider out of range: 11 "
            "(expected 1..10)");
}

// One motor's restore leaves the board-wide PWM frequencies alone, but when the other motor's
// restore widens it to both, a `~` answer that came in meanwhile is the board's: the baseline must
// hold its second timer, or a later frequency change would overwrite that timer with the first.
TEST_F(ReadbackEndings, AFrequencyAnsweredBeforeTheWideningIsKept) {
  readback().abort();
  restore_motor(1);
  ASSERT_TRUE(readback().active());
  ASSERT_EQ(readback().motor_filter(), 1);
  answer(wire::kPwmFreq, 20, 7);
  EXPECT_NE(f().v_fpwm_khz.get(), "20") << "a one-motor read-back left it alone";
  restore_motor(2);
  answer_all_except("");
  ASSERT_FALSE(readback().active());
  ASSERT_TRUE(changes().has_baseline());
  EXPECT_EQ(changes().baseline()->value("fpwm_khz"), "20");
  EXPECT_EQ(changes().fpwm_other_khz(), std::optional<int>(7));
  EXPECT_EQ(f().v_fpwm_khz.get(), "20");
}

TEST_F(ReadbackEndings, ReadBacksInTheSameSecondKeepTheirOwnLogs) {
  const QString first = log_path_;
  readback().abort();  // the first one is cut short: its marker must stay
  readback().start();
  const QString second = readback().log_path();
  ASSERT_NE(second, first);
  answer_all_except("");
  ASSERT_FALSE(readback().active());
  EXPECT_TRUE(file_lines(first).contains("# RB aborted: application terminated before finish"));
  EXPECT_FALSE(file_lines(second).contains("# RB aborted: application terminated before finish"));
  EXPECT_TRUE(file_lines(second).contains("# RB finish: ok=True received=16"));
}

}  // namespace
}  // namespace velmarin
