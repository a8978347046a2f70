/*
 * Checks what finishing, stepping and resetting a tuning entry does to its text, and how that
 * meets validation, pending changes and the Apply state. The tests call tune_commit and tune_nudge
 * directly, in place of the entry and its arrows, on the fixture's fields or on a field of their
 * own. Checks of pending keys and of the Apply state come after settle. The last test follows a
 * motor from reset through read-back answers until nothing is pending.
 */
#include "board/editing/tuning_editor.h"

#include <gtest/gtest.h>

#include "board/params/wire.h"
#include "support/parts_fixture.h"

namespace velmarin {
namespace {

using TuningEditorTest = test::PartsFixture;

TEST(TuneValues, ParseFormatClamp) {
  // A comma counts as the decimal point, blanks around the number are dropped, and the digits on
  // one side of the point may be missing.
  const std::vector<std::pair<QString, double>> parse = {{"12", 12}, {" 2,5 ", 2.5}, {"3.5", 3.5},
                                                         {"-4", -4}, {"+.5", 0.5},   {"7.", 7}};
  for (const auto& [text, value] : parse) {
    ASSERT_TRUE(tune_parse(text).has_value()) << text;
    EXPECT_DOUBLE_EQ(*tune_parse(text), value) << text;
  }
  // Forms that common number parsers take, such as 1e3, 0x10, nan and inf, are refused here, and
  // so is the full-width digit one at the end.
  for (const char* text :
       {"", " ", "abc", "7x", "1e3", "0x10", "1,2,5", "+", ".", "nan", "inf", "1 2", "\uff11"}) {
    EXPECT_FALSE(tune_parse(QString::fromUtf8(text)).has_value()) << text;
  }
  // 400 nines lie beyond the range of a double, about 1.8e308. The result must still be a large
  // number, so that clamping ends at the upper bound instead of the text being taken for no
  // number.
  EXPECT_GE(*tune_parse(QString(400, u'9') + ".5"), 65535) << "too long for a double: still big";
  // Whole numbers round a tie to the even neighbour: 2.5 goes down to 2 and 3.5 goes up to 4.
  EXPECT_EQ(tune_format(2.5, 0, true), "2");
  EXPECT_EQ(tune_format(3.5, 0, true), "4");
  EXPECT_EQ(tune_format(1.25, 2, false), "1.25");
  EXPECT_DOUBLE_EQ(tune_clamp(70, tune_spec("fpwm_khz")), 50);
  EXPECT_DOUBLE_EQ(tune_clamp(-1, tune_spec("deadzone")), 0);
  EXPECT_EQ(tune_param_specs().size(), 12);
}

TEST_F(TuningEditorTest, CommitAndStepTable) {
  TuningEditor& t = parts().tuning;
  struct Case {
    const char* name;
    const char* spec;
    QString text;
    QString step;   // multiplier
    int direction;  // 0: commit
    QString expected;
  };
  // A step is the multiplier times the direction, held to the row's bounds: 65500 + 100 is cut to
  // 65535, 3 - 10 becomes 0, and a divider of 1 less 5 stays at 1. Texts that are not numbers pass
  // through a commit unchanged.
  const std::vector<Case> cases = {
      {"Fpwm over its editor bound", "fpwm_khz", "70", "1", 0, "50"},
      {"empty Kp stays empty", "kp", "", "1", 0, ""},
      {"letters in Kp stay as typed", "kp", "abc", "1", 0, "abc"},
      {"a half-typed number stays as typed", "pwm_min", "7x", "1", 0, "7x"},
      {"an exponent is not a number here", "kp", "1e3", "1", 0, "1e3"},
      {"decimal comma, tie to even", "kd", "2,5", "1", 0, "2"},
      {"tie to even upwards", "kd", "3.5", "1", 0, "4"},
      {"blanks and zeros", "ks", " 007 ", "1", 0, "7"},
      {"Kp near the top with multiplier 100", "kp", "65500", "100", +1, "65535"},
      {"Fpid at 1 stepped down", "fpid_div", "1", "5", -1, "1"},
      {"Deadzone 3 down by 10", "deadzone", "3", "10", -1, "0"},
      {"step with a broken multiplier counts 1", "limits", "10", "x", +1, "11"},
      {"no valid value ever: a step changes nothing", "pwm_max", "", "2", +1, ""},
      {"Fpwm stepped from beyond its bound", "fpwm_khz", "80", "1", +1, "50"},
      {"not a number at all stays as typed", "kp", "nan", "1", 0, "nan"},
  };
  for (const auto& c : cases) {
    // A new field for each case has no earlier valid value to start from, which the case with an
    // empty PWM max relies on.
    ObservableText field(c.text);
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
  // The texts mix signs, blanks, underscores and digits of other scripts with plain refusals.
  // Which of them are accepted is left to collect_params, so the test follows the validator
  // instead of repeating its rules.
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
    // Validation has to read the text before the commit rewrites it; the other way round, the
    // comparison would no longer cover what the user typed.
    const Collected validated = collect_params(f());
    parts().tuning.tune_commit(f().v_kp1, tune_spec("kp"));
    if (!validated.params.contains("kp1")) continue;  // refused: whatever the commit makes of it
    EXPECT_EQ(f().v_kp1.get(), validated.params.value("kp1")) << text;
  }
}

TEST_F(TuningEditorTest, CommitRewritesTheSameTextAsAnEdit) {
  changes().note_editor_captured();
  // Writing 0 over 0 leaves the value as it was, yet the write counts as an edit and makes the
  // editor dirty.
  parts().tuning.tune_commit(f().v_kp1, tune_spec("kp"));
  EXPECT_EQ(f().v_kp1.get(), "0");
  EXPECT_TRUE(changes().ui_dirty());
}

// "7x" in PWM min, then Apply (which commits the entry as it takes the focus): the text stays,
// the state stays INVALID, and neither that press nor a second one sends anything.
TEST_F(TuningEditorTest, InvalidCommitKeepsTheTextAndApplySendsNothing) {
  connect_board();
  // Counted after connecting, so that whatever the connection itself hands to the worker is not
  // blamed on the Apply presses.
  const qsizetype sent_before = handed_to_worker().size();
  for (const char* text : {"7x", "", "abc", "1e3", "2,5,1", "+"}) {
    f().v_pwmmin1.set(text);
    parts().tuning.tune_commit(f().v_pwmmin1, tune_spec("pwm_min"));
    EXPECT_EQ(f().v_pwmmin1.get(), text);
    EXPECT_EQ(invalid_fields(f()).value(&f().v_pwmmin1), "pwmmin1: not an int") << text;
    settle();
    EXPECT_EQ(apply().state(), ApplyState::INVALID) << text;
    // Pressed with the flag both ways, since neither form may get past INVALID.
    apply().apply_click(false);
    apply().apply_click(true);
    settle();
    EXPECT_EQ(f().v_pwmmin1.get(), text);
  }
  EXPECT_EQ(handed_to_worker().size(), sent_before) << handed_to_worker().join(' ').toStdString();
}

TEST_F(TuningEditorTest, ArrowsOnAnInvalidFieldStartFromTheLastValidValue) {
  TuningEditor& t = parts().tuning;
  const TuneSpec& spec = tune_spec("pwm_min");
  struct Case {
    const char* name;
    QStringList writes;  // what the field held, in order; the last is what the arrow meets
    int direction;
    QString step;
    QString expected;
  };
  // The step is added before rounding: from 2.5, one step up gives 3.5, which rounds to 4, whereas
  // rounding first would give 3. For 300 the start is cut to 255, and the step of 10 cannot take
  // it higher.
  const std::vector<Case> cases = {
      {"a letter after the number", {"30", "7x"}, +1, "1", "31"},
      {"keystrokes: the last valid one counts", {"3", "30", "30x"}, -1, "1", "29"},
      {"an emptied entry", {"40", ""}, +1, "5", "45"},
      {"a decimal was valid", {"2.5", "2.5q"}, +1, "1", "4"},
      {"held to the row's bounds first", {"300", "x"}, +1, "10", "255"},
  };
  for (const auto& c : cases) {
    // The earlier texts must really pass through the field, because the last valid one among them
    // is where the arrow starts. The field is shared by the cases, so each list begins with a
    // valid text of its own.
    for (const QString& w : c.writes) f().v_pwmmin1.set(w);
    t.var_tune_step.set(c.step);
    t.tune_nudge(f().v_pwmmin1, spec, c.direction);
    EXPECT_EQ(f().v_pwmmin1.get(), c.expected) << c.name;
  }
  // A value a bulk writer left unreadable counts the same way.
  t.var_tune_step.set("1");
  f().v_kp2.set("120");
  {
    ChangeTracker::Suppress quiet(changes());
    // The text cannot be read as a number, so the step below starts from 120 and gives 119.
    f().v_kp2.set("2.00%");
  }
  t.tune_nudge(f().v_kp2, tune_spec("kp"), -1);
  EXPECT_EQ(f().v_kp2.get(), "119");
}

// Clip Input against Max Limits: nothing happens while the user types; finishing the entry
// (commit, a step, the ⟲ button) applies the rule, and a raised clip says why.
TEST_F(TuningEditorTest, ClipRuleWaitsForTheFinishedEntryAndSaysWhy) {
  TuningEditor& t = parts().tuning;
  enum How { kCommit, kUp, kDown, kReset };
  struct Case {
    const char* name;
    int motor;
    QString lim0, clip0;
    bool into_limit;
    QStringList keystrokes;  // the entry's texts while typing (empty: a step or ⟲ on the start)
    How how;
    QString lim_after, clip_after;
    QString note;  // on the clip after the finish
  };
  const QString raised = "Clip raised to %1: must not be below Max Limits";
  // The clip gives way, not the limit: with a limit of 60, a finished clip of 7 becomes 60, and a
  // limit raised to 90 lifts a clip of 80 to 90. Each value is first held to a byte, so a limit of
  // 300 becomes 255 and takes the clip to 255. If either text is not a number, both stay as they
  // are. The last case falls back to the fixture's baseline limit of 0, which needs no raise.
  const std::vector<Case> cases = {
      {"typing 120 over a clip of 80 under a limit of 95",
       1,
       "95",
       "80",
       false,
       {"1", "12", "120"},
       kCommit,
       "95",
       "120",
       ""},
      {"a clip below the limit becomes the limit",
       1,
       "60",
       "80",
       false,
       {"7"},
       kCommit,
       "60",
       "60",
       raised.arg(60)},
      {"raising the limit past the clip lifts the clip",
       2,
       "60",
       "80",
       true,
       {"9", "90"},
       kCommit,
       "90",
       "90",
       raised.arg(90)},
      {"a limit over a byte is cut to 255 and lifts the clip",
       2,
       "60",
       "80",
       true,
       {"3", "30", "300"},
       kCommit,
       "255",
       "255",
       raised.arg(255)},
      {"a clip over a byte is cut to 255", 1, "60", "80", false, {"999"}, kCommit, "60", "255", ""},
      {"a signed clip is committed, then raised",
       1,
       "60",
       "80",
       false,
       {"+", "+7"},
       kCommit,
       "60",
       "60",
       raised.arg(60)},
      {"an empty limit waits", 1, "60", "80", true, {""}, kCommit, "", "80", ""},
      {"a non-number clip waits", 2, "60", "80", false, {"x"}, kCommit, "60", "x", ""},
      {"a limit below the clip changes nothing",
       2,
       "60",
       "80",
       true,
       {"70"},
       kCommit,
       "70",
       "80",
       ""},
      {"the limit stepped past the clip", 1, "80", "80", true, {}, kUp, "81", "81", raised.arg(81)},
      {"the clip stepped below the limit",
       2,
       "60",
       "60",
       false,
       {},
       kDown,
       "60",
       "60",
       raised.arg(60)},
      {"the limit reset above an edited clip", 1, "0", "0", true, {"50"}, kReset, "0", "0", ""},
  };
  t.var_tune_step.set("1");
  for (const auto& c : cases) {
    ParamFields& p = f();
    ObservableText& lim = c.motor == 1 ? p.v_lim1 : p.v_lim2;
    ObservableText& clip = c.motor == 1 ? p.v_clip1 : p.v_clip2;
    ObservableText& typed = c.into_limit ? lim : clip;
    // A write to either field of the pair drops the note on the clip, so these three also clear
    // what the previous case left.
    lim.set("0");
    clip.set(c.clip0);
    lim.set(c.lim0);
    // On the way to 120 the clip reads 1 and then 12, both below the limit of 95. Applying the
    // rule at that point would replace the text under the user's hands.
    for (const QString& k : c.keystrokes) {
      typed.set(k);
      EXPECT_EQ(typed.get(), k) << c.name << ": untouched while typing";
      EXPECT_EQ((c.into_limit ? clip : lim).get(), c.into_limit ? c.clip0 : c.lim0) << c.name;
    }
    const TuneSpec& spec = tune_spec(c.into_limit ? "limits" : "clip");
    // Gives keys such as lim1 or clip2, which the reset uses to look up the baseline value.
    const QString key = QStringLiteral("%1%2").arg(c.into_limit ? "lim" : "clip").arg(c.motor);
    switch (c.how) {
      case kCommit:
        t.tune_commit(typed, spec);
        break;
      case kUp:
        t.tune_nudge(typed, spec, +1);
        break;
      case kDown:
        t.tune_nudge(typed, spec, -1);
        break;
      case kReset:
        t.reset_to_baseline(key, typed);
        break;
    }
    EXPECT_EQ(lim.get(), c.lim_after) << c.name;
    EXPECT_EQ(clip.get(), c.clip_after) << c.name;
    EXPECT_EQ(t.entry_note(clip), c.note) << c.name;
    // The note sits on the clip even when the limit was the entry being finished, because the clip
    // is the value the rule moved.
    EXPECT_TRUE(t.entry_note(lim).isEmpty()) << c.name;
  }
  // The baseline's limit above an edited clip: ⟲ lifts the clip as well.
  f().v_lim1.set("40");
  f().v_clip1.set("50");
  // The baseline now holds a limit of 40 and a clip of 50. Resetting the clip gives 50, which
  // stands above the edited limit of 48. Resetting the limit to 40 then lifts a clip of 30 only as
  // far as 40, not back to its baseline of 50.
  inject_baseline();
  f().v_clip1.set("45");
  f().v_lim1.set("48");
  t.reset_to_baseline("clip1", f().v_clip1);
  EXPECT_EQ(f().v_clip1.get(), "50");
  f().v_clip1.set("30");
  t.reset_to_baseline("lim1", f().v_lim1);
  EXPECT_EQ(f().v_clip1.get(), "40");
  EXPECT_EQ(t.entry_note(f().v_clip1), raised.arg(40));
  f().v_clip1.set("4");  // the next write of the pair makes the note stale
  EXPECT_TRUE(t.entry_note(f().v_clip1).isEmpty());
}

TEST_F(TuningEditorTest, MotorTwosDividerIsAReadOnlyMirrorOfTheBoardsOne) {
  TuningEditor& t = parts().tuning;
  f().v_div1.set("3");
  EXPECT_EQ(f().v_div2.get(), "3");
  // Stepping or committing the mirror must do nothing; a write here would let motor 2's column
  // change the divider of the whole board.
  t.tune_nudge(f().v_div2, tune_spec("fpid_div"), +1);
  t.tune_commit(f().v_div2, tune_spec("fpid_div"));
  EXPECT_EQ(f().v_div1.get(), "3");
  EXPECT_EQ(f().v_div2.get(), "3");
  t.tune_nudge(f().v_div1, tune_spec("fpid_div"), +1);
  EXPECT_EQ(f().v_div2.get(), "4");
  // Unreadable text is mirrored as well, and the error on motor 2's cell names the shared key
  // fpid_div.
  f().v_div1.set("x");
  EXPECT_EQ(invalid_fields(f()).value(&f().v_div2), "fpid_div: not an int");
  EXPECT_EQ(f().v_div2.get(), "x");
}

TEST_F(TuningEditorTest, ResetMotorWritesZerosAndTheDividerMinimum) {
  for (const char* key : {"kp2", "ki2", "pwmmax2", "lim2", "clip2"}) f().field(key)->set("9");
  f().v_div1.set("3");
  settle();
  parts().tuning.tune_reset_motor(2);
  for (ObservableText* field : f().motor_fields(2)) {
    EXPECT_EQ(field->get(), field == &f().v_div2 ? "3" : "0");
  }
  EXPECT_EQ(f().v_div1.get(), "3");  // motor 2's divider cell is only a mirror
  settle();
  EXPECT_TRUE(changes().is_pending("fpid_div"));  // from the edit of v_div1 above
  EXPECT_FALSE(changes().is_pending("kp2"));
  // Motor 1 owns the divider, so its reset does write it: to 1, the lowest value a step down can
  // reach, and not to 0. The mirror follows.
  parts().tuning.tune_reset_motor(1);
  EXPECT_EQ(f().v_div1.get(), "1");
  EXPECT_EQ(f().v_div2.get(), "1");
}

// "Reset tuning to 0 (M1)" then "Restore from Arduino (M1)" on a connected board: the read-back
// for motor 1 brings back every key the reset touched, the divider included.
TEST_F(TuningEditorTest, ResetThenRestoreOfAMotorLeavesNothingPending) {
  connect_board();
  // kp2 belongs to the other motor. With it in the baseline, the empty pending set at the end also
  // shows that resetting and restoring motor 1 left motor 2 alone.
  const std::vector<std::pair<const char*, const char*>> board_holds = {
      {"kp1", "400"},    {"ki1", "40"},      {"kd1", "1200"},    {"ks1", "1"},
      {"pwmmin1", "50"}, {"pwmmax1", "200"}, {"pwmrev1", "180"}, {"lim1", "40"},
      {"clip1", "80"},   {"dead1", "2"},     {"fpid_div", "4"},  {"kp2", "420"}};
  for (const auto& [key, value] : board_holds) f().field(key)->set(value);
  // Taken after the writes, so that these values are the baseline and the reset below shows up as
  // a difference from it.
  inject_baseline();
  settle();
  parts().tuning.tune_reset_motor(1);
  settle();
  ASSERT_TRUE(changes().is_pending("fpid_div"));
  ASSERT_EQ(apply().state(), ApplyState::READY_RISKY);

  restore_motor(1);
  // The restore only starts the read-back here; it stays active until the answers below have come
  // in.
  ASSERT_TRUE(readback().active());
  // Splits a 16-bit value into its high and low byte: 1200 is 4 * 256 + 176, so it is answered as
  // 4 and 176.
  const auto word = [](int w) { return std::pair{w >> 8, w & 0xFF}; };
  for (const auto& [id, w] : {std::pair{'D', 400}, {'G', 40}, {'J', 1200}, {'M', 1}}) {
    answer(id, word(w).first, word(w).second);
  }
  // These three answers carry two one-byte values each: PWM minimum 50 and maximum 200, then
  // deadzone 2 and pwmrev1 180, then limit 40 and clip 80.
  answer('P', 50, 200);
  answer('V', 2, 180);
  answer('S', 40, 80);
  // The divider sits in the upper four bits of the first byte, so 4 is answered as 64.
  answer(wire::kDividerAnswer, 4 << 4, 0);
  ASSERT_FALSE(readback().active()) << "every id of motor 1 answered";
  settle();
  // Four 16-bit values, three byte pairs and the divider make up the eight answers.
  EXPECT_EQ(arduino_line(), "Arduino: Read-Back: OK (8/8)");
  EXPECT_TRUE(changes().pending_keys().isEmpty())
      << changes().pending_keys().values().join(',').toStdString();
  EXPECT_EQ(f().v_div1.get(), "4");
  EXPECT_EQ(f().v_div2.get(), "4");
  // Resetting a single parameter to its baseline leaves the editor dirty; a completed read-back
  // clears that mark too.
  EXPECT_FALSE(changes().ui_dirty());
  EXPECT_EQ(apply().state(), ApplyState::NO_CHANGES);
}

}  // namespace
}  // namespace velmarin
