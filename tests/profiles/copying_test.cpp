#include "profiles/copying.h"

#include <gtest/gtest.h>

#include <deque>

#include "board/board_set.h"
#include "support/baseline.h"
#include "support/board_fixture.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

class Copying : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < set_.size(); ++i) test::inject_baseline(set_.board(i));
  }
  ParamFields& f(int board) { return set_.board(board).params(); }

  test::TempLogs logs_;
  test::ScriptedPrompter prompter_;
  BoardSet set_{&prompter_, "en"};
};

TEST_F(Copying, DestinationListsLeaveOutTheBoardItself) {
  const CopyDestinations d = copy_destinations(set_, 1);
  EXPECT_EQ(d.labels, (QStringList{"All boards", "Board 1", "Board 3"}));
  EXPECT_EQ(d.targets.value("All boards"), "all");
  EXPECT_EQ(d.targets.value("Board 3"), "idx:2");
  set_.language().set_language("pl");
  EXPECT_EQ(copy_destinations(set_, 0).labels,
            (QStringList{"Wszystkie płytki", "Płytka 2", "Płytka 3"}));
  EXPECT_TRUE(copy_destinations(set_, 5).labels.isEmpty());
  const CopyDestinations pl = copy_destinations(set_, 1);
  EXPECT_EQ(pl.index_of_target("idx:2"), 2) << "a choice is found again by its target";
  EXPECT_EQ(pl.index_of_target("all"), 0);
  EXPECT_EQ(pl.index_of_target("idx:1"), -1) << "the board itself is no destination";
}

TEST_F(Copying, BoardCopyToOneOrAllAndNothingElse) {
  f(1).v_kp1.set("77");
  f(1).v_div2.set("3");
  f(1).v_fpwm_khz.set("20");
  set_.board(1).var_com_num.set("12");
  clone_board_params(set_, set_.board(1), "idx:2");
  EXPECT_EQ(f(2).v_kp1.get(), "77");
  EXPECT_EQ(f(2).v_div2.get(), "3");
  EXPECT_EQ(f(2).v_fpwm_khz.get(), "20");
  EXPECT_EQ(set_.board(2).var_com_num.get(), "7");  // the COM number is not a parameter
  EXPECT_EQ(f(0).v_kp1.get(), "0");
  EXPECT_TRUE(set_.board(2).changes().ui_dirty());
  test::settle_board(set_.board(2), 50);
  EXPECT_TRUE(set_.board(2).changes().is_pending("kp1"));  // against its own baseline

  clone_board_params(set_, set_.board(1), "idx:1");  // itself: nothing
  clone_board_params(set_, set_.board(1), "idx:9");  // no such board: nothing
  EXPECT_EQ(f(0).v_kp1.get(), "0");
  clone_board_params(set_, set_.board(1), "all");
  EXPECT_EQ(f(0).v_kp1.get(), "77");
}

// A destination whose editor holds something not applied is overwritten only on "yes"; the
// source's profile line says which boards received values.
TEST_F(Copying, PendingEditsAtTheDestinationAreOverwrittenOnlyWhenTheUserAgrees) {
  enum Pending { kNone, kTyped, kLoadedUnapplied };
  struct Case {
    const char* name;
    Pending pending;
    std::deque<bool> answers;
    bool overwritten;
    const char* status;
  };
  const Case cases[] = {
      {"clean: copied unasked", kNone, {}, true, "Profile: Copied to Board 3"},
      {"typed edit, yes", kTyped, {true}, true, "Profile: Copied to Board 3"},
      {"typed edit, no", kTyped, {false}, false, "Profile: Nothing copied"},
      // Written without marking the editor dirty (an INI load does that): still the user's.
      {"differs from baseline, no", kLoadedUnapplied, {false}, false, "Profile: Nothing copied"},
      {"differs from baseline, yes", kLoadedUnapplied, {true}, true, "Profile: Copied to Board 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f(2).v_kp1.set("0");
    f(2).v_kd1.set("0");
    for (int i = 0; i < set_.size(); ++i) test::inject_baseline(set_.board(i));
    prompter_.clear();
    prompter_.answers = c.answers;
    f(1).v_kp1.set("77");
    if (c.pending == kTyped) f(2).v_kd1.set("12");
    if (c.pending == kLoadedUnapplied) {
      ChangeTracker::Suppress quiet(set_.board(2).changes());
      f(2).v_kd1.set("12");
    }
    copy_board_to(set_, set_.board(1), "idx:2");
    EXPECT_EQ(f(2).v_kp1.get(), c.overwritten ? "77" : "0");
    EXPECT_EQ(f(2).v_kd1.get(), c.pending == kNone || c.overwritten ? "0" : "12");
    EXPECT_EQ(set_.board(1).var_profile_status().get(), c.status);
    if (c.pending == kNone) {
      EXPECT_TRUE(prompter_.asked.empty());
    } else {
      ASSERT_EQ(prompter_.asked.size(), 1u);
      EXPECT_EQ(prompter_.asked[0].kind, "yes_no");
      EXPECT_EQ(prompter_.asked[0].title, "Copy parameters");
      EXPECT_EQ(prompter_.asked[0].text,
                "Board 3 has edits that were not applied. Overwrite them with the parameters of "
                "Board 2?");
    }
  }
}

TEST_F(Copying, CopyToAllAsksPerBoardAndReportsOnlyTheBoardsThatReceivedValues) {
  f(0).v_kp1.set("5");  // Board 1 has an edit of its own; Board 3 has none
  prompter_.answers = {false};
  set_.language().set_language("pl");
  f(1).v_kp2.set("66");
  copy_board_to(set_, set_.board(1), "all");
  EXPECT_EQ(f(0).v_kp1.get(), "5");
  EXPECT_EQ(f(0).v_kp2.get(), "0");
  EXPECT_EQ(f(2).v_kp2.get(), "66");
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, "Kopiowanie parametrów");
  EXPECT_EQ(prompter_.asked[0].text,
            "Płytka 1 ma zmiany, które nie zostały wysłane. Nadpisać je parametrami źródła "
            "(Płytka 2)?");
  EXPECT_EQ(set_.board(1).var_profile_status().get(), "Profile: Skopiowano do: Płytka 3");

  prompter_.answers = {true, true};  // Board 3 now holds the first copy, not yet applied
  copy_board_to(set_, set_.board(1), "all");
  EXPECT_EQ(f(0).v_kp2.get(), "66");
  EXPECT_EQ(set_.board(1).var_profile_status().get(), "Profile: Skopiowano do: Płytka 1, Płytka 3");
  copy_board_to(set_, set_.board(1), "idx:1");  // itself: nothing, and the line says so
  EXPECT_EQ(set_.board(1).var_profile_status().get(), "Profile: Nic nie skopiowano");
}

TEST_F(Copying, MotorCopyBothWaysWithTheClipRuleAtTheDestination) {
  f(0).v_kp2.set("5");
  f(0).v_div2.set("6");
  copy_motor(set_.board(0), 2, 1);
  EXPECT_EQ(f(0).v_kp1.get(), "5");
  EXPECT_EQ(f(0).v_div1.get(), "6");  // motor 2's divider lands in the board-wide field

  f(0).v_lim1.set("50");
  f(0).v_clip1.set("+20");  // a clip below its limit that the typing rule did not catch
  copy_motor(set_.board(0), 1, 2);
  EXPECT_EQ(f(0).v_lim2.get(), "50");
  EXPECT_EQ(f(0).v_clip2.get(), "+20");  // not a whole number for the rule: copied as it stands
  f(0).v_clip1.set("60");
  f(0).v_lim1.set("70");  // typed: clip1 stays 60 until the entry is finished
  f(0).v_lim2.set("0");
  f(0).v_clip2.set("0");
  copy_motor(set_.board(0), 1, 2);
  EXPECT_EQ(f(0).v_clip2.get(), "70");
  EXPECT_TRUE(set_.board(0).changes().ui_dirty());
}

}  // namespace
}  // namespace velmarin
