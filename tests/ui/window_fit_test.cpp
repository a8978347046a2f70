#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "app/app.h"
#include "board/board_controller.h"
#include "support/config_home.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"
#include "ui/board_panel.h"
#include "ui/mode_card.h"
#include "ui/panel_plots.h"
#include "ui/scroll_host.h"
#include "ui/tuning_card.h"

namespace velmarin {
namespace {

struct Size {
  int width;
  int height;
};

// The screens people run this on, down to a small laptop beside the rig.
constexpr Size kScreens[] = {{1024, 600}, {1280, 720}, {1366, 768}, {1400, 820}};

// Where `control` ends up inside the canvas's content, in content coordinates.
QRect rect_in(const QWidget* control, const QWidget* content) {
  return QRect(control->mapTo(content, QPoint(0, 0)), control->size());
}

// Every visible control inside the canvas lies within the content, and the content within what
// the canvas shows plus what its scroll bars reach. A control cut off by a canvas that cannot
// scroll to it fails here.
void expect_reachable(const QScrollArea* host, const QString& where) {
  const QWidget* content = host->widget();
  // A scroll bar that is switched off keeps its range: only a shown one lets the user reach it.
  auto scrolls = [](Qt::ScrollBarPolicy policy, const QScrollBar* bar) {
    return policy == Qt::ScrollBarAlwaysOff ? 0 : bar->maximum();
  };
  const QRect reach(0, 0,
                    host->viewport()->width() +
                        scrolls(host->horizontalScrollBarPolicy(), host->horizontalScrollBar()),
                    host->viewport()->height() +
                        scrolls(host->verticalScrollBarPolicy(), host->verticalScrollBar()));
  EXPECT_LE(content->width(), reach.width()) << where.toStdString();
  EXPECT_LE(content->height(), reach.height() + 2) << where.toStdString();
  int controls = 0;
  for (const QWidget* w : content->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(content)) continue;
    if (!qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QLineEdit*>(w) &&
        !qobject_cast<const QComboBox*>(w)) {
      continue;
    }
    ++controls;
    const QRect r = rect_in(w, content);
    EXPECT_TRUE(QRect(QPoint(0, 0), content->size()).contains(r))
        << where.toStdString() << ": " << w->metaObject()->className() << " '"
        << w->property("text").toString().toStdString() << "' at " << r.x() << "," << r.y() << " "
        << r.width() << "x" << r.height() << " outside " << content->width() << "x"
        << content->height();
    // Buttons keep the width their text needs.
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
      EXPECT_GE(b->width(), b->minimumSizeHint().width()) << where.toStdString();
    }
  }
  EXPECT_GT(controls, 0) << where.toStdString();
}

// Scroll areas the user sees inside the panel, other than the ones given. A column scrolls as one
// canvas at most: a scroll area inside another would need two scroll bars for one control.
void expect_one_scroll_per_column(BoardPanel& panel, const QString& where) {
  const QSet<const QAbstractScrollArea*> columns = {panel.left_scroll(),
                                                    panel.tuning_card()->scroll_host()};
  for (const QAbstractScrollArea* area : panel.findChildren<QAbstractScrollArea*>()) {
    if (!area->isVisibleTo(&panel) || area->window() != panel.window()) continue;
    EXPECT_TRUE(columns.contains(area))
        << where.toStdString() << ": an extra scroll area " << area->metaObject()->className();
  }
  EXPECT_FALSE(panel.left_scroll()->isAncestorOf(panel.tuning_card()));
}

// The Mode card's Stop, shown with a generator mode.
QPushButton* stop_button(BoardPanel& panel, const QString& text) {
  for (QPushButton* b : panel.mode_card()->findChildren<QPushButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// Whether `w` lies wholly inside what `host` shows now, without scrolling.
bool shown_without_scrolling(const QWidget* w, const QAbstractScrollArea* host) {
  const QRect r(w->mapTo(host->viewport(), QPoint(0, 0)), w->size());
  return w->isVisible() && QRect(QPoint(0, 0), host->viewport()->size()).contains(r);
}

class WindowFitTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    saved_ = qgetenv("VELMARIN_PORT_DIR");
    qputenv("VELMARIN_PORT_DIR", ports_.path().toUtf8());
    app_ = std::make_unique<App>(&prompter_, GetParam());
    app_->show();
    test::pump_for(350);
  }
  void TearDown() override {
    app_.reset();
    qputenv("VELMARIN_PORT_DIR", saved_);
  }

  test::TempLogs logs_;
  test::TempConfigHome config_home_;
  QTemporaryDir ports_;
  QByteArray saved_;
  test::ScriptedPrompter prompter_;
  std::unique_ptr<App> app_;
};

TEST_P(WindowFitTest, EveryControlStaysReachableFromSmallLaptopToFullSize) {
#ifdef _WIN32
  GTEST_SKIP() << "measured against Linux font metrics; Wine's offscreen fonts are wider";
#endif
  BoardPanel& panel = *app_->panel(0);
  // Every ⟲ shown: the widest form of the grid.
  for (const TuningCard::Cell& c : panel.tuning_card()->cells()) c.reset->setVisible(true);
  for (const Size s : kScreens) {
    app_->resize(s.width, s.height);
    test::pump_for(200);  // layout, compact pass
    const QString where = QStringLiteral("%1x%2 %3").arg(s.width).arg(s.height).arg(GetParam());
    ASSERT_EQ(app_->size(), QSize(s.width, s.height)) << "the window cannot be made this small";
    expect_reachable(panel.tuning_card()->scroll_host(), where + " tuning grid");
    expect_reachable(panel.left_scroll(), where + " left column");
    expect_one_scroll_per_column(panel, where);
    // The right column fits its height: charts above, the tuning card below, nothing cut off.
    const QSplitter* right = panel.splitter();
    EXPECT_LE(right->widget(0)->height() + right->handleWidth() + right->widget(1)->height(),
              right->height())
        << where.toStdString();
    EXPECT_GE(right->widget(0)->height(), BoardPanel::kMinPlotHeight) << where.toStdString();
    // The left column never scrolls sideways: its content is as wide as its canvas.
    EXPECT_EQ(panel.left_scroll()->widget()->width(), panel.left_scroll()->viewport()->width())
        << where.toStdString();
  }
}

// The most common laptop screen shows both motors' whole tuning grid and the Mode card's Stop at
// once, charts included; at 1280 x 720 each column scrolls as one canvas at most.
TEST_P(WindowFitTest, LaptopScreensShowTheWholeGridAndStopWithoutScrolling) {
#ifdef _WIN32
  GTEST_SKIP() << "measured against Linux font metrics; Wine's offscreen fonts are wider";
#endif
  BoardPanel& panel = *app_->panel(0);
  panel.board().var_mode.set(QStringLiteral("Sine"));
  panel.board().modes().on_mode_changed(false);
  const QString stop_text = app_->translate(QStringLiteral("btn_sine_stop"));
  for (const Size s : {Size{1366, 768}, Size{1280, 720}}) {
    app_->resize(s.width, s.height);
    test::pump_for(250);
    const QString where = QStringLiteral("%1x%2 %3").arg(s.width).arg(s.height).arg(GetParam());
    ScrollHost* grid = panel.tuning_card()->scroll_host();
    EXPECT_TRUE(panel.plots().pane()->isVisible()) << where.toStdString();
    EXPECT_GE(panel.plot_height(), BoardPanel::kMinPlotHeight) << where.toStdString();
    expect_one_scroll_per_column(panel, where);
    QPushButton* stop = stop_button(panel, stop_text);
    ASSERT_TRUE(stop) << where.toStdString();
    if (s.width == 1366) {
      EXPECT_TRUE(shown_without_scrolling(stop, panel.left_scroll())) << where.toStdString();
      for (const TuningCard::Cell& c : panel.tuning_card()->cells()) {
        EXPECT_TRUE(shown_without_scrolling(c.entry, grid))
            << where.toStdString() << " " << c.key.toStdString() << " motor " << c.motor;
        EXPECT_TRUE(shown_without_scrolling(c.inc, grid)) << where.toStdString();
      }
      EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << where.toStdString();
    }
  }
}

TEST_P(WindowFitTest, GridFollowsTheCanvasWhereItFitsAndScrollsSidewaysWhereNot) {
#ifdef _WIN32
  GTEST_SKIP() << "measured against Linux font metrics; Wine's offscreen fonts are wider";
#endif
  BoardPanel& panel = *app_->panel(0);
  ScrollHost* grid = panel.tuning_card()->scroll_host();
  app_->resize(1400, 820);
  test::pump_for(200);
  EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(grid->widget()->width(), grid->viewport()->width());
  // Both header buttons of a motor side by side at full size.
  const TuningCard::Cell* kp2 = panel.tuning_card()->cell("kp2", 2);
  ASSERT_TRUE(kp2);
  const int full_entry = kp2->entry->width();

  app_->resize(1024, 600);
  test::pump_for(200);
  // The entries gave up width first; whatever is left over scrolls.
  EXPECT_LT(kp2->entry->width(), full_entry);
  EXPECT_GE(kp2->entry->width(), kp2->entry->minimumWidth());
  const int reach = grid->viewport()->width() + grid->horizontalScrollBar()->maximum();
  EXPECT_EQ(grid->widget()->width(), reach);
  if (grid->horizontalScrollBar()->maximum() > 0) {
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    test::pump_for(50);
    const QRect inc = rect_in(kp2->inc, grid->viewport());
    EXPECT_LE(inc.right(), grid->viewport()->width()) << "motor 2's ▶ can be scrolled into view";
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, WindowFitTest, ::testing::Values("en", "pl"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace velmarin
