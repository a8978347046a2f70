/*
 * Drives the tooltip, scroll host and text binding widgets with synthetic Qt events and checks
 * what becomes visible, how far a scroll bar moves and which labels are rewritten. The tests work
 * on real shown windows, so they pump the event loop after showing or hovering to let timers and
 * layouts run before they measure. Events go straight to a chosen widget through sendEvent, which
 * returns after delivery, so results of a wheel turn or press are checked at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "support/qt_wait.h"
#include "ui/scroll_host.h"
#include "ui/text_bindings.h"
#include "ui/tooltip.h"

namespace velmarin {
namespace {

// sendEvent does not take ownership, so the event can live on the stack; postEvent would need a
// heap one.
void enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &e);
}
void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

TEST(TooltipTest, ShowsLateWithTheTextOfTheMomentAndHidesOnPress) {
  QPushButton button("x");
  button.show();
  QString text = "first";
  // The lambda captures `text` by reference, so later assignments reach the tip without attaching
  // again.
  auto* tip = Tooltip::attach(&button, [&] { return text; });
  enter(&button);
  test::pump_for(150);
  leave(&button);  // passed through quicker than the delay
  test::pump_for(500);
  EXPECT_FALSE(tip->visible());

  text = "second";
  enter(&button);
  ASSERT_TRUE(test::wait_until([&] { return tip->visible(); }, 2000));
  EXPECT_EQ(tip->window()->text(), "second");
  QTest::mousePress(&button, Qt::LeftButton);
  // No pumping between press and check: the tip has to be gone by the time the press handler
  // returns.
  EXPECT_FALSE(tip->visible());
  QTest::mouseRelease(&button, Qt::LeftButton);

  text.clear();  // nothing to say: nothing shown
  enter(&button);
  test::pump_for(600);
  EXPECT_FALSE(tip->visible());
  leave(&button);
  auto* failing = new QPushButton("y");
  failing->show();
  auto* broken = Tooltip::attach(failing, []() -> QString { throw std::runtime_error("no"); });
  enter(failing);
  // The wait must outlast the tip's delay, or the check would pass before the throwing callback
  // was ever asked.
  test::pump_for(600);
  EXPECT_FALSE(broken->visible());
  delete failing;
}

TEST(ScrollHostTest, WheelScrollsTheCanvasUnderThePointerByTenthsOfItsHeight) {
  // Whole notches of 120 count, with the sign turned round and the remainder dropped toward zero:
  // -130 gives 1, -119 gives 0.
  for (auto [delta, units] :
       {std::pair{120, -1}, {-120, 1}, {240, -2}, {-360, 3}, {60, 0}, {-119, 0}, {-130, 1}}) {
    EXPECT_EQ(ScrollHost::units_for_delta(delta), units) << delta;
  }
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto make = [&](int rows) {
    auto* content = new QWidget();
    auto* v = new QVBoxLayout(content);
    for (int i = 0; i < rows; ++i) v->addWidget(new QPushButton(QString::number(i)));
    auto* host = new ScrollHost(content);
    // The layout hands the host to `window`, which deletes it at the end of the test.
    layout->addWidget(host);
    return host;
  };
  // Sixty rows are far taller than the 300 pixel window, so both hosts have room to scroll and an
  // unmoved left bar means something.
  ScrollHost* left = make(60);
  ScrollHost* right = make(60);
  window.resize(400, 300);
  window.show();
  test::pump_for(100);
  EXPECT_EQ(left->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  QWidget* target = right->widget()->findChildren<QPushButton*>().at(3);  // a widget inside
  const QPointF local(5, 5);
  QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &wheel);
  EXPECT_EQ(right->verticalScrollBar()->value(), right->viewport()->height() / 10);
  EXPECT_EQ(left->verticalScrollBar()->value(), 0);
}

// A grid too wide for its canvas scrolls sideways, by wheel too; a pop-up over the canvas keeps
// its own wheel.
TEST(ScrollHostTest, SidewaysScrollReachesWhatCannotShrinkAndPopUpsKeepTheirWheel) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  auto* wide = new QPushButton("wide");
  wide->setMinimumWidth(900);
  row->addWidget(wide);
  auto* host = new ScrollHost(content);
  host->set_horizontal_scrolling(true);
  layout->addWidget(host);
  window.resize(400, 200);
  window.show();
  test::pump_for(100);
  // Without a range the bar would stay at 0 and the wheel check below could not tell anything.
  ASSERT_GT(host->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(host->horizontalScrollBar()->isVisible());
  EXPECT_GE(content->width(), 900);

  auto send_wheel = [](QWidget* target, QPoint delta) {
    const QPointF local(5, 5);
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  };
  send_wheel(wide, QPoint(-240, 0));
  // The step is rounded down before doubling: a viewport 398 wide gives 2 * 39 = 78, not 79.
  EXPECT_EQ(host->horizontalScrollBar()->value(), 2 * (host->viewport()->width() / 10));

  // A pop-up lying over the canvas: its wheel is its own.
  QWidget popup(nullptr, Qt::Popup);
  // The pop-up has no parent, so it shares screen space with the canvas but is not among its
  // descendants.
  popup.setGeometry(QRect(host->viewport()->mapToGlobal(QPoint(0, 0)), QSize(100, 100)));
  popup.show();
  test::pump_for(50);
  const int before = host->horizontalScrollBar()->value();
  send_wheel(&popup, QPoint(-240, 0));
  EXPECT_EQ(host->horizontalScrollBar()->value(), before);
}

TEST(ScrollHostTest, ScrollBarOnlyWhenTheContentIsTallerByMoreThanTwoPixels) {
  for (auto [extra, shown] : {std::pair{3, true}, {2, false}, {-10, false}}) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Zero margins here and on the content make the overflow exactly `extra`: 203 against a
    // viewport of 200 shows the bar, 202 does not.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget();
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto* block = new QWidget();
    block->setFixedHeight(200 + extra);
    v->addWidget(block);
    auto* host = new ScrollHost(content);
    layout->addWidget(host);
    window.resize(300, 200);
    window.show();
    test::pump_for(50);
    ASSERT_EQ(host->viewport()->height(), 200);
    EXPECT_EQ(host->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, shown) << extra;
  }
}

TEST(TextBindingsTest, RecordsEndWithTheirWidgets) {
  QString lang = "en";
  // `bindings` is declared before `keep`, so the label is destroyed first, while the bindings
  // still exist.
  TextBindings bindings([&](const QString& key, const QString&) { return lang + ":" + key; });
  QLabel keep;
  auto* gone = new QLabel();
  bindings.bind(&keep, "a");
  bindings.bind(gone, "b");
  EXPECT_EQ(keep.text(), "en:a");
  delete gone;
  lang = "pl";
  // A record left behind for `gone` would make this write to a deleted label.
  bindings.refresh();
  EXPECT_EQ(keep.text(), "pl:a");
  EXPECT_EQ(bindings.size(), 1u);
}

}  // namespace
}  // namespace velmarin
