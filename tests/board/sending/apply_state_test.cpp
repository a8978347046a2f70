/*
 * Runs the decision behind the Apply button, from edited fields to the board's answers, on a
 * fixture whose prompts are scripted and whose frames reach no real port. A test edits fields and
 * calls settle() or eval_apply_state() before it reads the state, because a state is as old as its
 * last evaluation. A press may then be refused, ask a question, or send frames and start a
 * read-back. Feeding answers to that read-back moves the baseline, and the next evaluation
 * compares the fields with it. Baseline, dirty flags and apply log are shared by these steps, so
 * their order matters.
 */
#include "board/sending/apply_state.h"

#include <gtest/gtest.h>

#include "support/board_answers.h"
#include "support/parts_fixture.h"

namespace velmarin {
namespace {

using ApplyStates = test::PartsFixture;

TEST_F(ApplyStates, EachStateWithItsReason) {
  {
    // A separate set of parts shows the state before any evaluation: "init" with an empty badge.
    // The fixture's own parts could not show it once settle() has run, when the reason becomes
    // "no-connection".
    test::FakeBoardContext fresh_board(prompter_);
    test::BoardParts fresh(fresh_board, {});
    EXPECT_EQ(fresh.apply.state(), ApplyState::DISCONNECTED);
    EXPECT_EQ(fresh.apply.reason(), "init");
    EXPECT_EQ(fresh.apply.badge_text(), "");
  }

  ApplyStateMachine& a = apply();

  struct Step {
    std::function<void()> act;
    ApplyState state;
    QString reason;
  };
  // The steps build on each other and cannot be reordered: kp1, set in the third, is still listed
  // as a safe change in the fourth. The failure messages therefore carry the step number.
  const std::vector<Step> steps = {
      {[] {}, ApplyState::DISCONNECTED, "no-connection"},
      {[&] { connect_board(); }, ApplyState::NO_CHANGES, "baseline == current"},
      {[&] { f().v_kp1.set("5"); }, ApplyState::READY_SAFE, "safe=kp1 risky=-"},
      {[&] {
         // One risky key is enough to make the whole state risky, though pwmmax2 and the earlier
         // kp1 are safe.
         f().v_pwmrev2.set("5");
         f().v_pwmmax2.set("9");
       },
       ApplyState::READY_RISKY, "safe=kp1,pwmmax2 risky=pwmrev2"},
      {[&] {
         // Bad values outrank the risky change still pending from the step before. dead1 is valid
         // at 9 and so is not named, while the text typed into v_div1 is reported under its
         // parameter key, fpid_div.
         f().v_kd1.set("x");
         f().v_ks1.set("70000");
         f().v_dead1.set("9");
         f().v_fpwm_khz.set("0");
         f().v_div1.set("-1");
       },
       ApplyState::INVALID,
       "validation: kd1: not an int; ks1: out of range 0..65535; fpwm_khz: out of range 1..100; "
       "fpid_div: out of range 1..10"},
      {[&] { disconnect_board(); }, ApplyState::DISCONNECTED, "no-connection"},
      {[&] { connect_board(false); }, ApplyState::RB_REQUIRED, "no baseline (run Read-Back first)"},
      {[&] {
         // The INI mark changes the reason but not the state: without a baseline there is nothing
         // to compare the loaded values with.
         changes().note_ini_loaded();
         a.eval_apply_state();
       },
       ApplyState::RB_REQUIRED, "INI loaded (no baseline) \u2014 run Read-Back first"},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].act();
    settle();
    EXPECT_EQ(apply_state_name(a.state()), apply_state_name(steps[i].state)) << "step " << i;
    EXPECT_EQ(a.reason(), steps[i].reason) << "step " << i;
    EXPECT_EQ(a.buttons_enabled(), steps[i].state == ApplyState::READY_SAFE ||
                                       steps[i].state == ApplyState::READY_RISKY);
  }
  EXPECT_EQ(a.badge_text(), "BL:no INI:yes RB_REQUIRED");
  EXPECT_EQ(
      a.tooltip_text(),
      "Baseline:NO | INI pending:YES | State:RB_REQUIRED\n"
      "Apply blocked: RB_REQUIRED \u2014 INI loaded (no baseline) \u2014 run Read-Back first");
}

TEST_F(ApplyStates, SameStateTwiceIsLoggedOnceAndNoDiffClearsTheIniMark) {
  connect_board();
  // Remembers the log length after connecting, so the checks below count just what the evaluations
  // add. Four evaluations must leave two lines: the cleared INI mark and a single READY_SAFE
  // entry.
  const qsizetype mark = apply_log().size();
  changes().note_ini_loaded();
  apply().eval_apply_state();
  apply().eval_apply_state();
  EXPECT_FALSE(changes().ini_loaded_pending());
  EXPECT_EQ(apply_log_since(mark), QStringList{"INI_PENDING_CLEARED no_diff"});
  f().v_kp2.set("3");
  apply().eval_apply_state();
  apply().eval_apply_state();
  EXPECT_EQ(apply_log_since(mark).last(), "state=READY_SAFE reason=safe=kp2 risky=-");
  EXPECT_EQ(apply_log_since(mark).size(), 2);
  EXPECT_EQ(apply().badge_text(), "BL:yes INI:no READY_SAFE");
  EXPECT_TRUE(
      apply().tooltip_text().endsWith("\nApply-Safe: sends only SAFE changes (PID/PWM/limits)."));
}

// What the user reads beside Apply and above the grid: words, counted in the user's language.
TEST_F(ApplyStates, TheBadgeAndCaptionSayTheStateInWords) {
  struct Case {
    std::function<void()> edit;
    const char* badge;
    const char* caption;
  };
  connect_board();
  // Edits add up from case to case: kp1, then ki1 and kd1, make three safe changes, and ks1 is the
  // fourth in the caption. The badge drops its count as soon as a risky or invalid value needs the
  // user's attention.
  const std::vector<Case> cases = {
      {[] {}, "No changes", "Tuning — the board's values: change one to enable Apply"},
      {[&] { f().v_kp1.set("5"); }, "1 safe change ready", "Tuning — 1 changed: Apply is enabled"},
      {[&] {
         f().v_ki1.set("5");
         f().v_kd1.set("5");
       },
       "3 safe changes ready", "Tuning — 3 changed: Apply is enabled"},
      {[&] { f().v_ks1.set("9"); }, "Risky change: hold SHIFT",
       "Tuning — 4 changed: Apply is enabled"},
      {[&] { f().v_kp2.set("x"); }, "Fix the marked values",
       "Tuning — fix the marked values: Apply is disabled"},
  };
  for (const Case& c : cases) {
    c.edit();
    apply().eval_apply_state();
    EXPECT_EQ(apply().badge_label(), c.badge);
    EXPECT_EQ(apply().caption(), c.caption);
  }
  ctx().lang = "pl";
  // Putting kp2 and ks1 back to their baseline values takes them out of the pending set, which
  // leaves kp1, ki1 and kd1. Three is also a number that needs its own plural form in Polish.
  f().v_kp2.set("0");
  f().v_ks1.set(changes().baseline()->value("ks1"));
  apply().eval_apply_state();
  EXPECT_EQ(apply().badge_label(), "3 bezpieczne zmiany gotowe");
}

// A press that is refused says why in a box and in the log, and sends nothing.
TEST_F(ApplyStates, RefusedPressesExplainThemselves) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* kind;
    QString title;
    QString text;
    QString log;
  };
  // The cases run on one board in this order: the first needs it unconnected, and the connection
  // made in the second carries over to the third.
  const std::vector<Case> cases = {
      {"no connection", [] {}, "warning", "Apply", "Apply blocked: no connection to Arduino.",
       "APPLY_BLOCKED reason=no-connection"},
      {"nothing changed", [&] { connect_board(); }, "warning", "Apply",
       "Apply blocked: NO_CHANGES \u2014 baseline == current",
       "APPLY_BLOCKED state=NO_CHANGES reason=baseline == current"},
      {"fields broken after the last evaluation",
       [&] {
         f().v_kp1.set("5");
         settle();  // READY_SAFE; the values are read again at the press
         // Seven fields are broken, but the box and the log name six: dead2, last in the parameter
         // order, is left out.
         for (const char* key : {"kp2", "ki2", "kd2", "ks2", "dead2", "lim2", "pwmmin2"})
           f().field(key)->set("q");
       },
       "error", "Validation",
       "kp2: not an int; ki2: not an int; kd2: not an int; ks2: not an int; pwmmin2: not an int; "
       "lim2: not an int",
       "APPLY_BLOCKED validation=kp2: not an int;ki2: not an int;kd2: not an int;ks2: not an "
       "int;pwmmin2: not an int;lim2: not an int"},
  };
  for (const Case& c : cases) {
    c.setup();
    prompter_.clear();
    apply().apply_click(false);
    ASSERT_EQ(prompter_.asked.size(), 1u) << c.name;
    EXPECT_EQ(prompter_.asked[0].kind, c.kind) << c.name;
    EXPECT_EQ(prompter_.asked[0].title, c.title) << c.name;
    EXPECT_EQ(prompter_.asked[0].text, c.text) << c.name;
    EXPECT_EQ(apply_log().last(), c.log) << c.name;
    // A send raises the unsaved-EEPROM flag, so a flag still down shows that the refused press
    // went no further than its message.
    EXPECT_FALSE(changes().eeprom_dirty()) << c.name << ": nothing was sent";
  }
}

TEST_F(ApplyStates, OtherBoardsAreAskedAboutFirstEvenWhenBlocked) {
  connect_board();
  other_boards_ = {"Board 2", "Board 3"};
  apply().apply_click(false);  // this board has no changes: blocked, but asked first
  // No answer is scripted, which counts as No, so the press ends at the question and the
  // NO_CHANGES box does not follow.
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "yes_no");
  EXPECT_EQ(prompter_.asked[0].title, "Apply \u2014 warning");
  EXPECT_EQ(
      prompter_.asked[0].text,
      "Other boards have pending changes: Board 2, Board 3.\n\nApply affects ONLY this board. "
      "Continue?");
  EXPECT_EQ(apply_log().last(),
            "APPLY_CANCELLED reason=other_boards_pending boards=Board 2,Board 3");
  // After a Yes the press goes on to the usual checks and is refused for this board's own reason.
  // The question is asked again first, hence back() for the final box.
  prompter_.answers = {true};
  apply().apply_click(false);
  EXPECT_EQ(prompter_.asked.back().text, "Apply blocked: NO_CHANGES \u2014 baseline == current");
}

// Sent is not done: the baseline waits for the board's answers to the frames' ids, and moves to
// what the board reports; the risky keys were not sent and stay pending.
TEST_F(ApplyStates, SafeSendMovesTheBaselineOnlyToWhatTheBoardReports) {
  connect_board();
  f().v_kp1.set("5");
  f().v_clip1.set("5");
  f().v_dead1.set("3");
  f().v_pwmrev1.set("7");
  f().v_pwmmax1.set("9");
  settle();
  ASSERT_EQ(apply().state(), ApplyState::READY_RISKY);
  const auto changed = changes().diff_from_baseline(collect_params(f()).params);
  // Called directly, since a press with pwmrev1 pending would demand SHIFT and then send the full
  // set instead of the safe part.
  EXPECT_EQ(parts().safe_send.apply_safe_send(changed), SafeSendOutcome::kSent);
  const ChangeTracker& c = changes();
  EXPECT_EQ(c.baseline()->value("kp1"), "0") << "not before the board has answered";
  EXPECT_FALSE(c.ui_dirty());
  EXPECT_TRUE(c.eeprom_dirty());
  EXPECT_TRUE(apply_log().contains(
      "SAFE_APPLY safe=kp1,pwmmax1,clip1,dead1 risky_preserved=pwmrev1 "
      "sent_frames=D/G/J,P,V(dead),S preserved_pwmrev1=0 preserved_pwmrev2=0"));
  // Evaluated at once: a second press finds nothing to send again.
  EXPECT_EQ(apply().state(), ApplyState::RB_ACTIVE);
  EXPECT_EQ(apply().reason(), "verifying what was sent on the board");
  ASSERT_TRUE(readback().active());

  // Starting from a copy of the old baseline keeps pwmrev1 at 0 in the simulated answers, although
  // its field says 7. The frame that carries dead1 also carries pwmrev1, and it went out with the
  // preserved 0.
  ParamSet held = *c.baseline();  // the board took every value sent
  for (const char* key : {"kp1", "clip1", "dead1", "pwmmax1"}) held.set(key, f().field(key)->get());
  feed_answers(test::board_answers(held));
  ASSERT_FALSE(readback().busy()) << "every id answered";
  EXPECT_EQ(c.baseline()->value("kp1"), "5");
  EXPECT_EQ(c.baseline()->value("dead1"), "3");
  EXPECT_EQ(c.baseline()->value("pwmrev1"), "0");
  // Four keys count as unsaved, while the log line below verifies nine: the answers also report
  // neighbours such as ki1 and pwmmin1, whose values did not change.
  EXPECT_EQ(c.applied_unsaved().keys(), (QStringList{"kp1", "pwmmax1", "clip1", "dead1"}));
  EXPECT_EQ(arduino_line(), "Arduino: APPLIED SAFE \u2014 verified on the board");
  EXPECT_TRUE(apply_log().contains(
      "VERIFY safe_apply verified=kp1,ki1,kd1,pwmmin1,pwmmax1,pwmrev1,lim1,clip1,dead1 "
      "mismatched=- no_answer=-: APPLIED SAFE \u2014 verified on the board"));
  settle();
  EXPECT_EQ(apply().state(), ApplyState::READY_RISKY);
  EXPECT_EQ(apply().reason(), "safe=- risky=pwmrev1");
  EXPECT_TRUE(c.is_pending("pwmrev1"));
  EXPECT_FALSE(c.is_pending("kp1"));
}

// A value the board reports otherwise is named, and so is one it never reports; neither is taken
// as applied. A differing first answer is asked again before it counts.
TEST_F(ApplyStates, AnswersThatContradictOrMissTheSendKeepTheEditPending) {
  connect_board();
  f().v_kp1.set("450");
  f().v_lim2.set("20");
  f().v_clip2.set("20");
  settle();
  apply().apply_click(false);
  ASSERT_TRUE(readback().active());
  // The board kept every old value.
  const std::vector<Frame> answers = test::board_answers(*changes().baseline());
  // Just the three gain answers are fed. lim2 and clip2 are both reported by T, so leaving T out
  // makes both unanswered.
  std::vector<Frame> gains;
  for (const Frame& fr : answers)
    if (QByteArray("DGJ").contains(static_cast<char>(fr.id))) gains.push_back(fr);
  feed_answers(gains);
  EXPECT_TRUE(readback().active()) << "D answered once with another value: asked again";
  // Relies on board_answers() listing D ahead of G and J: the second D confirms that the board
  // holds 0 for kp1, not the 450 that was sent.
  feed_answers({gains.front()});  // T never answers
  let_readback_time_out();
  ASSERT_FALSE(readback().busy());
  EXPECT_EQ(arduino_line(),
            "Arduino: APPLIED SAFE \u2014 kp1: sent 450, board holds 0; not verified (no answer): "
            "lim2, clip2");
  const ChangeTracker& c = changes();
  EXPECT_EQ(c.baseline()->value("kp1"), "0");
  EXPECT_EQ(c.baseline()->value("lim2"), "0");
  EXPECT_TRUE(c.applied_unsaved().keys().isEmpty()) << "nothing was taken by the board";
  settle();
  EXPECT_EQ(apply().state(), ApplyState::READY_SAFE);
  // The fields still hold the edits and the baseline did not move, so all three keys are pending
  // again and another press can retry them.
  EXPECT_EQ(c.pending_keys(), (QSet<QString>{"kp1", "lim2", "clip2"}));
  EXPECT_TRUE(c.ui_dirty());
}

TEST_F(ApplyStates, RiskyPressNeedsShiftThenConfirmation) {
  connect_board();
  f().v_ks1.set("4");
  f().v_kp2.set("2");
  settle();
  ASSERT_EQ(apply().state(), ApplyState::READY_RISKY);
  const qsizetype mark = apply_log().size();

  apply().apply_click(false);
  ASSERT_NE(prompter_.last(), nullptr);
  EXPECT_EQ(prompter_.last()->title, "Apply (risky changes detected)");
  apply().apply_click(true);  // script answers No
  EXPECT_EQ(prompter_.last()->title, "Apply \u2014 confirm (risky)");
  EXPECT_EQ(apply_log_since(mark), (QStringList{"APPLY_BLOCKED shift_required safe=kp2 risky=ks1",
                                                "APPLY_CANCELLED (risky confirm)"}));
  EXPECT_EQ(changes().baseline()->value("ks1"), "0");

  // The Yes must be scripted before the SHIFT press, or the confirmation would be declined as
  // above. The INI mark is set here so that the successful apply has one to clear.
  prompter_.answers = {true};
  changes().note_ini_loaded();
  apply().apply_click(true);
  const ChangeTracker& c = changes();
  EXPECT_FALSE(c.ui_dirty());
  EXPECT_TRUE(c.eeprom_dirty());
  EXPECT_FALSE(c.ini_loaded_pending());
  EXPECT_EQ(apply_log().mid(apply_log().size() - 2),
            (QStringList{"INI_PENDING_CLEARED after_apply_risky",
                         "RISKY_APPLY full_apply safe=kp2 risky=ks1"}));
  // The baseline moves once the board reports the full set.
  EXPECT_EQ(c.baseline()->value("ks1"), "0");
  // The answers come from the fields, not from the baseline, because a full apply sends the risky
  // ks1 along with kp2 and the board must report both as taken.
  feed_answers(test::board_answers(collect_params(f()).params));
  ASSERT_FALSE(readback().busy()) << "every id answered";
  EXPECT_EQ(c.baseline()->value("ks1"), "4");
  EXPECT_EQ(c.baseline()->value("kp2"), "2");
  EXPECT_EQ(arduino_line(), "Arduino: APPLIED (full params) \u2014 verified on the board");
  settle();
  EXPECT_EQ(apply().state(), ApplyState::NO_CHANGES);
}

TEST_F(ApplyStates, ASecondPressWhileAMessageIsOpenIsOnlyLogged) {
  connect_board();
  int nested = 0;
  // Presses Apply again from inside the open box. The counter limits this to the first box;
  // without it, an inner press that wrongly opened a box of its own would recurse without end.
  prompter_.while_open = [&] {
    if (nested++ == 0) apply().apply_click(false);
  };
  apply().apply_click(false);
  EXPECT_EQ(prompter_.asked.size(), 1u);  // the inner press asked nothing
  const QStringList log = apply_log();
  // The inner refusal is second from the end, because the outer press logs its own reason after
  // its box has closed.
  EXPECT_EQ(log[log.size() - 2], "APPLY_BLOCKED reason=apply_in_progress");
  prompter_.while_open = nullptr;
  apply().apply_click(false);  // released on the way out
  EXPECT_EQ(prompter_.asked.size(), 2u);
}

TEST_F(ApplyStates, RefusedFramesMakeTheSafeSendReportATxDropAndClaimNothing) {
  connect_board();
  f().v_pwmmax1.set("9");
  f().v_kp1.set("8");
  settle();
  ASSERT_EQ(apply().state(), ApplyState::READY_SAFE);
  ctx().refuse_frames = true;  // as a worker whose port is not open
  const qsizetype mark = apply_log().size();
  apply().apply_click(false);
  ASSERT_NE(prompter_.last(), nullptr);
  EXPECT_EQ(prompter_.last()->text, "Could not send all frames (TX drop).");
  // Every safe group was tried and refused (the board's own log names a refused byte pair; see
  // the controller's tests).
  EXPECT_EQ(handed_to_worker(), (QStringList{"[D 0 8]", "[G 0 0]", "[J 0 0]", "[P 0 9]"}));
  EXPECT_EQ(apply_log_since(mark), QStringList{"SAFE_APPLY_FAILED tx_drop"});
  // Nothing was sent, so nothing is claimed: the edits stay pending and unsaved.
  const ChangeTracker& c = changes();
  EXPECT_EQ(c.baseline()->value("pwmmax1"), "0");
  EXPECT_TRUE(c.ui_dirty());
  EXPECT_FALSE(c.eeprom_dirty());
  settle();
  EXPECT_EQ(apply().state(), ApplyState::READY_SAFE);
  EXPECT_NE(arduino_line(), "Arduino: APPLIED SAFE (selected params sent)");
}

}  // namespace
}  // namespace velmarin
