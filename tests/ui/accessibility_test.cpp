/*
 * Reads and operates the running window the way a screen reader, a keyboard user or UI automation
 * would, and checks that what they get matches what is on screen. The tests work on the fixture's
 * window in app_: they go through QAccessible interfaces, send synthetic key, mouse and wheel
 * events, or inspect pixels of a grabbed image. Questions put to the user land in prompter_.asked,
 * a list that grows until it is cleared, so tests clear it between steps to tie a question to a
 * press. Many updates arrive only once the event loop runs, which is why a change is followed by
 * wait_until or pump_for before the result is read.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "app/app.h"
#include "board/board_controller.h"
#include "support/app_fixture.h"
#include "support/baseline.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"
#include "ui/board_panel.h"
#include "ui/mode_card.h"
#include "ui/scroll_host.h"
#include "ui/theme.h"
#include "ui/tuning_card.h"

namespace velmarin {
namespace {

// A missing interface gives a marker text instead of a null dereference, so a comparison fails
// with a readable message and cannot be mistaken for an empty name.
QString accessible_text(QObject* object, QAccessible::Text which) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  return iface ? iface->text(which) : QStringLiteral("<no interface>");
}

// The label whose accessible description is `role`, as automation finds it.
QLabel* status_line(QWidget* panel, const QString& role) {
  // The search goes through the whole panel and takes the first match. Null means no label carries
  // the role, so callers assert the result before using it.
  for (QLabel* l : panel->findChildren<QLabel*>()) {
    if (l->accessibleDescription() == role) return l;
  }
  return nullptr;
}

// Sends one wheel event to the middle of the widget. A negative delta turns towards the user, that
// is down, and 120 is one notch. sendEvent delivers at once, so the widget's handler has finished
// when this returns.
void wheel_at(QWidget* widget, int delta) {
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent e(local, widget->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &e);
}

// Adds the two steps the Apply tests repeat: putting board 1 in a state where Apply is enabled but
// risky, and taking the next question off prompter_. The panel index counts from 0, so panel(0) is
// Board 1.
class AccessTest : public test::AppFixture {
 protected:
  BoardPanel& panel(int i) { return *app_->panel(i); }
  // Brings board 1 to READY_RISKY (a Ks change against a baseline injected as a read-back would).
  void make_risky_change() {
    BoardController& board = panel(0).board();
    board.var_mode.set("Manual");
    board.var_com_num.set("201");
    board.connect();
    // The Ks edit below counts as a change only against a baseline, so this has to come before it.
    test::inject_baseline(board);
    board.params().v_ks1.set("3");
    ASSERT_TRUE(test::wait_until([&] { return panel(0).apply_button()->isEnabled(); }, 2000));
    // Drops whatever was asked on the way here, so that next_question_title() sees only what later
    // presses cause. A timeout in the assertion above leaves this helper alone, not the calling
    // test, and skips this line.
    prompter_.clear();
  }
  QString next_question_title() {
    if (!test::wait_until([&] { return !prompter_.asked.empty(); }, 2000)) return "<none>";
    const QString title = prompter_.asked.front().title;
    prompter_.clear();
    return title;
  }
};

// Names a person would say, in the window's language: the grid's entries and their buttons, the
// Manual sliders; the mode description is read as the text it shows.
TEST_F(AccessTest, ControlsAreNamedAsAPersonWouldSayThem) {
  // The cells are looked up once and used again after each language switch, so relabelling has to
  // change the existing widgets and not rebuild the grid.
  TuningCard* card = panel(0).tuning_card();
  const TuningCard::Cell* kp1 = card->cell("kp1", 1);
  const TuningCard::Cell* min2 = card->cell("pwmmin2", 2);
  ASSERT_TRUE(kp1 && min2);
  ModeCard* mode = panel(0).mode_card();
  struct Case {
    const char* lang;
    QStringList names;
  };
  const Case cases[] = {
      {"en",
       {"Kp, motor 1", "Decrease Kp, motor 1", "Restore Kp, motor 1", "Increase Kp, motor 1",
        "PWM min, motor 2", "Motor 1 target", "Motor 2 target"}},
      {"pl",
       {"Kp, silnik 1", "Zmniejsz Kp, silnik 1", "Przywr\u00f3\u0107 Kp, silnik 1",
        "Zwi\u0119ksz Kp, silnik 1", "PWM min, silnik 2", "Cel silnika 1", "Cel silnika 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    app_->set_language(c.lang);
    // The order here must match the order of the names in the cases above, since the two lists are
    // compared as a whole.
    const QStringList names = {
        accessible_text(kp1->entry, QAccessible::Name),
        accessible_text(kp1->dec, QAccessible::Name),
        accessible_text(kp1->reset, QAccessible::Name),
        accessible_text(kp1->inc, QAccessible::Name),
        accessible_text(min2->entry, QAccessible::Name),
        accessible_text(mode->manual_slider(1), QAccessible::Name),
        accessible_text(mode->manual_slider(2), QAccessible::Name),
    };
    EXPECT_EQ(names, c.names);
  }
  // The window is in Polish by now, yet the label is still found by its English role: these
  // descriptions are fixed keys for automation and must stay untranslated.
  QLabel* description = status_line(&panel(0), "Mode description");
  ASSERT_TRUE(description);
  EXPECT_FALSE(description->text().isEmpty());
  EXPECT_EQ(accessible_text(description, QAccessible::Name), description->text());
}

TEST_F(AccessTest, StatusLinesAreReadAsWhatTheyShow) {
  BoardController& board = panel(1).board();
  struct Line {
    const char* role;
    std::function<void()> change;
  };
  // The rows run in order on one and the same board, so each change starts from the state the
  // previous one left behind.
  const Line lines[] = {
      {"Connection status", [&] { board.var_conn.set("Board 2: something new"); }},
      {"Arduino status", [&] { board.post_arduino_status("Arduino: read-back done", 0); }},
      {"Profile status", [&] { board.var_profile_status().set("Profile: loaded"); }},
      {"Apply state",
       [&] {
         board.var_com_num.set("202");
         board.connect();
       }},
  };
  for (const Line& line : lines) {
    QLabel* label = status_line(&panel(1), line.role);
    ASSERT_TRUE(label) << line.role;
    // status_line() read the widget's own property; this asks for the same text through the
    // interface a screen reader uses.
    EXPECT_EQ(accessible_text(label, QAccessible::Description), line.role);
    const QString before = label->text();
    line.change();
    // Waits for any text other than the old one, because the label may follow its variable only in
    // a later pass of the event loop. A change that produced the same text again would time out
    // here.
    ASSERT_TRUE(test::wait_until([&] { return label->text() != before; }, 2000)) << line.role;
    EXPECT_EQ(accessible_text(label, QAccessible::Name), label->text()) << line.role;
    EXPECT_FALSE(label->text().isEmpty());
  }
}

TEST_F(AccessTest, EveryWayOfPressingApplyReachesTheHandlerWithShiftOfThatMoment) {
  QPushButton* apply = panel(0).apply_button();
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(apply);
  ASSERT_TRUE(iface && iface->actionInterface());
  EXPECT_EQ(iface->role(), QAccessible::Button);
  EXPECT_EQ(iface->text(QAccessible::Name), "Apply to Arduino");
  // The hover text, for those who cannot hover: why applying is blocked.
  EXPECT_EQ(iface->text(QAccessible::Description), panel(0).board().apply().tooltip_text());
  EXPECT_FALSE(iface->text(QAccessible::Description).isEmpty());
  ASSERT_TRUE(
      iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

  // Disabled: every path still explains the block.
  ASSERT_FALSE(apply->isEnabled());
  // A plain QPushButton stays silent while disabled, for keys, mouse and the accessible press
  // action alike. These four pass only as long as the Apply button handles such presses itself.
  const std::function<void()> presses[] = {
      [&] { QTest::keyClick(apply, Qt::Key_Space); },
      [&] { QTest::keyClick(apply, Qt::Key_Return); },
      [&] { iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); },
      [&] { QTest::mouseClick(apply, Qt::LeftButton); },
  };
  for (const auto& press : presses) {
    press();
    EXPECT_EQ(next_question_title(), "Apply");  // "Apply blocked: no connection to Arduino."
  }

  make_risky_change();
  // SHIFT from the key event: the confirmation; without it, the explanation that SHIFT is needed.
  QTest::keyClick(apply, Qt::Key_Space, Qt::ShiftModifier);  // the script answers No
  EXPECT_EQ(next_question_title(), "Apply — confirm (risky)");
  // The answer No left the Ks change pending, so the button is still in the risky state for this
  // press and the ones after it.
  QTest::keyClick(apply, Qt::Key_Space);
  EXPECT_EQ(next_question_title(), "Apply (risky changes detected)");
  // Neither the accessible action nor click() carries a modifier, so both must count as pressed
  // without SHIFT.
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(next_question_title(), "Apply (risky changes detected)");
  apply->click();  // automation
  EXPECT_EQ(next_question_title(), "Apply (risky changes detected)");
  // A held key is one press, and a double click one apply.
  QTest::keyPress(apply, Qt::Key_Space);
  // The last argument marks the event as an auto-repeat, which is what a held key sends between
  // its press and its release.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
  QApplication::sendEvent(apply, &repeat);
  QTest::keyRelease(apply, Qt::Key_Space);
  // There is no event to wait for when nothing should happen, so a fixed time is given in which a
  // wrong second question could still turn up.
  test::pump_for(100);
  EXPECT_EQ(prompter_.asked.size(), 1u);
  QTest::mouseClick(apply, Qt::LeftButton);  // a double click: press, release, double click
  QTest::mouseDClick(apply, Qt::LeftButton);
  test::pump_for(100);
  // The list was not cleared in between: one question from the held key plus one from the whole
  // double click makes 2.
  EXPECT_EQ(prompter_.asked.size(), 2u);
}

TEST_F(AccessTest, AnEntryWithAnInvalidValueIsMarkedAndSaysWhy) {
  TuningCard* card = panel(0).tuning_card();
  ParamFields& p = panel(0).board().params();
  const TuningCard::Cell* kp1 = card->cell("kp1", 1);
  const TuningCard::Cell* min2 = card->cell("pwmmin2", 2);
  const TuningCard::Cell* max2 = card->cell("pwmmax2", 2);
  const TuningCard::Cell* div2 = card->cell("fpid_div", 2);
  ASSERT_TRUE(kp1 && min2 && max2 && div2);
  auto invalid = [](const TuningCard::Cell* c) { return c->entry->property("vmInvalid").toBool(); };
  // An entry that was never marked may lack the property altogether; the empty QVariant then
  // converts to false, so this holds either way.
  EXPECT_FALSE(invalid(kp1));

  kp1->entry->clear();
  // The keys arrive one by one, so the field passes through the valid 1 and 12 before the x breaks
  // it. The Backspace further down brings back 12 and with it the valid state.
  QTest::keyClicks(kp1->entry, "12x");
  EXPECT_TRUE(invalid(kp1));
  EXPECT_EQ(card->invalid_reason(kp1->entry), "kp1: not an int");
  EXPECT_EQ(accessible_text(kp1->entry, QAccessible::Description), "kp1: not an int");
  QTest::keyClick(kp1->entry, Qt::Key_Backspace);
  EXPECT_FALSE(invalid(kp1));
  EXPECT_TRUE(card->invalid_reason(kp1->entry).isEmpty());

  // A broken rule between two fields marks both; mending either clears both.
  p.v_pwmmax2.set("10");
  p.v_pwmmin2.set("20");
  EXPECT_TRUE(invalid(min2));
  EXPECT_TRUE(invalid(max2));
  EXPECT_EQ(card->invalid_reason(max2->entry), "dependency: pwmmin2 > pwmmax2");
  // In Polish the tooltip and the description say it in Polish.
  app_->set_language("pl");
  EXPECT_EQ(card->invalid_reason(max2->entry), "błąd zależności: pwmmin2 > pwmmax2");
  EXPECT_EQ(accessible_text(max2->entry, QAccessible::Description),
            "błąd zależności: pwmmin2 > pwmmax2");
  // No field changes between the two languages, so the switch itself has to write the accessible
  // description anew.
  app_->set_language("en");
  EXPECT_EQ(accessible_text(max2->entry, QAccessible::Description),
            "dependency: pwmmin2 > pwmmax2");
  p.v_pwmmax2.set("255");
  EXPECT_FALSE(invalid(min2));
  EXPECT_FALSE(invalid(max2));

  // Motor 2's divider entry shows the board's one divider, and its fault.
  p.v_div1.set("11");
  EXPECT_TRUE(invalid(div2));
  EXPECT_TRUE(invalid(card->cell("fpid_div", 1)));
  EXPECT_EQ(accessible_text(div2->entry, QAccessible::Description), "fpid_div: out of range 1..10");
}

TEST_F(AccessTest, WheelOverTheStepComboScrollsTheGridUnlessTheComboHasTheFocus) {
  app_->resize(1280, 600);  // short enough that the grid scrolls
  test::pump_for(200);
  TuningCard* card = panel(0).tuning_card();
  QComboBox* step = card->step_combo();
  QScrollBar* bar = card->scroll_host()->verticalScrollBar();
  // Without a scroll range the bar could not move, and the check that the wheel scrolls the grid
  // would fail for the wrong reason.
  ASSERT_GT(bar->maximum(), 0);
  const QString before = step->currentText();
  wheel_at(step, -120);
  EXPECT_EQ(step->currentText(), before);
  EXPECT_GT(bar->value(), 0);
  EXPECT_FALSE(step->hasFocus()) << "the wheel does not take the focus";

  step->setFocus();
  ASSERT_TRUE(test::wait_until([&] { return step->hasFocus(); }, 1000));
  // The bar already moved with the first notch, so the second check compares with this value and
  // not with 0.
  const int scrolled = bar->value();
  wheel_at(step, -120);
  // One notch down selects the next item, so the combo's initial choice must not be its last one.
  EXPECT_NE(step->currentText(), before);
  EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(AccessTest, QtsOwnDialogButtonsFollowTheLanguage) {
  const QString catalogue = app_->qt_translations().directory() + "/qtbase_pl.qm";
  // Checked first, so that a missing catalogue is reported with the way to install it and not as a
  // wrong button text further down.
  ASSERT_TRUE(QFile::exists(catalogue))
      << catalogue.toStdString() << " missing: scripts/install-deps.sh installs it";
  // A new box for each call: its buttons take their texts when they are created, from whichever
  // translation is installed at that moment.
  auto yes_text = [] {
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    return QStringList{box.button(QDialogButtonBox::Yes)->text(),
                       box.button(QDialogButtonBox::No)->text(),
                       box.button(QDialogButtonBox::Cancel)->text()};
  };
  EXPECT_EQ(yes_text(), (QStringList{"&Yes", "&No", "Cancel"}));
  app_->set_language("pl");
  EXPECT_EQ(app_->qt_translations().installed_language(), "pl");
  EXPECT_EQ(yes_text(), (QStringList{"&Tak", "&Nie", "Anuluj"}));
  app_->set_language("en");
  EXPECT_EQ(yes_text(), (QStringList{"&Yes", "&No", "Cancel"}));
  // English is the source text of Qt's own strings, so going back to it leaves no catalogue
  // installed and the language empty.
  EXPECT_TRUE(app_->qt_translations().installed_language().isEmpty());
}

// Pixels of `image` inside `area` whose colour is not `expected`.
int pixels_other_than(const QImage& image, const QRect& area, const QColor& expected) {
  // The loops include bottom() and right() because a QRect's right() is left() + width() - 1. The
  // area must lie within the image: a pixel outside it has an invalid colour and would be counted
  // as different. The comparison is exact, so even a slightly blended shade counts.
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != expected) ++count;
    }
  }
  return count;
}

TEST_F(AccessTest, DarkThemeHasNoStrayLightLinesAndNoBlueLanguageDot) {
  app_->resize(1280, 720);
  test::pump_for(100);
  const QImage shot = app_->grab().toImage();
  // Right of the last tab, from the header's foot down through the tab bar: base background only.
  QTabBar* tabs = app_->notebook()->tabBar();
  // The grabbed image starts at the window's corner, so the tab bar's position has to be expressed
  // in window coordinates. These are used directly as pixel indices, which fits a device pixel
  // ratio of 1.
  const QPoint origin = tabs->mapTo(app_.get(), QPoint(0, 0));
  const int right_of_tabs = origin.x() + tabs->tabRect(tabs->count() - 1).right() + 4;
  // Starts 2 pixels above the tab bar and ends at its foot. The width leaves out the window's last
  // column: in a window 1280 wide with right_of_tabs at 300 it is 979, so the band covers columns
  // 300 to 1278.
  const QRect band(right_of_tabs, origin.y() - 2, app_->width() - right_of_tabs - 1,
                   tabs->height() + 2);
  EXPECT_EQ(pixels_other_than(shot, band, theme::kBase), 0);

  // The selected language's indicator: the base background with a light dot, no accent fill.
  for (QRadioButton* radio : app_->findChildren<QRadioButton*>()) {
    const QImage r = radio->grab().toImage();
    int accent = 0;
    for (int y = 0; y < r.height(); ++y) {
      for (int x = 0; x < r.width(); ++x) {
        const QColor c = r.pixelColor(x, y);
        // All three channels must come within 30 of the accent, so blended edge pixels of an
        // accent fill are caught as well, while greys and the light dot are not meant to match.
        if (std::abs(c.red() - theme::kAccent.red()) < 30 &&
            std::abs(c.green() - theme::kAccent.green()) < 30 &&
            std::abs(c.blue() - theme::kAccent.blue()) < 30) {
          ++accent;
        }
      }
    }
    EXPECT_EQ(accent, 0) << radio->text().toStdString() << (radio->isChecked() ? " checked" : "");
  }
}

}  // namespace
}  // namespace velmarin
