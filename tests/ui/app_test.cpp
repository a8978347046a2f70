/*
 * Tests the assembled application window from the outside: texts and translations, board markers,
 * tuning entries, copying between boards, closing, and what survives a restart. A test changes a
 * board's variables or sends input to a widget, then checks what the other widgets show. Some of
 * these follow at once and others in a later pass or on a timer, which wait_until covers.
 * Questions collect in prompter_.asked, and the tests that need an answer count on the script
 * saying No. The restart tests destroy app_ and build a new App on the same config_home_, so only
 * the stored settings connect one run with the next.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "common/append_file.h"
#include "i18n/language.h"
#include "support/app_fixture.h"
#include "support/baseline.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"
#include "ui/board_panel.h"
#include "ui/panel_plots.h"
#include "ui/telemetry_chart.h"
#include "ui/tuning_card.h"

namespace velmarin {
namespace {

// Shortcuts into the fixture's window, with panels counted from 0. title_text() casts without a
// check, so the key must name a card title that really is a QLabel.
class AppTest : public test::AppFixture {
 protected:
  BoardPanel& panel(int i) { return *app_->panel(i); }
  QString title_text(int panel_index, const char* key) {
    return static_cast<QLabel*>(panel(panel_index).card_title(key))->text();
  }
};

TEST_F(AppTest, WindowTabsAndHelpMenu) {
  EXPECT_EQ(app_->windowTitle(), "Velmarin v2.0.0 (Multi-Board, UI+Docs)");
  ASSERT_EQ(app_->notebook()->count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(app_->notebook()->tabText(i), QStringLiteral("Board %1").arg(i + 1));
  QStringList entries;
  // Separators are written as "-", so the comparison covers their places in the menu as well as
  // the entries' texts.
  for (QAction* a : app_->help_menu()->actions()) entries << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(entries, (QStringList{"Manual", "Quick Start", "Tuning Checklist", "-", "Disclaimer",
                                  "-", "SMC3 Firmware (INO)"}));
}

// A log that cannot be written is told in the status bar, once, while it lasts; the window's own
// timer notices both the trouble and its end.
TEST_F(AppTest, TheStatusBarTellsWhileLogsCannotBeWritten) {
  EXPECT_TRUE(app_->log_status_text().isEmpty());
  // The status bar comes into being with the first trouble. Once there it is only hidden again,
  // which is why the end of this test can still use the pointer found below.
  EXPECT_EQ(app_->findChild<QStatusBar*>(), nullptr) << "no status bar while all is well";
  QTemporaryDir dir;
  AppendFile log(dir.filePath("gone/rows.csv"));
  // The folder "gone" does not exist and append() does not create it, so the write fails. The
  // window is never handed this log: it learns of the failure from state the two share.
  EXPECT_FALSE(log.append("1\n"));
  ASSERT_TRUE(test::wait_until([&] { return !app_->log_status_text().isEmpty(); }, 5000));
  QStatusBar* bar = app_->findChild<QStatusBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
#ifdef _WIN32
  const QString missing_folder = QStringLiteral("Path not found.");  // the system's own words
#else
  const QString missing_folder = QStringLiteral("No such file or directory");
#endif
  EXPECT_EQ(bar->currentMessage(), "Logs not written: " + missing_folder);
  EXPECT_FALSE(log.append("2\n"));  // more lost rows: the same message
  // Gives the window's timer time to take up the second failure, in case it would alter or repeat
  // the message.
  test::pump_for(1500);
  EXPECT_EQ(bar->currentMessage(), "Logs not written: " + missing_folder);
  app_->set_language("pl");
  // The switch rewrites a message that is already showing, without a wait. Only the program's own
  // words are translated; the system's reason stays as it was.
  EXPECT_EQ(bar->currentMessage(), QStringLiteral("Nie zapisano logów: ") + missing_folder);

  ASSERT_TRUE(QDir(dir.path()).mkdir("gone"));
  // One successful write, possible now that the folder exists, is what ends the trouble; the
  // window then notices by itself.
  EXPECT_TRUE(log.append("3\n"));
  ASSERT_TRUE(test::wait_until([&] { return app_->log_status_text().isEmpty(); }, 5000));
  EXPECT_TRUE(bar->currentMessage().isEmpty());
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(AppTest, LanguageSwitchRelabelsBoundTextsTabsAndCharts) {
  EXPECT_EQ(title_text(1, "section_connection"), "Connection");
  EXPECT_EQ(panel(1).plots().embedded_chart()->title_of(2), "Motor 2 (B)");
  app_->set_language("pl");
  EXPECT_EQ(title_text(1, "section_connection"), "Połączenie");
  EXPECT_EQ(app_->notebook()->tabText(1), "Płytka 2");
  EXPECT_EQ(panel(1).board().board_name(), "Board 2") << "the name files and logs use";
  EXPECT_EQ(panel(1).plots().embedded_chart()->title_of(1), "Silnik 1 (A)");
  EXPECT_EQ(panel(1).plots().embedded_chart()->title_of(2), "Silnik 2 (B)");
  EXPECT_EQ(app_->windowTitle(), App::window_title());
  EXPECT_EQ(panel(1).apply_button()->text(), "Wyślij do Arduino");
  EXPECT_EQ(panel(2).tuning_card()->title(),
            "Tuning — brak połączenia: „Wyślij do Arduino” jest wyłączone");
  EXPECT_EQ(panel(2).badge()->text(), "Brak połączenia");
  // The variables' values are translated along with the labels that show them, so code must not
  // compare them with English texts to find out a board's state.
  EXPECT_EQ(panel(0).board().var_com_label.get(), "Płytka 1  COM #");
  EXPECT_EQ(panel(0).board().var_conn.get(), "Płytka 1: bezczynny");
  EXPECT_EQ(panel(1).copy_dest_combo()->itemText(0), "Wszystkie płytki");
  EXPECT_EQ(app_->help_menu()->actions().at(1)->text(), "Szybki start");
  app_->set_language("de");  // anything but pl/en means English
  // The window was in Polish before, so English here shows that an unknown code really switches
  // the language and is not just ignored.
  EXPECT_EQ(title_text(1, "section_connection"), "Connection");
  EXPECT_EQ(panel(0).board().var_conn.get(), "Board 1: idle");
  EXPECT_EQ(app_->notebook()->tabText(1), "Board 2");
}

TEST_F(AppTest, DisabledApplyButtonStillExplainsAndShiftReachesTheHandler) {
  QPushButton* apply = panel(0).apply_button();
  ASSERT_FALSE(apply->isEnabled());
  // The press must reach the handler although the button is disabled, since the user learns the
  // reason from the question it brings up.
  QTest::mouseClick(apply, Qt::LeftButton);
  ASSERT_TRUE(test::wait_until([&] { return !prompter_.asked.empty(); }, 2000));
  EXPECT_EQ(prompter_.asked[0].text, "Apply blocked: no connection to Arduino.");

  BoardController& board = panel(0).board();
  board.var_mode.set("Manual");
  board.var_com_num.set("201");
  board.connect();
  test::inject_baseline(board);
  // This single edit against the baseline enables Apply, makes the state risky and is the "1
  // changed" in the card's title below.
  board.params().v_ks1.set("3");
  ASSERT_TRUE(test::wait_until([&] { return apply->isEnabled(); }, 2000));
  // Words for the user, the state's code a hover away (and in the logs).
  EXPECT_EQ(panel(0).badge()->text(), "Risky change: hold SHIFT");
  EXPECT_EQ(board.apply().badge_text(), "BL:yes INI:no READY_RISKY");
  EXPECT_EQ(panel(0).tuning_card()->title(), "Tuning — 1 changed: Apply is enabled");
  // asked[0] is read after each press, so the list has to be emptied first or it would still show
  // the previous question.
  prompter_.clear();
  QTest::mouseClick(apply, Qt::LeftButton, Qt::ShiftModifier);  // script answers No
  ASSERT_TRUE(test::wait_until([&] { return !prompter_.asked.empty(); }, 2000));
  EXPECT_EQ(prompter_.asked[0].title, "Apply — confirm (risky)");
  prompter_.clear();
  // The change is still pending after the No, so the same state now gets a press without SHIFT and
  // leads to the explanation instead of the confirmation.
  QTest::mouseClick(apply, Qt::LeftButton);
  ASSERT_TRUE(test::wait_until([&] { return !prompter_.asked.empty(); }, 2000));
  EXPECT_EQ(prompter_.asked[0].title, "Apply (risky changes detected)");
}

TEST_F(AppTest, TabsAndTheWindowTitleCarryTheBoardsMarkersInTheUsersLanguage) {
  // Refreshes the markers by hand, so a reading does not depend on a timer. The window's title is
  // refreshed in the same call, so the title checks below rely on the tab() call just before them.
  auto tab = [&](int i) {
    app_->refresh_markers();
    return app_->notebook()->tabText(i);
  };
  BoardController& second = panel(1).board();
  second.var_mode.set("Manual");
  second.var_com_num.set("201");  // no such port in the fixture's port folder
  second.connect();
  ASSERT_TRUE(test::wait_until([&] { return tab(1) == "Board 2 · connect error"; }, 5000))
      << tab(1).toStdString();
  EXPECT_EQ(tab(0), "Board 1");
  EXPECT_EQ(app_->windowTitle(), App::window_title() + " — Board 2: connect error");

  BoardController& first = panel(0).board();
  test::inject_baseline(first);
  // Differs from the injected baseline, which is all it takes for pending edits; this board was
  // never connected.
  first.params().v_kp1.set("123");
  EXPECT_EQ(tab(0), "Board 1 · edits pending");
  // The title has room for one board's marker. A connect error wins over pending edits, so Board 2
  // is named although Board 1 comes first.
  EXPECT_TRUE(app_->windowTitle().endsWith("Board 2: connect error")) << "the more urgent one";
  app_->set_language("pl");
  // Reads the tab directly and not through tab(), so the language switch itself has to redo the
  // markers.
  EXPECT_TRUE(app_->notebook()->tabText(0).endsWith(" · zmiany do wysłania"));
  EXPECT_TRUE(app_->windowTitle().endsWith(": błąd połączenia"));
  // Disconnecting ends the error state, and the title falls back to the next marker, Board 1's
  // pending edits.
  second.disconnect();
  EXPECT_FALSE(tab(1).contains(" · "));
  EXPECT_TRUE(app_->windowTitle().endsWith(": zmiany do wysłania"));
  // Typing the baseline's value back in counts as no change at all: pending is decided by
  // comparing values, not by whether a field was touched.
  first.params().v_kp1.set(first.changes().baseline()->value("kp1"));
  EXPECT_FALSE(tab(0).contains(" · "));
  EXPECT_EQ(app_->windowTitle(), App::window_title());
}

TEST_F(AppTest, TuningCellsEditTheirFieldsAndShowResetOnlyWhilePending) {
  BoardController& board = panel(0).board();
  // Without a baseline there is nothing to compare with, and neither the pending mark nor the
  // reset button would have a meaning.
  test::inject_baseline(board);
  TuningCard* card = panel(0).tuning_card();
  const TuningCard::Cell* fpwm2 = card->cell("fpwm_khz", 2);
  const TuningCard::Cell* fpwm1 = card->cell("fpwm_khz", 1);
  ASSERT_TRUE(fpwm1 && fpwm2);
  fpwm2->entry->clear();
  QTest::keyClicks(fpwm2->entry, "25");
  // Both columns show one board-wide value, so typing in motor 2's cell has to update motor 1's as
  // well.
  EXPECT_EQ(fpwm1->entry->text(), "25");
  EXPECT_EQ(panel(0).board().params().v_fpwm_khz.get(), "25");

  const TuningCard::Cell* kp1 = card->cell("kp1", 1);
  // isVisibleTo() tells whether the button would show if the card did, so the answer does not
  // depend on the state of the widgets around the card.
  EXPECT_FALSE(kp1->reset->isVisibleTo(card));
  kp1->entry->clear();
  QTest::keyClicks(kp1->entry, "12");
  ASSERT_TRUE(test::wait_until([&] { return kp1->reset->isVisibleTo(card); }, 2000));
  EXPECT_TRUE(kp1->entry->property("vmPending").toBool());
  // ⟲ sits between the entry and ▶.
  EXPECT_LT(kp1->entry->geometry().right(), kp1->reset->geometry().left());
  EXPECT_LT(kp1->reset->geometry().right(), kp1->inc->geometry().left());
  QTest::mouseClick(kp1->reset, Qt::LeftButton);
  // The reset restores the injected baseline's value, here 0, not the text the entry held before
  // the last key.
  EXPECT_EQ(kp1->entry->text(), "0");
  ASSERT_TRUE(test::wait_until([&] { return !kp1->reset->isVisibleTo(card); }, 2000));
  EXPECT_FALSE(kp1->entry->property("vmPending").toBool());

  // Steps and Return go through the row's editor limits: Fpid ◀ at 3 with multiplier 5 gives 1.
  // Motor 2's Fpid cell shows the board's one divider and cannot be edited.
  const TuningCard::Cell* fpid1 = card->cell("fpid_div", 1);
  const TuningCard::Cell* fpid2 = card->cell("fpid_div", 2);
  EXPECT_TRUE(fpid2->entry->isReadOnly());
  EXPECT_FALSE(fpid2->dec->isEnabled());
  EXPECT_FALSE(fpid2->inc->isEnabled());
  fpid1->entry->setText("3");
  // setText() does not emit textEdited, which Qt keeps for changes made by the user, so the signal
  // is sent by hand to make this count as typing.
  emit fpid1->entry->textEdited("3");
  EXPECT_EQ(fpid2->entry->text(), "3");
  card->step_combo()->setCurrentText("5");
  // 3 - 5 would be -2; the row's lower limit makes it 1.
  QTest::mouseClick(fpid1->dec, Qt::LeftButton);
  EXPECT_EQ(fpid1->entry->text(), "1");
  EXPECT_EQ(fpid2->entry->text(), "1");
  fpid1->entry->setText("2");
  emit fpid1->entry->textEdited("2");
  ASSERT_TRUE(test::wait_until([&] { return fpid1->reset->isVisibleTo(card); }, 2000));
  EXPECT_TRUE(fpid2->entry->property("vmPending").toBool());
  EXPECT_FALSE(fpid2->reset->isVisibleTo(card)) << "the mirror is reset in motor 1's column";
  fpwm1->entry->setText("70");
  emit fpwm1->entry->textEdited("70");
  // Return finishes the entry and applies the row's upper limit, so 70 becomes 50.
  QTest::keyClick(fpwm1->entry, Qt::Key_Return);
  EXPECT_EQ(fpwm1->entry->text(), "50");
}

// An entry keeps what the user typed until it is finished: Return, leaving it, an arrow key, or
// an Apply press (also on the disabled button, which takes no focus).
TEST_F(AppTest, TuningEntriesAreFinishedOnlyWhenLeftAndKeepTextThatIsNoNumber) {
  TuningCard* card = panel(0).tuning_card();
  ParamFields& p = panel(0).board().params();
  const TuningCard::Cell* min1 = card->cell("pwmmin1", 1);
  const TuningCard::Cell* lim1 = card->cell("lim1", 1);
  const TuningCard::Cell* clip1 = card->cell("clip1", 1);
  ASSERT_TRUE(min1 && lim1 && clip1);
  // Selecting everything makes the first key replace the old text. The focus matters too, because
  // moving on to another cell finishes the one being left.
  auto type_into = [](const TuningCard::Cell* c, const char* text) {
    c->entry->setFocus();
    c->entry->selectAll();
    QTest::keyClicks(c->entry, text);
  };

  type_into(min1, "7x");
  QTest::keyClick(min1->entry, Qt::Key_Return);
  EXPECT_EQ(min1->entry->text(), "7x");
  EXPECT_TRUE(min1->entry->property("vmInvalid").toBool());
  EXPECT_EQ(card->entry_hint(min1->entry), "pwmmin1: not an int");
  QTest::keyClick(min1->entry, Qt::Key_Up);  // from the last valid value, 7
  EXPECT_EQ(min1->entry->text(), "8");
  QTest::keyClick(min1->entry, Qt::Key_Down);
  // Two steps down from 8 give 6; each arrow key writes its result to the field at once.
  QTest::keyClick(min1->entry, Qt::Key_Down);
  EXPECT_EQ(p.v_pwmmin1.get(), "6");

  type_into(lim1, "95");
  // Finishing the limit also applies the rule between two rows: a clip must not be below its
  // limit, so a lower clip is lifted to 95.
  QTest::keyClick(lim1->entry, Qt::Key_Return);
  EXPECT_EQ(clip1->entry->text(), "95") << "the limit's finish lifted the clip";
  type_into(clip1, "120");
  EXPECT_EQ(clip1->entry->text(), "120") << "never 255: 1 and 12 were not raised mid-typing";
  type_into(clip1, "7");
  // 7 is below the limit of 95 and still stays, because nothing has finished the entry yet.
  EXPECT_EQ(clip1->entry->text(), "7");
  // The Apply press is meant to finish the entry being edited, so this one must really have the
  // focus before the click.
  ASSERT_TRUE(test::wait_until([&] { return clip1->entry->hasFocus(); }, 2000));
  QPushButton* apply = panel(0).apply_button();
  ASSERT_FALSE(apply->isEnabled());
  QTest::mouseClick(apply, Qt::LeftButton);
  ASSERT_TRUE(test::wait_until([&] { return !prompter_.asked.empty(); }, 2000));
  // The press finished the entry before the question came up: 7 was raised to the limit's 95, and
  // the hint explains the change the user did not type.
  EXPECT_EQ(clip1->entry->text(), "95");
  EXPECT_EQ(card->entry_hint(clip1->entry), "Clip raised to 95: must not be below Max Limits");
  EXPECT_EQ(clip1->entry->accessibleDescription(), card->entry_hint(clip1->entry));
  type_into(clip1, "99");
  EXPECT_TRUE(card->entry_hint(clip1->entry).isEmpty()) << "the note goes with the next edit";
}

TEST_F(AppTest, ComEntryTakesDigitsOnly) {
  QLineEdit* com = panel(1).com_entry();
  com->clear();
  // Each key is judged by itself: a and - are refused, 1 and 2 are kept, which leaves 12 in the
  // entry and in the board's variable.
  QTest::keyClicks(com, "1a2-");
  EXPECT_EQ(com->text(), "12");
  EXPECT_EQ(panel(1).board().var_com_num.get(), "12");
  EXPECT_EQ(com->accessibleName(), "COM #");
}

TEST_F(AppTest, CompactLevelFollowsTheWindowHeight) {
  // The pairs sit on both sides of each threshold: below 820 gives level 2, 820 to 949 gives 1,
  // and from 950 on 0. A height of 0 is the exception and gives 0, not the tightest level.
  for (auto [h, level] :
       {std::pair{800, 2}, {819, 2}, {820, 1}, {900, 1}, {949, 1}, {950, 0}, {1200, 0}, {0, 0}}) {
    EXPECT_EQ(BoardPanel::compact_level_for_height(h), level) << h;
  }
  EXPECT_GE(panel(0).current_compact_level(), 0) << "the first pass ran";
  app_->resize(1400, 700);
  for (int i = 0; i < 5; ++i) app_->resize(1400, 700 + i);  // a burst gives one pass
  // All the heights in the burst, 700 to 704, lie below 820, so level 2 is right whichever of them
  // the delayed pass sees.
  ASSERT_TRUE(test::wait_until([&] { return panel(2).current_compact_level() == 2; }, 2000));
}

TEST_F(AppTest, CopyDestinationsAndCopyingFromTheProfilesCard) {
  QComboBox* dest = panel(1).copy_dest_combo();
  QStringList items;
  for (int i = 0; i < dest->count(); ++i) items << dest->itemText(i);
  // A board is not offered as its own destination, so Board 2's list goes from 1 to 3.
  EXPECT_EQ(items, (QStringList{"All boards", "Board 1", "Board 3"}));
  panel(1).board().params().v_kp2.set("88");
  dest->setCurrentText("Board 3");
  panel(1).copy_board_to_selected();
  EXPECT_EQ(panel(2).board().params().v_kp2.get(), "88");
  // Only the chosen board was written to; Board 1 keeps its 0.
  EXPECT_EQ(panel(0).board().params().v_kp2.get(), "0");
  EXPECT_EQ(panel(1).board().var_profile_status().get(), "Profile: Copied to Board 3");
  app_->set_language("pl");  // the list is rebuilt in Polish and keeps the chosen board
  items.clear();
  for (int i = 0; i < dest->count(); ++i) items << dest->itemText(i);
  EXPECT_EQ(items, (QStringList{"Wszystkie płytki", "Płytka 1", "Płytka 3"}));
  // The entries' texts change with the language, so the rebuild cannot find the choice again by
  // its old text; it has to carry over which board was meant.
  EXPECT_EQ(dest->currentText(), "Płytka 3");
  panel(1).rebuild_copy_board_menu();  // a later rebuild in the same language keeps it too
  EXPECT_EQ(dest->currentText(), "Płytka 3");
  panel(1).board().params().v_kp2.set("89");
  panel(1).copy_board_to_selected();  // Board 3 now holds the first copy: the user is asked
  // The list was never cleared in this test, so a count of 1 also shows that the first copy asked
  // nothing.
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, "Kopiowanie parametrów");
  EXPECT_EQ(panel(2).board().params().v_kp2.get(), "88") << "the scripted answer was no";
  EXPECT_EQ(panel(1).board().var_profile_status().get(), "Profile: Nic nie skopiowano");
  app_->set_language("en");
  EXPECT_EQ(dest->currentText(), "Board 3");
}

TEST_F(AppTest, CloseDisconnectsEveryBoardFirst) {
  panel(2).board().var_mode.set("Manual");
  panel(2).board().var_com_num.set("202");
  panel(2).board().connect();
  // The worker exists as soon as connect() returns, whether or not the port can be opened, so
  // there is something for the close to take down.
  ASSERT_TRUE(panel(2).board().has_worker());
  app_->close();
  // Closing finishes in later passes of the event loop, so the window going away is the sign that
  // the boards have been dealt with.
  ASSERT_TRUE(test::wait_until([&] { return !app_->isVisible(); }, 3000));
  EXPECT_FALSE(panel(2).board().has_worker());
}

// The fixture's window is the first run; each `next_run` is the program started again by the same
// user, without a language of its own (as the real program starts).
TEST_F(AppTest, TheUsersChoicesComeBackInTheNextRun) {
  auto next_run = [this](const QString& language = QString()) {
    // The old App must be gone before the new one is built. Assigning the make_unique result alone
    // would construct the new one first, and it would read the settings while the old one was
    // still alive.
    app_.reset();
    app_ = std::make_unique<App>(&prompter_, language);
    app_->show();
    test::pump_for(100);
  };
  // Goes through app_ on each call, so it stays usable after next_run() has replaced the window; a
  // stored panel or board pointer would not.
  auto com = [this](int i) { return panel(i).board().var_com_num.get(); };
  panel(0).board().var_com_num.set("3");
  panel(1).board().var_com_num.set("12");
  panel(1).board().var_com_num.set("abc");  // no COM number: the last valid one is kept
  panel(2).board().var_com_num.set("256");
  panel(1).plots().plots_in_tab_check()->setChecked(false);
  app_->set_language("pl");
  app_->resize(1100, 560);  // not the start-up size; the layout may widen it to its minimum
  // Taken after the resize, since the layout may have changed the width; this, and not 1100 x 560,
  // is what the next run must restore.
  const QSize chosen = app_->size();
  ASSERT_EQ(chosen.height(), 560);
  app_->close();  // the close procedure keeps the geometry as it is now
  ASSERT_TRUE(test::wait_until([&] { return !app_->isVisible(); }, 3000));

  next_run();
  EXPECT_EQ(com(0), "3");
  EXPECT_EQ(com(1), "12");
  EXPECT_EQ(com(2), "256");
  EXPECT_EQ(app_->lang(), "pl");
  // Board 1 was left alone and still has its plots in the tab, so the choice is stored per board.
  EXPECT_TRUE(panel(0).plots().plots_in_tab_check()->isChecked());
  EXPECT_FALSE(panel(1).plots().plots_in_tab_check()->isChecked());
  EXPECT_FALSE(panel(1).plots().show_embedded());
  EXPECT_EQ(app_->size(), chosen);

  // The other language too, whichever the system's is; a language given to the program wins.
  app_->set_language("en");
  // This time the window is destroyed without close(), so the language must be kept even when the
  // close procedure does not run.
  next_run();
  EXPECT_EQ(app_->lang(), "en");
  next_run("pl");
  EXPECT_EQ(app_->lang(), "pl");

  // Values that fail validation are dropped one by one; the valid rest still applies.
  app_.reset();
  // The App was destroyed first, so nothing it stores can land on top of the file written here.
  QFile file(config_home_.settings_file());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(
      "[board1]\ncom_number=0\n[board2]\ncom_number=300\n[board3]\ncom_number=9\n"
      "[window]\nlanguage=de\ngeometry=@ByteArray(junk)\n");
  file.close();
  next_run();
  // 7 is the number a board starts with when none is stored. 0 and 300 are both refused and fall
  // back to it, while the valid 9 beside them is kept.
  EXPECT_EQ(com(0), "7");
  EXPECT_EQ(com(1), "7");
  EXPECT_EQ(com(2), "9");
  // The stored de is dropped like the bad numbers, and the program picks the language as it would
  // with none stored.
  EXPECT_EQ(app_->lang(), detect_windows_lang());
}

TEST_F(AppTest, ABrokenSettingsFileNeitherStopsNorAsks) {
  app_.reset();
  // mkpath() turns the file's own path into a directory, so settings can be neither read from it
  // nor written to it.
  ASSERT_TRUE(QDir().mkpath(config_home_.settings_file()));  // a folder where the file belongs
  app_ = std::make_unique<App>(&prompter_, QString());
  app_->show();
  test::pump_for(100);
  panel(0).board().var_com_num.set("4");  // cannot be kept: carries on all the same
  app_->set_language("pl");
  EXPECT_EQ(panel(0).board().var_com_num.get(), "4");
  EXPECT_TRUE(prompter_.asked.empty());
  // The folder is still there: the program did not remove or replace it to make room for its file.
  EXPECT_TRUE(QFileInfo(config_home_.settings_file()).isDir());
}

}  // namespace
}  // namespace velmarin
