// The Arduino line's timed resets, on real timers (scaled down).
#include "board/status_lines.h"

#include <gtest/gtest.h>

#include "support/qt_wait.h"

namespace velmarin {
namespace {

TEST(StatusLines, EarlierResetClearsALaterMessage) {
  StatusLines lines;
  lines.set_time_scale(0.4);  // 5000 ms -> 2000 ms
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

// A result stays for its own time; the reset an earlier message armed does not cut it short.
TEST(StatusLines, AResultOutlivesAnEarlierReset) {
  StatusLines lines;
  lines.set_time_scale(0.2);                    // 5000 ms -> 1000 ms
  lines.post_arduino_status("sent", 1000);      // resets after 200 ms
  lines.post_arduino_result("verified", 5000);  // after 1000 ms
  test::pump_for(600);
  EXPECT_EQ(lines.var_arduino_status.get(), "Arduino: verified");
  EXPECT_TRUE(
      test::wait_until([&] { return lines.var_arduino_status.get() == "Arduino: \u2014"; }, 5000));
  lines.post_arduino_result("result", 0);
  lines.post_arduino_status("later", 0);  // a later message takes the line as usual
  EXPECT_EQ(lines.var_arduino_status.get(), "Arduino: later");
}

}  // namespace
}  // namespace velmarin
