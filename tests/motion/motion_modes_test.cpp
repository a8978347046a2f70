// Picking modes and copying the Mode card's settings into the motion snapshot.
#include <gtest/gtest.h>

#include "board/board_controller.h"
#include "motion/modes.h"
#include "support/qt_wait.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// These tests drive a real BoardController through its mode text and settings fields, then check
// the MotionSnapshot that the motion side would read. Text goes into the fields, a mode change or
// an explicit sync copies it, and snap() returns a copy to compare. pick() acts as a user choosing
// a mode, entry actions included, whereas sync_motion_state_from_ui() alone only copies. The
// fixture builds a new board for each test, so no mode or setting carries over.
class MotionModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BoardEnvironment env;
    // Reads lang_ at each call, so a test switches language just by assigning it.
    env.language = [this] { return lang_; };
    board_ = std::make_unique<BoardController>("Board 1", env);
  }
  BoardController& board() { return *board_; }
  ModeSettings& m() { return board_->mode_settings(); }
  MotionSnapshot snap() { return board_->motion_shared().copy_snapshot(); }
  void pick(const QString& display) {
    board_->var_mode.set(display);
    board_->modes().on_mode_changed(false);
  }

  // Members are destroyed in reverse order, so the board goes first, while the log directory
  // helper and the lang_ its callback reads still exist.
  test::TempLogs logs_;
  QString lang_ = "en";
  std::unique_ptr<BoardController> board_;
};

// The fields first get livelier values (3 Hz, amplitude 500, range 100), so the checks prove that
// entering the mode overwrites them and doesn't merely find defaults.
TEST_F(MotionModesTest, PickingAGeneratorStartsGentlyFromTheMotorsPosition) {
  board().m1.feedback = 300;
  board().m2.feedback = 700;
  m().v_sine_freq_hz.set("3");
  m().v_sine_amp1.set("500");
  m().var_motion_range1.set(100);
  pick("Sine");
  EXPECT_EQ(m().v_sine_freq_hz.get(), "0.5");
  EXPECT_EQ(m().v_sine_amp1.get(), "150");
  EXPECT_EQ(m().v_sine_amp2.get(), "150");
  EXPECT_EQ(m().var_motion_range1.get(), 50);
  EXPECT_EQ(m().v_sine_center1.get(), "300");
  EXPECT_EQ(m().v_sine_center2.get(), "700");
  const MotionSnapshot s = snap();  // copied at once
  EXPECT_EQ(s.mode_code, "sine");
  EXPECT_DOUBLE_EQ(s.sine_freq, 0.5);
  EXPECT_EQ(s.sine_c1, 300);
  EXPECT_EQ(s.sine_c2, 700);
  EXPECT_EQ(s.range2, 50);
}

// Feedback near both ends of the scale shows that the sliders take the reported position
// unchanged.
TEST_F(MotionModesTest, PickingManualMovesTheSlidersToTheFeedback) {
  board().m1.feedback = 1020;
  board().m2.feedback = 4;
  pick("Manual");
  EXPECT_EQ(m().var_manual_t1.get(), 1020);
  EXPECT_EQ(m().var_manual_t2.get(), 4);
  EXPECT_EQ(snap().mode_code, "manual");
  EXPECT_EQ(snap().manual_a, 1020);
  board().modes().manual_center();
  EXPECT_EQ(m().var_manual_t1.get(), 512);
}

TEST_F(MotionModesTest, CopyStopsAtTheFirstFieldThatIsNotANumber) {
  pick("Sine");
  const MotionSnapshot before = snap();
  m().v_sine_freq_hz.set(" 1,25 ");  // decimal comma
  m().v_sine_amp1.set("350.5");      // not a whole number: the copy stops here
  m().v_sine_amp2.set("99");
  m().v_sine_center1.set("400");
  m().v_sine_phase2_deg.set("45");
  m().var_motion_range1.set(10);
  board().params().v_clip1.set("60");
  board().modes().sync_motion_state_from_ui();
  MotionSnapshot s = snap();
  EXPECT_DOUBLE_EQ(s.sine_freq, 1.25);
  EXPECT_EQ(s.clip1, 60) << "fields before the bad one are copied";
  EXPECT_EQ(s.sine_amp1, before.sine_amp1);
  EXPECT_EQ(s.sine_amp2, before.sine_amp2);
  EXPECT_EQ(s.sine_c1, before.sine_c1);
  EXPECT_EQ(s.sine_ph2, before.sine_ph2);
  EXPECT_EQ(s.range1, before.range1);

  // The amplitude now parses, so the copy gets past it and picks up the 99 left in the second
  // amplitude from before. It then stops at the phase, which leaves the range of 10 still
  // uncopied.
  m().v_sine_amp1.set(" +120 ");
  m().v_sine_center2.set("");  // empty centre counts as 512
  m().v_sine_phase2_deg.set("abc");
  board().modes().sync_motion_state_from_ui();
  s = snap();
  EXPECT_EQ(s.sine_amp1, 120);
  EXPECT_EQ(s.sine_amp2, 99);
  EXPECT_EQ(s.sine_c2, 512);
  EXPECT_EQ(s.sine_ph2, before.sine_ph2);
  EXPECT_EQ(s.range1, before.range1) << "the ranges come after the phase";
}

// Unlike the sine fields, a bad clip doesn't stop the copy: "12.5" gives 0, not 12.
TEST_F(MotionModesTest, ClipTextThatIsNotAWholeNumberCountsAsZero) {
  board().params().v_clip1.set("12.5");
  board().params().v_clip2.set("");
  board().modes().sync_motion_state_from_ui();
  EXPECT_EQ(snap().clip1, 0);
  EXPECT_EQ(snap().clip2, 0);
}

// The centre typed as 999 while in Manual must not reach the snapshot, which keeps the value
// copied under Sine.
TEST_F(MotionModesTest, OnlyTheCurrentModesSettingsAreCopied) {
  pick("Sine");
  const int c1 = snap().sine_c1;
  pick("Manual");
  m().v_sine_center1.set("999");
  m().var_manual_t1.set(77);
  board().modes().sync_motion_state_from_ui();
  EXPECT_EQ(snap().sine_c1, c1);
  EXPECT_EQ(snap().manual_a, 77);
}

TEST_F(MotionModesTest, TextsThatNameNoModeCountAsMonitor) {
  for (const char* text : {"", "  ", "Sinus?", "monitor"}) {
    SCOPED_TRACE(text);
    board().var_mode.set(text);
    board().modes().sync_motion_state_from_ui();
    EXPECT_EQ(snap().mode_code, "monitor");
  }
  board().var_mode.set("");
  board().modes().sync_motion_state_from_ui();
  EXPECT_EQ(snap().mode_code, "monitor");
}

TEST_F(MotionModesTest, LanguageSwitchKeepsTheMode) {
  lang_ = "pl";
  const QString polish_triangle = code_to_display("triangle", "pl");
  board().var_mode.set(polish_triangle);
  board().modes().sync_motion_state_from_ui();
  EXPECT_EQ(snap().mode_code, "triangle");
  for (const char* next : {"en", "pl", "en"}) {
    // The language changes first, then the combo text is rebuilt in it, and only then is the mode
    // read back from that text.
    lang_ = next;
    board().modes().refresh_mode_combo();
    board().modes().on_mode_changed(true);
    EXPECT_EQ(board().var_mode.get(), code_to_display("triangle", next));
    EXPECT_EQ(snap().mode_code, "triangle");
  }
  // "Stop (switch to Monitor)" works in either language.
  lang_ = "pl";
  board().modes().refresh_mode_combo();
  board().modes().stop_to_monitor();
  EXPECT_EQ(snap().mode_code, "monitor");
}

// Had the entry actions run again, the amplitude would be back at 150 and the centre would have
// followed the feedback to 800.
TEST_F(MotionModesTest, LanguageSwitchDoesNotRerunTheEntryActions) {
  board().m1.feedback = 300;
  pick("Sine");
  m().v_sine_amp1.set("222");
  board().m1.feedback = 800;
  lang_ = "pl";
  board().modes().refresh_mode_combo();
  board().modes().on_mode_changed(true);
  EXPECT_EQ(m().v_sine_amp1.get(), "222");
  EXPECT_EQ(m().v_sine_center1.get(), "300");
}

// A text that doesn't parse as a whole gives no value, never a partial one. This includes a whole
// number too large for 64 bits, and "nan" and "inf", which would otherwise pass as doubles.
TEST(ModeNumbers, WholeAndRealTexts) {
  EXPECT_EQ(parse_whole(" -12 "), -12);
  EXPECT_EQ(parse_whole("+7"), 7);
  EXPECT_FALSE(parse_whole("350.5"));
  EXPECT_FALSE(parse_whole("1e3"));
  EXPECT_FALSE(parse_whole("99999999999999999999999"));
  EXPECT_EQ(parse_real("0,75"), 0.75);
  EXPECT_EQ(parse_real(" -.5 "), -0.5);
  EXPECT_EQ(parse_real("2"), 2.0);
  EXPECT_FALSE(parse_real("nan"));
  EXPECT_FALSE(parse_real("inf"));
  EXPECT_FALSE(parse_real("1,2,3"));
  EXPECT_FALSE(parse_real("abc"));
}

}  // namespace
}  // namespace velmarin
