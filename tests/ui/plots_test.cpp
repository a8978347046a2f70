/*
 * Checks how a board's telemetry travels from tick() through a sample gate into a history, and
 * from there into the embedded charts and a separate plots window. Both views draw the same
 * history, but each has its own series toggles. Tests of exact counts call tick() themselves with
 * a clock they advance by 80 ms; the others let the app's own ticks run through pump_for. The
 * clock must be set before the first manual tick, and at least two ticks are needed to be sure of
 * a redraw.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/app.h"
#include "board/board_controller.h"
#include "plots/plot_rules.h"
#include "support/app_fixture.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"
#include "ui/board_panel.h"
#include "ui/panel_plots.h"
#include "ui/plots_window.h"
#include "ui/series_box.h"
#include "ui/telemetry_chart.h"

namespace velmarin {
namespace {

// No board is connected here, so the gate is forced open on three panels; otherwise their
// histories would get no samples. A test about silence replaces the gate with its own.
class PlotsTest : public test::AppFixture {
 protected:
  PlotsTest() : AppFixture(700) {}
  void SetUp() override {
    AppFixture::SetUp();
    // Boards whose answers arrive: every tick takes a sample.
    for (int i = 0; i < 3; ++i) plots(i).set_sample_gate([] { return true; });
  }
  PanelPlots& plots(int i) { return app_->panel(i)->plots(); }
};

// A board that does not answer adds nothing to its charts (no flat line of old values), and a
// new connection starts with empty charts.
TEST_F(PlotsTest, OnlyAnsweredTelemetryIsSampledAndAConnectClearsTheCharts) {
  PanelPlots& p = plots(0);
  BoardController& board = app_->panel(0)->board();
  // Ten seconds ahead of real time, so manual samples come after those the app has already taken.
  // The clock reads this variable by reference, and advancing it moves time for the panel.
  double now = QDateTime::currentMSecsSinceEpoch() / 1000.0 + 10;
  p.set_clock([&] { return now; });
  bool answering = false;
  p.set_sample_gate([&] { return answering; });
  const int before = p.history().size();
  // No events are processed between the counts, so the app's own timer cannot slip a sample in and
  // the totals are exact: 0 added while silent, 10 once answering.
  for (int i = 0; i < 10; ++i, now += 0.08) p.tick();
  EXPECT_EQ(p.history().size(), before) << "nothing sampled while the board is silent";
  answering = true;
  for (int i = 0; i < 10; ++i, now += 0.08) p.tick();
  EXPECT_EQ(p.history().size(), before + 10);
  ASSERT_GT(p.embedded_chart()->graph_of(1, 0)->data()->size(), 0);
  // The signal is emitted by hand, without a real connection. The next lines check at once, so
  // both the history and the drawn points must be cleared inside the emit, not at a later tick.
  emit board.connection_changed(true);
  EXPECT_EQ(p.history().size(), 0);
  EXPECT_EQ(p.embedded_chart()->graph_of(1, 0)->data()->size(), 0);
}

TEST_F(PlotsTest, ChartsDrawTheThinnedHistoryWithClampedClipAndLimitLines) {
  PanelPlots& p = plots(0);
  BoardController& board = app_->panel(0)->board();
  // One value out of range, one in range and one that is not a number, to show what the lines
  // below do with each.
  board.params().v_clip1.set("300");
  board.params().v_lim1.set("20");
  board.params().v_clip2.set("x");
  board.m1.pwm = 100;
  // A clock of its own, well past the window's last geometry change, 80 ms per tick.
  double now = QDateTime::currentMSecsSinceEpoch() / 1000.0 + 10;
  p.set_clock([&] { return now; });
  TelemetryChart* chart = p.embedded_chart();

  // Time moves before the tick, so each sample gets its own timestamp.
  auto run_ticks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      now += 0.08;
      p.tick();
    }
  };
  auto drawn = [&] { return chart->graph_of(1, 0)->data()->size(); };
  run_ticks(702 - p.history().size());
  // Depending on whether the tick count was odd or even, the last redraw may be one sample behind.
  // One more tick then draws 703, which is why the check compares with the history size and not
  // with 702.
  if (drawn() != 702) run_ticks(1);  // redraws come every second tick
  EXPECT_EQ(drawn(), p.history().size()) << "651 to 899 samples: every one drawn";
  // 702 plus 400 is more than the history holds. It stays at 900 samples, and every second one
  // gives 450 points.
  run_ticks(400);
  if (drawn() != 450) run_ticks(1);
  EXPECT_EQ(drawn(), 450) << "a full history: every second sample";
  EXPECT_EQ(chart->graph_of(1, 2)->data()->at(0)->value, 400);  // PWM times 4

  auto level = [&](int motor, int graph) {
    return chart->graph_of(motor, graph)->data()->at(0)->value;
  };
  // Graphs 3 and 4 are the clip lines, 5 and 6 the limit lines, each pair mirrored within 0 to
  // 1023. Clip 300 is clamped to 255, giving 255 and 1023 - 255 = 768. Limit 20 gives 20 and 1003.
  // The unreadable clip of motor 2 counts as 0, so its lines lie on the edges, 0 and 1023.
  EXPECT_EQ(level(1, 3), 255);
  EXPECT_EQ(level(1, 4), 768);
  EXPECT_EQ(level(1, 5), 20);
  EXPECT_EQ(level(1, 6), 1003);
  EXPECT_EQ(level(2, 3), 0);
  EXPECT_EQ(level(2, 4), 1023);
  const QCPRange x = chart->rect_of(2)->axis(QCPAxis::atBottom)->range();
  // The axis shows 8 s, or 100 ticks of 80 ms, although the 400 ticks just run already cover 32 s.
  EXPECT_NEAR(x.upper - x.lower, 8.0, 1e-9);
  EXPECT_EQ(chart->rect_of(1)->axis(QCPAxis::atLeft)->range(), QCPRange(0, 1023));
}

TEST_F(PlotsTest, ATickDrawsTheEmbeddedChartsAndTheOpenWindowAlike) {
  PanelPlots& p = plots(0);
  double now = QDateTime::currentMSecsSinceEpoch() / 1000.0 + 10;
  p.set_clock([&] { return now; });
  p.plots_window_button()->click();
  PlotsWindow* w = p.plots_window();
  ASSERT_NE(w, nullptr);
  // Charts that are not on screen are not redrawn, so without this the comparison below could run
  // against stale points.
  ASSERT_TRUE(p.embedded_on_screen());
  const int opened_with = w->chart()->graph_of(1, 0)->data()->size();
  // Six ticks contain three redraws. Equal sizes and equal last keys show that both charts were
  // drawn from the same samples.
  for (int i = 0; i < 6; ++i) {
    now += 0.08;
    p.tick();
  }
  for (int motor : {1, 2}) {
    for (int graph : {0, 1, 2, 3}) {
      const auto embedded = p.embedded_chart()->graph_of(motor, graph)->data();
      const auto window = w->chart()->graph_of(motor, graph)->data();
      ASSERT_EQ(embedded->size(), window->size()) << motor << "/" << graph;
      EXPECT_EQ(embedded->at(embedded->size() - 1)->key, window->at(window->size() - 1)->key);
    }
  }
  // Guards against both charts agreeing only because neither was redrawn.
  EXPECT_GT(w->chart()->graph_of(1, 0)->data()->size(), opened_with);
}

// A legend inside a 50-pixel chart would cover the band where the data lies: each stands in the
// band above its chart, in the embedded charts and in the window's.
TEST_F(PlotsTest, LegendsStandAboveTheirChartsOutsideThePlottedArea) {
  PanelPlots& p = app_->panel(0)->plots();
  p.open_plots_window();
  test::pump_for(200);
  for (TelemetryChart* chart : {p.embedded_chart(), p.plots_window()->chart()}) {
    // Legend and chart positions are settled during a replot, so one is forced before they are
    // measured.
    chart->replot();
    for (int motor : {1, 2}) {
      const QRect legend = chart->legend_of(motor)->outerRect();
      const QRect plotted = chart->rect_of(motor)->rect();
      SCOPED_TRACE(motor);
      EXPECT_TRUE(chart->legend_of(motor)->visible());
      // Pixel rows grow downwards, so a legend above its chart has a bottom no greater than the
      // chart's top. The check against 0 below makes sure it is not cut off at the upper edge.
      EXPECT_LE(legend.bottom(), plotted.top())
          << legend.y() << "+" << legend.height() << " vs " << plotted.y();
      EXPECT_GE(legend.top(), 0);
      EXPECT_LE(legend.right(), plotted.right() + 1);
    }
  }
}

TEST_F(PlotsTest, AHiddenTabKeepsItsHistoryWithoutRedrawing) {
  ASSERT_EQ(app_->notebook()->currentIndex(), 0);
  int shown_replots = 0;
  int hidden_replots = 0;
  // The visible tab is the control: its redraws prove that ticks were drawing during the time in
  // which the hidden tab must stay at zero.
  QObject::connect(plots(0).embedded_chart(), &QCustomPlot::afterReplot, [&] { ++shown_replots; });
  QObject::connect(plots(1).embedded_chart(), &QCustomPlot::afterReplot, [&] { ++hidden_replots; });
  const int hidden_before = plots(1).history().size();
  test::pump_for(1200);
  // Five is a loose lower bound for 1.2 s, so a slow machine does not fail the test.
  EXPECT_GE(plots(1).history().size(), hidden_before + 5);
  EXPECT_EQ(hidden_replots, 0);
  EXPECT_GT(shown_replots, 0);

  // Selecting the tab draws it.
  app_->notebook()->setCurrentIndex(1);
  // Cleared histories or a missed tab change would show here: the chart must catch up without any
  // click beyond the tab itself.
  EXPECT_TRUE(test::wait_until([&] { return hidden_replots > 0; }, 5000));
}

TEST_F(PlotsTest, PlotsWindowOpensOnceAndItsCloseRestoresPlotsInTab) {
  BoardPanel& panel = *app_->panel(1);
  app_->notebook()->setCurrentIndex(1);
  PanelPlots& p = panel.plots();
  // Hidden from the window: closing it brings the embedded plots back.
  p.plots_window_button()->click();
  PlotsWindow* w = p.plots_window();
  ASSERT_NE(w, nullptr);
  p.plots_window_button()->click();
  EXPECT_EQ(p.plots_window(), w);
  EXPECT_EQ(app_->findChildren<PlotsWindow*>().size(), 1);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Board 2 — Plots"));
  // The expected size is worked out from the screen in use, so the test does not depend on 900x650
  // fitting.
  EXPECT_EQ(w->size(), plots_window_size(QSize(900, 650), w->screen()->availableGeometry().size()));
  EXPECT_EQ(w->toggle_button()->text(), "Hide embedded plots");
  w->toggle_button()->click();
  EXPECT_FALSE(p.show_embedded());
  EXPECT_FALSE(p.plot_frame()->isVisible());
  EXPECT_FALSE(p.plots_in_tab_check()->isChecked());
  EXPECT_EQ(w->toggle_button()->text(), "Show embedded plots");
  w->close();
  test::pump_for(50);
  // The window object is gone after the pump, so w must not be used again until it is reassigned
  // below.
  EXPECT_EQ(p.plots_window(), nullptr);
  EXPECT_TRUE(p.show_embedded());
  EXPECT_TRUE(p.plot_frame()->isVisible());
  EXPECT_TRUE(app_->findChildren<PlotsWindow*>().isEmpty());

  // Hidden before opening, shown from the window: closing it hides them again.
  p.plots_in_tab_check()->click();
  EXPECT_FALSE(p.plot_frame()->isVisible());
  p.plots_window_button()->click();
  w = p.plots_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->toggle_button()->text(), "Show embedded plots");
  // Trace of the embedded plots: hidden at opening, shown by this click, hidden by the next, shown
  // by the window's button, hidden again by the close. Closing brings back the state from before
  // the window opened.
  p.plots_in_tab_check()->click();  // the tab's check button and the window's button agree
  EXPECT_EQ(w->toggle_button()->text(), "Hide embedded plots");
  p.plots_in_tab_check()->click();
  w->toggle_button()->click();
  EXPECT_TRUE(p.plot_frame()->isVisible());
  QTest::keyClick(w, Qt::Key_Escape);  // Escape closes it the same way
  test::pump_for(50);
  EXPECT_EQ(p.plots_window(), nullptr);
  EXPECT_FALSE(p.show_embedded());
  EXPECT_FALSE(p.plot_frame()->isVisible());
}

TEST_F(PlotsTest, SeriesTogglesAndLanguageKeepLegendsAndWindowTextsInStep) {
  PanelPlots& p = plots(0);
  // Hiding a series removes its legend entry as well, taking the embedded legends from three
  // entries to two. The four clip and limit lines have no entry of their own.
  p.embedded_series()->toggle(TelemetryChart::kTarget)->click();
  p.plots_window_button()->click();
  PlotsWindow* w = p.plots_window();
  ASSERT_NE(w, nullptr);
  for (int motor : {1, 2}) {
    EXPECT_EQ(p.embedded_chart()->legend_of(motor)->itemCount(), 2);
    EXPECT_FALSE(p.embedded_chart()->graph_of(motor, 0)->visible());
    EXPECT_EQ(w->chart()->legend_of(motor)->itemCount(), 3);  // the window's toggles are its own
  }
  w->series_box()->toggle(TelemetryChart::kPwm)->click();
  EXPECT_EQ(w->chart()->legend_of(2)->itemCount(), 2);
  EXPECT_TRUE(p.embedded_chart()->graph_of(2, 2)->visible());

  // The open window is retranslated in place. Relabelling must not put the hidden series back into
  // the legend, and the series name stays "Feedback" in Polish too.
  app_->set_language("pl");
  EXPECT_EQ(w->toggle_button()->text(), QStringLiteral("Ukryj wykresy w zakładce"));
  EXPECT_EQ(w->info_label()->text(), QStringLiteral("Wykresy w osobnym oknie."));
  EXPECT_EQ(p.embedded_chart()->legend_of(1)->itemCount(), 2) << "hidden series stay out";
  EXPECT_EQ(p.embedded_chart()->graph_of(1, 1)->name(), "Feedback");
}

TEST(TelemetryChartTest, AnAreaUnder80PixelsKeepsTheFigureSize) {
  // The size hint is 100 pixels per unit of the figure size: 9.5 x 2.4 gives 950 x 240.
  TelemetryChart chart(FigureFractions::embedded(), QSizeF(9.5, 2.4), 10);
  EXPECT_EQ(chart.sizeHint(), QSize(950, 240));
  ThinnedHistory two;
  two.t = {0.0, 0.08};
  for (auto& v : two.values) v = {500.0, 510.0};
  chart.set_history(two, {}, {});
  // Two samples leave all seven graphs without points, the clip and limit lines included.
  for (int g = 0; g < 7; ++g) EXPECT_TRUE(chart.graph_of(1, g)->data()->isEmpty()) << g;
  chart.show();
  // Each pair is the size given and the figure expected. If either side is under 80, the whole
  // size is ignored: 500x79 keeps 600x200 and does not take the new width. The order matters,
  // since each case builds on the figure left by the one before.
  for (auto [area, figure] : {std::pair{QSize(600, 200), QSize(600, 200)},
                              {QSize(60, 200), QSize(600, 200)},
                              {QSize(500, 79), QSize(600, 200)},
                              {QSize(700, 300), QSize(700, 300)}}) {
    chart.resize(area);
    test::pump_for(20);
    EXPECT_EQ(chart.figure_size(), figure) << area.width() << "x" << area.height();
  }
  // The charts follow the figure: both 21.5 % high, 22 % apart, 30 % free below.
  EXPECT_NEAR(chart.rect_of(1)->rect().bottom(), 0.265 * 300, 2);
  EXPECT_NEAR(chart.rect_of(2)->rect().height(), 0.215 * 300, 2);
  EXPECT_NEAR(chart.rect_of(2)->rect().bottom(), 0.7 * 300, 2);
}

}  // namespace
}  // namespace velmarin
