/*
 * Checks how text typed into a tuning entry becomes a stored value: it is parsed, clamped to the
 * bounds of its parameter's spec and written back as text, either on commit or after a step up or
 * down. The pure helpers are tested first, then the editor's methods on single fields and on the
 * board's own form. The form tests also follow what an edit does to the change tracking, where
 * settle() has to run before pending state is read.
 */
#include "board/tuning_editor.h"

#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace velmarin {
namespace {

using TuningEditorTest = test::BoardFixture;

TEST(TuneValues, ParseFormatClamp) {
  // Blanks around the number are ignored and a decimal comma counts as a point, so " 2,5 " gives
  // 2.5. Text that is no number gives 0 instead of an error.
  const std::vector<std::pair<QString, double>> parse = {
      {"12", 12}, {" 2,5 ", 2.5}, {"3.5", 3.5}, {"", 0}, {"abc", 0}, {"-4", -4}, {"1e3", 1000}};
  for (const auto& [text, value] : parse) EXPECT_DOUBLE_EQ(tune_parse(text), value) << text;
  // With the last argument true the value is rounded to a whole number and ties go to the even
  // neighbour: 2.5 gives 2, but 3.5 gives 4.
  EXPECT_EQ(tune_format(2.5, 0, true), "2");
  EXPECT_EQ(tune_format(3.5, 0, true), "4");
  EXPECT_EQ(tune_format(1.25, 2, false), "1.25");
  EXPECT_DOUBLE_EQ(tune_clamp(70, tune_spec("fpwm_khz")), 50);
  EXPECT_DOUBLE_EQ(tune_clamp(-1, tune_spec("deadzone")), 0);
  EXPECT_EQ(tune_param_specs().size(), 12);
}

TEST_F(TuningEditorTest, CommitAndStepTable) {
  TuningEditor& t = board().tuning();
  struct Case {
    const char* name;
    const char* spec;
    QString text;
    QString step;   // multiplier
    int direction;  // 0: commit
    QString expected;
  };
  // Steps add direction times multiplier and are then clamped: 65500 + 100 = 65600 becomes 65535,
  // 3 - 10 = -7 becomes 0, and 80 + 1 = 81 becomes 50. A multiplier that is no number counts as 1,
  // and an empty entry steps from 0.
  const std::vector<Case> cases = {
      {"Fpwm over its editor bound", "fpwm_khz", "70", "1", 0, "50"},
      {"empty Kp", "kp", "", "1", 0, "0"},
      {"letters in Kp", "kp", "abc", "1", 0, "0"},
      {"empty Fpid gives its minimum", "fpid_div", "", "1", 0, "1"},
      {"decimal comma, tie to even", "kd", "2,5", "1", 0, "2"},
      {"tie to even upwards", "kd", "3.5", "1", 0, "4"},
      {"blanks and zeros", "ks", " 007 ", "1", 0, "7"},
      {"Kp near the top with multiplier 100", "kp", "65500", "100", +1, "65535"},
      {"Fpid at 1 stepped down", "fpid_div", "1", "5", -1, "1"},
      {"Deadzone 3 down by 10", "deadzone", "3", "10", -1, "0"},
      {"step with a broken multiplier counts 1", "limits", "10", "x", +1, "11"},
      {"step from an empty entry", "pwm_max", "", "2", +1, "2"},
      {"Fpwm stepped from beyond its bound", "fpwm_khz", "80", "1", +1, "50"},
      {"not a number at all stays as typed", "kp", "nan", "1", 0, "nan"},
  };
  for (const auto& c : cases) {
    ObservableText field(c.text);
    // Set before the call because the multiplier reaches tune_nudge() through this shared
    // variable, not as an argument.
    t.var_tune_step.set(c.step);
    if (c.direction == 0) {
      t.tune_commit(field, tune_spec(c.spec));
    } else {
      t.tune_nudge(field, tune_spec(c.spec), c.direction);
    }
    EXPECT_EQ(field.get(), c.expected) << c.name;
  }
}

// Leaving an entry must never turn a value that validation accepted into another one (the commit
// runs when Apply takes the focus, right before the press is handled).
TEST_F(TuningEditorTest, CommitKeepsEveryNumberValidationAccepts) {
  const QStringList texts = {"12",
                             " 12 ",
                             "+7",
                             "007",
                             "-0",
                             "65535",
                             "\t42\n",
                             "1_000",
                             "\uff11\uff12",
                             "\u0661\u0662",
                             "12.0",
                             "2,5",
                             "1e3",
                             "0x10",
                             "abc",
                             "",
                             "+",
                             "99999999999999999999"};
  for (const QString& text : texts) {
    f().v_kp1.set(text);
    // Validation has to read the field before the commit rewrites it; the other way round, the
    // comparison would only see the committed text.
    const Collected validated = collect_params(f());
    board().tuning().tune_commit(f().v_kp1, tune_spec("kp"));
    if (!validated.params.contains("kp1")) continue;  // refused: whatever the commit makes of it
    EXPECT_EQ(f().v_kp1.get(), validated.params.value("kp1")) << text;
  }
}

TEST_F(TuningEditorTest, CommitRewritesTheSameTextAsAnEdit) {
  // Cleared first, so that the flag can only be set again by the commit. ObservableText signals
  // each write, even of equal text, so rewriting "0" still counts as an edit.
  board().changes().ui_dirty = false;
  board().tuning().tune_commit(f().v_kp1, tune_spec("kp"));
  EXPECT_EQ(f().v_kp1.get(), "0");
  EXPECT_TRUE(board().changes().ui_dirty);
}

TEST_F(TuningEditorTest, ResetMotorWritesZerosAndTheDividerMinimum) {
  for (const char* key : {"kp2", "ki2", "pwmmax2", "lim2", "clip2"}) f().field(key)->set("9");
  f().v_div2.set("5");
  f().v_div1.set("3");
  settle(100);
  board().tuning().tune_reset_motor(2);
  // The loop covers the whole group of motor 2, including fields not filled above. The divider is
  // told apart by its address, since its minimum is 1 and not 0.
  for (ObservableText* field : f().motor_fields(2)) {
    EXPECT_EQ(field->get(), field == &f().v_div2 ? "1" : "0");
  }
  EXPECT_EQ(f().v_div1.get(), "3");  // motor 2's divider cell is only a mirror
  // Gives the change tracking time to take in the reset before the pending state is read. By now
  // kp2 has gone to 9 and back to 0, and it must not be left as pending.
  settle(100);
  EXPECT_TRUE(board().changes().is_pending("fpid_div"));  // from the edit of v_div1 above
  EXPECT_FALSE(board().changes().is_pending("kp2"));
  board().tuning().tune_reset_motor(1);
  EXPECT_EQ(f().v_div1.get(), "1");
}

}  // namespace
}  // namespace velmarin
