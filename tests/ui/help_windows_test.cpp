/*
 * Opens the help windows through the running app and checks what a user sees in English and
 * Polish: titles, sizes, text and buttons. A window comes from app_->open_help or from a triggered
 * menu action followed by a search by object name. Where deletion matters, a QPointer is watched
 * until it turns null. The manual and the other plain text windows take their language when they
 * open, so set_language has to come before open_help. The outline test needs no window and reads
 * help_text directly.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/app.h"
#include "app/checklist_window.h"
#include "app/firmware_window.h"
#include "app/help_window.h"
#include "support/app_fixture.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// Width and height are cut separately to the free area of the window's screen, so the checks also
// hold on small displays. With 1366x700 free, 920x720 becomes 920x700.
QSize expected_size(QSize size, const QWidget* w) {
  return size.boundedTo(w->screen()->availableGeometry().size());
}

class HelpWindowTest : public test::AppFixture {
 protected:
  HelpWindowTest() : AppFixture(0) {}
  // Both helpers search by object name and return null when nothing matches, so renaming a widget
  // shows up here as a failed lookup.
  static QPlainTextEdit* text_of(QDialog* d) {
    return d->findChild<QPlainTextEdit*>(QStringLiteral("help_text"));
  }
  static QPushButton* close_of(QWidget* d) {
    return d->findChild<QPushButton*>(QStringLiteral("btn_close"));
  }
};

TEST_F(HelpWindowTest, EachTextWindowInEachLanguage) {
  struct Case {
    HelpDoc doc;
    const char* lang;
    const char* title;
    const char* heading;
    QSize size;
  } cases[] = {
      {HelpDoc::kManual, "en", "Manual", "Velmarin — User Manual", {920, 720}},
      {HelpDoc::kManual, "pl", "Instrukcja", "Velmarin — Instrukcja użytkownika", {920, 720}},
      {HelpDoc::kQuickStart, "en", "Quick Start", "Velmarin — Quick Start", {760, 520}},
      {HelpDoc::kQuickStart, "pl", "Szybki start", "Velmarin — Szybki start", {760, 520}},
      {HelpDoc::kDisclaimer, "en", "Disclaimer", "Disclaimer", {820, 520}},
      {HelpDoc::kDisclaimer, "pl", "Disclaimer", "Zastrzeżenie / Disclaimer", {820, 520}},
  };
  for (const Case& c : cases) {
    // The trace names title and language, because all six cases share the same assertions.
    SCOPED_TRACE(std::string(c.title) + " " + c.lang);
    app_->set_language(c.lang);
    // QPointer turns null when the dialog is destroyed, which is what the wait at the end of the
    // loop watches.
    QPointer<QDialog> window = app_->open_help(c.doc);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(window->parentWidget(), app_.get());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(window->size(), expected_size(c.size, window));
    QPlainTextEdit* text = text_of(window);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Only the first line is compared, so the body can be edited without touching this table.
    EXPECT_EQ(text->toPlainText().section('\n', 0, 0), QString::fromUtf8(c.heading));
    QPushButton* close = close_of(window);
    ASSERT_TRUE(close);
    // The std::string forces a comparison of characters; two const char* would be compared by
    // address.
    EXPECT_EQ(close->text(), QString::fromUtf8(c.lang == std::string("pl") ? "Zamknij" : "Close"));
    close->click();
    ASSERT_TRUE(test::wait_until([&] { return window.isNull(); }, 5000));  // deleted on close
  }
}

// The checklist is worked through beside the main window: not modal, a tick box per item, and
// the ticks stay for the session, also when it is closed and opened again in the other language.
TEST_F(HelpWindowTest, TheChecklistStaysBesideTheWindowAndKeepsItsTicks) {
  QPointer<QDialog> window = app_->open_help(HelpDoc::kTuningChecklist);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  EXPECT_EQ(window->windowTitle(), "Tuning Checklist");
  EXPECT_EQ(app_->open_help(HelpDoc::kTuningChecklist), window.data()) << "one window at a time";
  auto* checklist = qobject_cast<ChecklistWindow*>(window.data());
  ASSERT_TRUE(checklist);
  const QString text = help_text(HelpDoc::kTuningChecklist, "en");
  // One box per "☐ " in the text. The clicks below reach index 7, so the checklist needs at least
  // eight items.
  ASSERT_EQ(checklist->boxes().size(), text.count(QStringLiteral("\u2610 ")));
  EXPECT_EQ(checklist->boxes()[0]->text(), text.section('\n', 3, 3).mid(2));
  checklist->boxes()[0]->click();
  checklist->boxes()[5]->click();
  checklist->boxes()[5]->click();  // ticked and unticked again
  checklist->boxes()[7]->click();
  close_of(window)->click();
  // The tick boxes are destroyed with the window, so ticks that reappear below must have been kept
  // outside it.
  ASSERT_TRUE(test::wait_until([&] { return window.isNull(); }, 5000));

  app_->set_language("pl");
  window = app_->open_help(HelpDoc::kTuningChecklist);
  ASSERT_TRUE(window);
  // The old checklist pointer dangles once the first window is deleted, so it is taken again from
  // the new one.
  checklist = qobject_cast<ChecklistWindow*>(window.data());
  EXPECT_EQ(window->windowTitle(), "Checklist strojenia");
  QList<int> ticked;
  for (int i = 0; i < checklist->boxes().size(); ++i) {
    if (checklist->boxes()[i]->isChecked()) ticked << i;
  }
  // Ticks are matched by position, not by wording: boxes 0 and 7 were clicked once, box 5 twice.
  // Both languages therefore have to list the items in the same order.
  EXPECT_EQ(ticked, (QList<int>{0, 7}));
  EXPECT_EQ(close_of(window)->text(), "Zamknij");
  window->close();
}

// The outline a reader relies on: numbered sections in order, every checklist line a ☐ box.
TEST(HelpTexts, FollowTheOutlineInBothLanguages) {
  // Digits at the start of a line, a dot, one space, then text: "12. Xyz" captures 12.
  const QRegularExpression numbered(QStringLiteral("^(\\d+)\\. \\S"));
  struct Case {
    HelpDoc doc;
    int sections;
  } cases[] = {{HelpDoc::kManual, 12}, {HelpDoc::kQuickStart, 4}};
  for (const char* lang : {"en", "pl"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(lang);
      QList<int> found;
      // Section headings stand alone, after an empty line; numbered steps inside sections don't.
      const QStringList lines = help_text(c.doc, lang).split('\n');
      // Starts at 1 because each candidate looks at the line before it. The check on i + 1 keeps
      // the look ahead inside the list, so a numbered last line is not counted as a heading.
      for (int i = 1; i < lines.size(); ++i) {
        const auto m = numbered.match(lines[i]);
        if (m.hasMatch() && lines[i - 1].isEmpty() && i + 1 < lines.size() &&
            (lines[i + 1].isEmpty() || lines[i + 1].startsWith(QStringLiteral("•")))) {
          found << m.captured(1).toInt();
        }
      }
      // Comparing whole lists catches a missing, repeated or misplaced number, not just a wrong
      // total: the quick start must give exactly 1, 2, 3, 4.
      QList<int> expected;
      for (int n = 1; n <= c.sections; ++n) expected << n;
      EXPECT_EQ(found, expected);
    }
    const QStringList manual = help_text(HelpDoc::kManual, lang).split('\n');
    // contains() on a string list matches a whole line, so the heading must stand alone with
    // exactly this wording.
    EXPECT_TRUE(
        manual.contains(lang == std::string("pl")
                            ? QStringLiteral("2. Model bezpieczeństwa (KONIECZNIE PRZECZYTAJ)")
                            : QStringLiteral("2. Safety model (MUST READ)")));

    // Checklist: a heading, then five groups of ☐ lines, each group under its own heading.
    const QStringList checklist = help_text(HelpDoc::kTuningChecklist, lang).split('\n');
    int groups = 0;
    // Index 2 is the first group heading. The empty line before it makes it count as a group in
    // the same way as the later ones.
    for (int i = 2; i < checklist.size(); ++i) {
      const QString& line = checklist[i];
      if (line.isEmpty()) continue;
      // An empty line opens a group, and several in a row still open just one, because empty lines
      // are skipped before this test.
      if (checklist[i - 1].isEmpty()) {
        ++groups;
        EXPECT_FALSE(line.startsWith(QStringLiteral("☐"))) << line.toStdString();
      } else {
        EXPECT_TRUE(line.startsWith(QStringLiteral("☐ "))) << line.toStdString();
      }
    }
    EXPECT_EQ(groups, 5);
  }
}

TEST_F(HelpWindowTest, AnOpenWindowKeepsItsLanguageTheNextOneFollowsTheSwitch) {
  app_->set_language("pl");
  QPointer<QDialog> polish = app_->open_help(HelpDoc::kManual);
  ASSERT_TRUE(polish);
  // The switch happens while the Polish window is open; its title, text and button must all stay
  // Polish.
  app_->set_language("en");
  EXPECT_EQ(polish->windowTitle(), "Instrukcja");
  EXPECT_EQ(text_of(polish)->toPlainText(), help_text(HelpDoc::kManual, "pl"));
  EXPECT_EQ(close_of(polish)->text(), "Zamknij");
  polish->close();

  // Nothing waits for the Polish window to be deleted first, so this call must give a fresh window
  // even if the closed one still exists.
  QPointer<QDialog> english = app_->open_help(HelpDoc::kManual);
  ASSERT_TRUE(english);
  EXPECT_EQ(english->windowTitle(), "Manual");
  EXPECT_EQ(text_of(english)->toPlainText(), help_text(HelpDoc::kManual, "en"));
  english->close();
}

TEST_F(HelpWindowTest, EveryHelpMenuEntryOpensItsWindow) {
  // The numbers are positions in actions(), which counts separators too, so inserting an entry
  // shifts those below it and this table must follow.
  const std::pair<int, const char*> entries[] = {{0, "help_manual"},
                                                 {1, "help_quick_start"},
                                                 {2, "help_tuning_checklist"},
                                                 {4, "help_disclaimer"},
                                                 {6, "firmware_window"}};
  for (const auto& [index, name] : entries) {
    SCOPED_TRACE(name);
    QAction* action = app_->help_menu()->actions().at(index);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    QPointer<QDialog> window = app_->findChild<QDialog*>(QLatin1String(name));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    window->close();
    // The wait also serves the lookup after the loop: a leftover firmware window would be found by
    // name there and hide a menu entry that opens nothing.
    ASSERT_TRUE(test::wait_until([&] { return window.isNull(); }, 5000));
  }
  app_->set_language("pl");  // the rebuilt menu opens the same windows
  // The action is fetched again after the switch, since pointers into the old menu may no longer
  // be valid.
  app_->help_menu()->actions().at(6)->trigger();
  QDialog* firmware = app_->findChild<QDialog*>(QStringLiteral("firmware_window"));
  ASSERT_TRUE(firmware);
  EXPECT_EQ(firmware->windowTitle(), "Firmware SMC3 (INO)");
  firmware->close();
}

}  // namespace
}  // namespace velmarin
