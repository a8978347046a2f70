// How a read-back ends, decided from what arrived: result, status line, baseline and the lines
// of both logs, without a board, a worker or a timer.
#include "board/readback/readback_ending.h"

#include <gtest/gtest.h>

#include "board/params/wire.h"
#include "support/board_answers.h"

namespace velmarin {
namespace {

// Takes the place of a value in the log's values line when no answer supplied it.
const QString kDash = QStringLiteral("\u2014");

// Writes the pairs over the copy held in `out`, so a pair replaces the base's value for the same
// key. With fpwm_khz 25 and a board as base, the result is that board with one change; without a
// base it holds the given keys alone.
ParamSet set_of(std::initializer_list<std::pair<const char*, const char*>> values,
                ParamSet out = {}) {
  for (const auto& [key, text] : values) out.set(QLatin1String(key), QLatin1String(text));
  return out;
}

ParamSet editor_defaults() {
  ParamFields defaults;
  return collect_params(defaults).params;
}

// A board holding values this tool accepts, none of its answers all zeros but `Z`'s.
ParamSet valid_board() {
  ParamSet out = editor_defaults();
  // The values keep the dependency rules: pwmmin 50 and pwmrev 180 stay below pwmmax 200, and lim
  // 40 and dead 2 below clip 80. Kp differs between the motors, 400 and 420, so a swap would show
  // in the log line. fpwm_khz keeps the editor's default of 31.
  for (const char* m : {"1", "2"}) {
    auto key = [m](const char* name) { return QLatin1String(name) + QLatin1String(m); };
    out.set(key("kp"), m == QLatin1String("1") ? "400" : "420");
    out.set(key("ki"), "40");
    out.set(key("kd"), "1200");
    out.set(key("ks"), "1");
    out.set(key("pwmmin"), "50");
    out.set(key("pwmmax"), "200");
    out.set(key("pwmrev"), "180");
    out.set(key("lim"), "40");
    out.set(key("clip"), "80");
    out.set(key("dead"), "2");
  }
  out.set("fpid_div", "4");
  return out;
}

// The log's record of the answers a board holding `values` gives, restricted to `ids`.
ReadbackAnswers answers_for(const ParamSet& values, const QByteArray& ids = wire::kReadbackIds) {
  ReadbackAnswers out;
  for (const Frame& f : test::board_answers(values, 20)) {
    // An id outside `ids` gets no entry at all, which is how a lost answer is modelled. An entry
    // holding zeros would be an answer that did arrive.
    if (ids.contains(static_cast<char>(f.id))) out[f.id] = {f.v1, f.v2, f.word()};
  }
  return out;
}

// A read-back of both motors that got every answer.
ReadbackEndInput complete(const ParamSet& board) {
  // The motor is left unset, which here means both. The baseline's kp1 of 1 differs from the valid
  // board's 400, so a baseline taken from the board can be told from the old one. Tests copy this
  // input and change only what their case needs.
  ReadbackEndInput in;
  in.board_name = QStringLiteral("Board 1");
  in.ok = true;
  in.received = 16;
  in.expected = 16;
  in.answers = answers_for(board, QByteArray(wire::kReadbackIds) + '~');
  in.answered = board;
  in.baseline = set_of({{"kp1", "1"}});
  return in;
}

// The lists give motor 1 before motor 2. PWMmin and PWMmax are single values, and they turn into
// dashes when motor 2 is read alone.
const QString kValuesOfValidBoard =
    "# RB values: Kp=[400,420] Ki=[40,40] Kd=[1200,1200] PWMmin=50 PWMmax=200 fpwm_khz=31 "
    "divider=4";

TEST(ReadbackEnding, ResultStatusAndLogOfEachEnding) {
  struct Case {
    const char* name;
    ReadbackEndInput in;
    ReadbackResult result;
    QString status;
    int status_ms;
    QStringList head;
    bool drop_marker;
    QStringList tail;
  };
  // Fourteen of the sixteen ids answer, plus `~`. Without T and Z the values line is still
  // expected in full, so a gap in the answers does not by itself put a dash there.
  ReadbackEndInput incomplete = complete(valid_board());
  incomplete.ok = false;
  incomplete.received = 14;
  incomplete.missing = {'T', 'Z'};
  incomplete.answers = answers_for(valid_board(), "~YDEGHJKMNPQVWS");
  ReadbackEndInput silent = complete(valid_board());
  // Spaces and parentheses become underscores in the log, one for one, so this name gives
  // Board_2__left_ with two in a row. The underscores keep the name a single word in the key=value
  // line.
  silent.board_name = QStringLiteral("Board 2 (left)");
  silent.ok = false;
  silent.received = 0;
  // The id array ends in a NUL character; the - 1 leaves it out, so the list holds the 16 ids
  // alone.
  silent.missing = QList<char>(std::begin(wire::kReadbackIds), std::end(wire::kReadbackIds) - 1);
  silent.answers = {};
  silent.answered = {};
  // `answered` still holds the values of both motors here, while the expected line has dashes for
  // motor 1. The values line is thus built from the raw answers and not from the decoded set.
  ReadbackEndInput motor2 = complete(valid_board());
  motor2.motor = 2;
  motor2.received = motor2.expected = 7;
  motor2.answers = answers_for(valid_board(), wire::kMotor2Ids);
  ReadbackEndInput unnamed = motor2;
  unnamed.board_name.clear();
  unnamed.ok = false;
  unnamed.received = 6;
  unnamed.missing = {'E'};
  // ok is decisive: true gives kOk; otherwise a count of zero gives kNotSupported and a partial
  // count kIncomplete. The endings that are not OK show their status for 12000 ms instead of 8000,
  // add a mismatch line and leave the abort marker in place. A missing board name is logged as
  // `board`.
  const std::vector<Case> cases = {
      {"complete",
       complete(valid_board()),
       ReadbackResult::kOk,
       "Read-Back: OK (16/16)",
       8000,
       {"# RB summary: board=Board_1 ok=True received=16/16", kValuesOfValidBoard},
       true,
       {"# RB finish: ok=True received=16"}},
      {"incomplete",
       incomplete,
       ReadbackResult::kIncomplete,
       "Read-Back: incomplete (14/16) missing: T,Z",
       12000,
       {"# RB summary: board=Board_1 ok=False received=14/16", kValuesOfValidBoard,
        "# RB mismatch: board=Board_1 received=14 expected=16"},
       false,
       {"# RB finish: ok=False received=14"}},
      {"nothing answered",
       silent,
       ReadbackResult::kNotSupported,
       "Read-Back: not supported (0/16)",
       12000,
       {"# RB summary: board=Board_2__left_ ok=False received=0/16",
        QStringLiteral("# RB values: Kp=[%1,%1] Ki=[%1,%1] Kd=[%1,%1] PWMmin=%1 PWMmax=%1 "
                       "fpwm_khz=%1 divider=%1")
            .arg(kDash),
        "# RB mismatch: board=Board_2__left_ received=0 expected=16"},
       false,
       {"# RB finish: ok=False received=0"}},
      {"one motor",
       motor2,
       ReadbackResult::kOk,
       "Read-Back: OK (7/7)",
       8000,
       {"# RB summary: board=Board_1 ok=True received=7/7",
        QStringLiteral("# RB values: Kp=[%1,420] Ki=[%1,40] Kd=[%1,1200] PWMmin=%1 PWMmax=%1 "
                       "fpwm_khz=%1 divider=%1")
            .arg(kDash)},
       true,
       {"# RB finish: ok=True received=7"}},
      {"one motor incomplete, no board name",
       unnamed,
       ReadbackResult::kIncomplete,
       "Read-Back: incomplete (6/7) missing: E",
       12000,
       {"# RB summary: board=board ok=False received=6/7",
        QStringLiteral("# RB values: Kp=[%1,420] Ki=[%1,40] Kd=[%1,1200] PWMmin=%1 PWMmax=%1 "
                       "fpwm_khz=%1 divider=%1")
            .arg(kDash),
        "# RB mismatch: board=board received=6 expected=7"},
       false,
       {"# RB finish: ok=False received=6"}},
  };
  for (const Case& c : cases) {
    const ReadbackEnding e = end_read_back(c.in);
    EXPECT_EQ(e.result, c.result) << c.name;
    EXPECT_EQ(e.status, c.status) << c.name;
    EXPECT_EQ(e.status_ms, c.status_ms) << c.name;
    EXPECT_EQ(e.outside, "") << c.name;
    EXPECT_EQ(e.log.head, c.head) << c.name;
    EXPECT_EQ(e.log.drop_abort_marker, c.drop_marker) << c.name;
    EXPECT_EQ(e.log.tail, c.tail) << c.name;
    // A read-back that is not OK must leave the baseline alone and write nothing about it to the
    // apply-safe log.
    if (c.result != ReadbackResult::kOk) {
      EXPECT_EQ(e.baseline_change, BaselineChange::kNone) << c.name;
      EXPECT_TRUE(e.apply_safe_log.isEmpty()) << c.name;
    }
  }
}

TEST(ReadbackEnding, BaselineLeftByEachEnding) {
  const ParamSet board = valid_board();
  // These four values differ from the board's 400, 420, 4 and 31, so a key overwritten by mistake,
  // or one wrongly left alone, shows up in the comparison.
  const ParamSet old_baseline = set_of(
      {{"kp1", "1"}, {"kp2", "2"}, {"fpid_div", "9"}, {"fpwm_khz", "44"}}, editor_defaults());
  auto one_motor = [&](int motor, std::optional<ParamSet> baseline) {
    ReadbackEndInput in = complete(board);
    in.motor = motor;
    in.baseline = std::move(baseline);
    // What a one-motor read-back decoded; `kp2`/`kp1` of the other motor cannot be among them,
    // but the update must not take them even if they were.
    in.answered = set_of({{"kp1", "400"}, {"kd1", "0"}, {"fpid_div", "4"}, {"kp2", "77"}});
    return in;
  };
  // ok stays true although fpwm_khz was not decoded. The expected baseline takes fpwm_khz 25 from
  // the start values, but kp1 400 from the board and not the 3 of the start values: an answer wins
  // over the editor.
  ReadbackEndInput partly_answered = complete(board);
  partly_answered.answered.remove("fpwm_khz");
  partly_answered.start_values = set_of({{"kp1", "3"}, {"fpwm_khz", "25"}}, board);
  ReadbackEndInput incomplete = complete(board);
  incomplete.ok = false;
  incomplete.received = 15;
  incomplete.missing = {'Z'};

  struct Case {
    const char* name;
    ReadbackEndInput in;
    BaselineChange change;
    ParamSet baseline;
    QStringList apply_safe_log;
  };
  // From the same decoded set, motor 1 takes kp1, kd1 and fpid_div, and kp2 stays 2. Motor 2 takes
  // kp2 77 alone, so fpid_div stays 9. The kd1 of 0 is a real value and replaces the old one. With
  // no baseline to merge into, one motor's values are not enough to make one.
  const std::vector<Case> cases = {
      {"both motors: what the board holds",
       complete(board),
       BaselineChange::kFull,
       board,
       {"baseline captured from Read-Back OK"}},
      {"keys not answered keep the editor's value at the start",
       partly_answered,
       BaselineChange::kFull,
       set_of({{"fpwm_khz", "25"}}, board),
       {"baseline captured from Read-Back OK"}},
      {"motor 1 updates its keys and the divider",
       one_motor(1, old_baseline),
       BaselineChange::kMotor,
       set_of({{"kp1", "400"}, {"kd1", "0"}, {"fpid_div", "4"}}, old_baseline),
       {"baseline updated for motor 1 from Read-Back OK"}},
      {"motor 2 leaves motor 1 and the divider",
       one_motor(2, old_baseline),
       BaselineChange::kMotor,
       set_of({{"kp2", "77"}}, old_baseline),
       {"baseline updated for motor 2 from Read-Back OK"}},
      {"one motor without a baseline captures nothing",
       one_motor(2, std::nullopt),
       BaselineChange::kNone,
       ParamSet(),
       {"baseline NOT captured (motor 2 read back alone, no baseline to update)"}},
      {"incomplete", incomplete, BaselineChange::kNone, ParamSet(), {}},
  };
  for (const Case& c : cases) {
    const ReadbackEnding e = end_read_back(c.in);
    // With kNone the returned baseline is empty, not a copy of the old one, so a caller has to
    // look at the change before using it.
    EXPECT_EQ(e.baseline_change, c.change) << c.name;
    EXPECT_EQ(e.baseline.keys(), c.baseline.keys()) << c.name;
    EXPECT_EQ(e.baseline, c.baseline) << c.name;
    EXPECT_EQ(e.apply_safe_log, c.apply_safe_log) << c.name;
  }
}

// A complete read-back takes values this tool would refuse: the line names the first two, both
// logs name them all; a one-motor read-back does not judge them.
TEST(ReadbackEnding, ValuesOutsideTheRulesAreTakenAndNamed) {
  // Three faults are intended. pwmrev1 is lowered to 90 because the valid board's 180 would exceed
  // pwmmax1 100 and add a fourth.
  const ParamSet board = set_of({{"pwmmin1", "200"},
                                 {"pwmmax1", "100"},
                                 {"pwmrev1", "90"},
                                 {"lim2", "90"},
                                 {"clip2", "80"},
                                 {"fpwm_khz", "0"}},
                                valid_board());
  const QString all =
      "board holds values outside this tool's rules: fpwm_khz: out of range 1..100; "
      "dependency: pwmmin1 > pwmmax1; dependency: clip2 < lim2";
  const ReadbackEnding e = end_read_back(complete(board));
  EXPECT_EQ(e.result, ReadbackResult::kOk);
  EXPECT_EQ(e.outside, all);
  // The status line stops after two faults to stay short, while `outside` carries all three, range
  // errors before dependencies. It also stays up for 20000 ms, longer than a plain OK.
  EXPECT_EQ(e.status,
            "Read-Back: OK (16/16) \u2014 board holds values outside this tool's rules: fpwm_khz: "
            "out of range 1..100; dependency: pwmmin1 > pwmmax1");
  EXPECT_EQ(e.status_ms, 20000);
  EXPECT_EQ(e.baseline_change, BaselineChange::kFull);
  // The baseline records what the board holds, fpwm_khz 0 included; values that break the rules
  // are neither corrected nor left out.
  EXPECT_EQ(e.baseline, board);
  EXPECT_EQ(e.apply_safe_log, (QStringList{"baseline captured from Read-Back OK", all}));
  // An assertion that stops the test, since the lines below index into the list. The line about
  // the rules comes before the summary and the values.
  ASSERT_EQ(e.log.head.size(), 3);
  EXPECT_EQ(e.log.head[0], "# RB " + all);
  EXPECT_EQ(e.log.head[1], "# RB summary: board=Board_1 ok=True received=16/16");

  // The input is otherwise the same, with the same bad values, so the motor number alone turns the
  // judgement off and takes the head back to two lines.
  ReadbackEndInput motor1 = complete(board);
  motor1.motor = 1;
  const ReadbackEnding one = end_read_back(motor1);
  EXPECT_EQ(one.outside, "");
  EXPECT_EQ(one.status, "Read-Back: OK (16/16)");
  EXPECT_EQ(one.status_ms, 8000);
  EXPECT_EQ(one.log.head.size(), 2);
}

TEST(ReadbackEnding, WarningsAreListedOnceEachTwelveAtMost) {
  struct Case {
    const char* name;
    int zeros;
    bool ok;
    QStringList noted;
    QString line;  // empty: no warnings line
  };
  QStringList many;
  // The fourteen entries are w0 to w12 and then w0 again, thirteen different ones. The expected
  // line ends at w11, so w12 falls to the limit.
  for (int i = 0; i < 14; ++i) many << QStringLiteral("w%1").arg(i % 13);
  const QString zeros8 = "many 0/0/0 frames: 8/16 (possible partial/no response)";
  const std::vector<Case> cases = {
      {"none", 0, true, {}, ""},
      {"seven zero answers are not suspicious", 7, true, {}, ""},
      {"eight are", 8, true, {}, "# RB warnings: " + zeros8},
      {"only a complete read-back counts them", 8, false, {}, ""},
      {"after the ones noted on the way, duplicates once",
       8,
       true,
       {"divider out of range: 11 (expected 1..10)", "divider out of range: 11 (expected 1..10)"},
       "# RB warnings: divider out of range: 11 (expected 1..10), " + zeros8},
      {"twelve at most", 0, false, many,
       "# RB warnings: w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11"},
  };
  for (const Case& c : cases) {
    ReadbackAnswers answers;
    // The first c.zeros ids answer with zeros in all parts, the rest with a word of 1. At 8 of 16
    // the zero answers become worth a warning; 7 are still accepted.
    for (int i = 0; i < 16; ++i) {
      const char id = wire::kReadbackIds[i];
      answers[static_cast<unsigned char>(id)] =
          i < c.zeros ? ReadbackAnswer{} : ReadbackAnswer{0, 1, 1};
    }
    const ReadbackLogEnding e =
        readback_log_ending("Board 3", c.ok, c.ok ? 16 : 15, 16, answers, c.noted);
    // filter keeps the lines that contain the text, so the list is empty when there was nothing to
    // warn about. first() must not be called then, and the null QString used instead compares
    // equal to the empty expected line.
    const QStringList lines = e.tail.filter("# RB warnings: ");
    EXPECT_EQ(lines.isEmpty() ? QString() : lines.first(), c.line) << c.name;
    EXPECT_EQ(e.tail.last(), QStringLiteral("# RB finish: ok=%1 received=%2")
                                 .arg(c.ok ? "True" : "False")
                                 .arg(c.ok ? 16 : 15))
        << c.name;
    // The finish line closes the log in each case, and a warnings line, if there is one, stands
    // alone before it.
    EXPECT_EQ(e.tail.size(), c.line.isEmpty() ? 1 : 2) << c.name;
  }
}

}  // namespace
}  // namespace velmarin
