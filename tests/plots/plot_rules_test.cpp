#include <gtest/gtest.h>

#include "plots/plot_rules.h"
#include "plots/telemetry_history.h"

namespace velmarin {
namespace {

TelemetrySample sample(int i) {
  TelemetrySample s;
  s.t = i * 0.08;
  s.target1 = i;
  s.feedback1 = i + 1;
  s.pwm1 = i + 2;
  s.target2 = i + 3;
  s.feedback2 = i + 4;
  s.pwm2 = i + 5;
  return s;
}

TEST(TelemetryHistoryTest, ThinningKeepsNearlyFullHistoriesWholeAndHalvesAFullOne) {
  struct Case {
    int n, step, drawn;
  };
  for (const Case& c :
       {Case{0, 1, 0}, Case{2, 1, 2}, Case{3, 1, 3}, Case{650, 1, 650}, Case{651, 1, 651},
        Case{899, 1, 899}, Case{900, 2, 450}, Case{1500, 2, 450}}) {
    TelemetryHistory h;
    for (int i = 0; i < c.n; ++i) h.append(sample(i));
    EXPECT_EQ(TelemetryHistory::thinning_step(h.size()), c.step) << c.n;
    ThinnedHistory out;
    h.thin(out);
    ASSERT_EQ(out.size(), c.drawn) << c.n;
    for (const auto& v : out.values) ASSERT_EQ(v.size(), c.drawn);
    if (c.drawn == 0) continue;
    // Samples are taken from the oldest kept one on, every step-th.
    const int oldest = std::max(0, c.n - TelemetryHistory::kCapacity);
    EXPECT_DOUBLE_EQ(out.t.front(), oldest * 0.08) << c.n;
    EXPECT_EQ(out.series(PlotSeries::kTarget1).back(), oldest + (c.drawn - 1) * c.step) << c.n;
    EXPECT_EQ(out.series(PlotSeries::kPwm2)[1 % c.drawn], oldest + (1 % c.drawn) * c.step + 5);
  }
}

TEST(TelemetryHistoryTest, RingDropsTheOldestAndReadsTelemetryOnThePlotScale) {
  TelemetryHistory h;
  for (int i = 0; i < 905; ++i) h.append(sample(i));
  EXPECT_EQ(h.size(), 900);
  EXPECT_EQ(h.at(0).target1, 5);
  EXPECT_EQ(h.at(899).feedback2, 904 + 4);

  MotorTelemetry m1, m2;
  m1.target = 1020;
  m1.feedback = 4;
  m1.pwm = 255;
  m2.pwm = 17;
  const TelemetrySample s = sample_telemetry(2.5, m1, m2);
  EXPECT_EQ(s.t, 2.5);
  EXPECT_EQ(s.target1, 1020);
  EXPECT_EQ(s.feedback1, 4);
  EXPECT_EQ(s.pwm1, 1020);  // a PWM byte is drawn times 4
  EXPECT_EQ(s.target2, 512);
  EXPECT_EQ(s.pwm2, 68);
}

TEST(PlotRulesTest, ClipAndLimitLinesAreClampedToTheByteRange) {
  struct Case {
    const char* clip;
    const char* limit;
    ConstantLines want;
  };
  for (const Case& c :
       {Case{"300", "20", {255, 768, 20, 1003}}, Case{"0", "255", {0, 1023, 255, 768}},
        Case{"-5", " 7 ", {0, 1023, 7, 1016}}, Case{"", "abc", {0, 1023, 0, 1023}},
        Case{"12.5", "99999999999999999999", {0, 1023, 255, 768}}}) {
    const ConstantLines got = constant_lines(c.clip, c.limit);
    EXPECT_EQ(got.clip_low, c.want.clip_low) << c.clip;
    EXPECT_EQ(got.clip_high, c.want.clip_high) << c.clip;
    EXPECT_EQ(got.limit_low, c.want.limit_low) << c.limit;
    EXPECT_EQ(got.limit_high, c.want.limit_high) << c.limit;
  }
  EXPECT_EQ(view_range(3.0).lower, 0.0);
  EXPECT_EQ(view_range(20.0).lower, 12.0);
  EXPECT_EQ(view_range(20.0).upper, 20.0);
}

TEST(PlotRulesTest, RedrawsAreSpacedAndWaitForTheWindowToSettle) {
  PlotRedrawGate gate;
  const double still = 0;  // the window has not moved since long ago
  // Nothing on screen: nothing drawn, and the interval does not start.
  EXPECT_FALSE(gate.decide(100.00, still, false, false).any());
  EXPECT_TRUE(gate.decide(100.00, still, true, false).embedded);
  // Ticks every 80 ms: every second one redraws.
  EXPECT_FALSE(gate.decide(100.08, still, true, false).any());
  const auto both = gate.decide(100.16, still, true, true);
  EXPECT_TRUE(both.embedded && both.window);
  const auto window_only = gate.decide(100.32, still, false, true);
  EXPECT_TRUE(window_only.window);
  EXPECT_FALSE(window_only.embedded);

  // The window is dragged from 101.0 to 102.0: no redraw until 0.25 s after the last move.
  for (double t = 101.0; t <= 102.0; t += 0.08) {
    EXPECT_FALSE(gate.decide(t, t, true, true).any()) << t;
  }
  EXPECT_FALSE(gate.decide(102.20, 102.0, true, true).any());
  EXPECT_TRUE(gate.decide(102.26, 102.0, true, true).any());
  EXPECT_DOUBLE_EQ(gate.last_redraw(), 102.26);
}

TEST(PlotRulesTest, StackedChartsSitWhereTheFractionsPutThem) {
  // The embedded figure at its natural 950 x 240: two charts 52 pixels high, 53 apart.
  const auto e = stacked_chart_rects(QSize(950, 240), FigureFractions::embedded());
  EXPECT_EQ(e[0], QRect(57, 12, 879, 52));
  EXPECT_EQ(e[1], QRect(57, 116, 879, 52));
  EXPECT_DOUBLE_EQ(FigureFractions::embedded().chart_height(), 0.215);
  // The window's charts fill 0.08..0.93 with a gap of 0.32 chart heights.
  const auto w = stacked_chart_rects(QSize(1000, 1000), FigureFractions::window());
  EXPECT_EQ(w[0].top(), 70);
  EXPECT_NEAR(w[1].bottom() + 1, 920, 1);
  EXPECT_NEAR(w[1].top() - (w[0].bottom() + 1), 0.32 * w[0].height(), 1.5);

  for (auto [size, accepted] : {std::pair{QSize(79, 300), false},
                                {QSize(300, 79), false},
                                {QSize(80, 80), true},
                                {QSize(0, 0), false}}) {
    EXPECT_EQ(accepted_figure_size(size).has_value(), accepted) << size.width() << size.height();
  }
}

TEST(PlotRulesTest, PlotsWindowOpensWithinNinetyPercentOfTheScreen) {
  struct Case {
    QSize available;
    QSize expected;
  };
  const Case cases[] = {
      {QSize(1920, 1040), QSize(900, 650)},  // room enough: the window's own size
      {QSize(1024, 560), QSize(900, 504)},   // a small laptop: never taller than the screen
      {QSize(800, 600), QSize(720, 540)},
      {QSize(), QSize(900, 650)},  // no screen known: nothing to bound by
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plots_window_size(QSize(900, 650), c.available), c.expected)
        << c.available.width() << "x" << c.available.height();
  }
}

TEST(PlotRulesTest, ClosingThePlotsWindowRestoresPlotsInTabAsBeforeOpening) {
  PlotsWindowMemory hid_from_window;
  hid_from_window.remember(true);
  hid_from_window.remember(false);  // raising an open window keeps the first state
  EXPECT_TRUE(hid_from_window.restore());
  EXPECT_FALSE(hid_from_window.has_value());

  PlotsWindowMemory shown_from_window;
  shown_from_window.remember(false);
  EXPECT_FALSE(shown_from_window.peek());  // looking does not forget
  EXPECT_TRUE(shown_from_window.has_value());
  EXPECT_FALSE(shown_from_window.restore());
  EXPECT_TRUE(shown_from_window.restore());  // nothing remembered: on
}

}  // namespace
}  // namespace velmarin
