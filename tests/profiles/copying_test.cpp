#include "profiles/copying.h"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(set_.board(2).changes().ui_dirty);
  test::settle_board(set_.board(2), 50);
  EXPECT_TRUE(set_.board(2).changes().is_pending("kp1"));  // against its own baseline

  clone_board_params(set_, set_.board(1), "idx:1");  // itself: nothing
  clone_board_params(set_, set_.board(1), "idx:9");  // no such board: nothing
  EXPECT_EQ(f(0).v_kp1.get(), "0");
  clone_board_params(set_, set_.board(1), "all");
  EXPECT_EQ(f(0).v_kp1.get(), "77");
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
  EXPECT_TRUE(set_.board(0).changes().ui_dirty);
}

}  // namespace
}  // namespace velmarin
