// Closing the main window: the "Pending changes" dialog, driven through its widgets, and the
// shutdown that follows every path that ends the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/app.h"
#include "support/app_fixture.h"
#include "support/baseline.h"
#include "support/line_ends.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"
#include "ui/board_panel.h"
#include "ui/close_changes_dialog.h"

namespace velmarin {
namespace {

// Tests follow one pattern: make a board dirty, register the dialog's actions with
// when_dialog_opens(), call on_close_request(), then check what the prompter recorded and whether
// window and worker are gone. The registration has to come first, because on_close_request() does
// not return while the dialog's modal loop runs.
class CloseDialogTest : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Board 3 runs a worker, so that every path can show whether it was joined.
    BoardController& b = board(2);
    // Board numbers in the user interface start at 1 while board() counts from 0, so board(2) here
    // is the "Board 3" of the expected texts.
    b.var_mode.set("Manual");
    b.var_com_num.set("203");
    b.connect();
    // A weak pointer watches the worker without keeping it alive. A shared pointer held here would
    // make expired() false even after a correct shutdown.
    worker_ = b.worker();
    // Without this check a failed connect would leave worker_ empty, and the later expired()
    // checks would pass without proving a shutdown. A fatal failure in SetUp() also skips the test
    // body.
    ASSERT_FALSE(worker_.expired());
  }
  BoardController& board(int i) { return app_->panel(i)->board(); }

  // Runs `act` inside the dialog's modal loop once it is open.
  void when_dialog_opens(std::function<void(CloseChangesDialog&)> act) {
    // The app is the timer's parent, so a timer whose dialog does not open is deleted together
    // with the app.
    auto* timer = new QTimer(app_.get());
    timer->setInterval(5);
    // `act` is captured by copy because the parameter is gone by the time the timer fires. Locals
    // that a test's own lambda captures by reference must live until on_close_request() returns.
    QObject::connect(timer, &QTimer::timeout, [this, timer, act] {
      // The cast gives null both when no modal widget is active and when it is of another type.
      // The tick then does nothing and the next one, 5 ms later, looks again.
      auto* dialog = qobject_cast<CloseChangesDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      // The timer stops before `act` runs: a click may enter another event loop, where a timer
      // still running could start `act` a second time. Deletion is deferred because this code runs
      // inside the timer's own signal.
      timer->stop();
      timer->deleteLater();
      dialog_opened_ = true;
      act(*dialog);
    });
    timer->start();
  }
  // The end of the program is read from the main window being hidden; the test process itself goes
  // on, so the boards can still be inspected afterwards.
  bool program_ended() const { return !app_->isVisible(); }

  QTemporaryDir files_;
  std::weak_ptr<SerialBoardWorker> worker_;
  bool dialog_opened_ = false;
};

TEST_F(CloseDialogTest, WithoutUnsavedChangesTheWindowClosesAtOnce) {
  app_->close();
  // The shutdown may finish after close() has returned, hence the wait of up to 5 seconds.
  ASSERT_TRUE(test::wait_until([&] { return program_ended(); }, 5000));
  EXPECT_FALSE(dialog_opened_);
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_TRUE(worker_.expired()) << "the worker thread was joined";
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(board(i).connection_state(), ConnectionState::kDisconnected);
}

TEST_F(CloseDialogTest, OnlyTheBoardWithChangesIsListedAndCancelKeepsTheProgramRunning) {
  board(1).params().v_kp1.set("5");
  QStringList rows;
  QString title;
  QSize size_before;
  // Title, rows and size are copied out here because the dialog is reachable only while its modal
  // loop runs. The click on Cancel ends that loop and lets on_close_request() return.
  when_dialog_opens([&](CloseChangesDialog& d) {
    title = d.windowTitle();
    rows = d.row_texts();
    size_before = d.size();
    EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "not resizable";
    QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
  });
  app_->on_close_request();
  EXPECT_TRUE(dialog_opened_);
  EXPECT_EQ(title, "Pending changes");
  EXPECT_EQ(rows, QStringList{"Board 2 YES \u2014"});
  EXPECT_FALSE(program_ended());
  EXPECT_FALSE(worker_.expired());
  EXPECT_TRUE(board(2).has_worker());
}

TEST_F(CloseDialogTest, TheDialogsOwnCloseButtonIsCancel) {
  // This marks an EEPROM change without a parameter edit or a connection, which is enough for the
  // dialog to appear.
  board(0).changes().note_partly_sent();
  when_dialog_opens([](CloseChangesDialog& d) { d.close(); });
  app_->on_close_request();
  EXPECT_TRUE(dialog_opened_);
  EXPECT_FALSE(program_ended());
  EXPECT_TRUE(board(2).has_worker());
}

TEST_F(CloseDialogTest, NothingTickedOrNoFileWrittenKeepsTheDialogOpen) {
  board(0).params().v_kp1.set("5");
  board(2).params().v_kp1.set("6");
  QStringList seen;
  when_dialog_opens([&](CloseChangesDialog& d) {
    // check() counts the listed rows, not the boards. Boards 1 and 3 have changes, so check(1) is
    // the box of Board 3. The boxes start ticked, which is why both must be cleared.
    d.check(0)->setChecked(false);
    d.check(1)->setChecked(false);
    QTest::mouseClick(d.save_eeprom_button(), Qt::LeftButton);
    // The dialog's visibility is recorded as "1" or "0" right after the click, so `seen` shows
    // that the refused action left it open.
    seen << prompter_.asked.back().text << QString::number(d.isVisible());
    d.check(1)->setChecked(true);
    QTest::mouseClick(d.save_ini_button(), Qt::LeftButton);  // the file dialog is cancelled
    seen << prompter_.asked.back().kind << QString::number(d.isVisible());
    // Both earlier clicks keep the dialog open, so this one is needed to end the modal loop.
    QTest::mouseClick(d.close_no_save_button(), Qt::LeftButton);
  });
  app_->on_close_request();
  EXPECT_EQ(seen, (QStringList{"No board selected.", "1", "save", "1"}));
  // The two records are the "No board selected." message and the file dialog; closing without
  // saving adds none.
  EXPECT_EQ(prompter_.asked.size(), 2u) << "no summary box";
  EXPECT_TRUE(program_ended());
  EXPECT_TRUE(worker_.expired());
}

TEST_F(CloseDialogTest, SaveIniOfTheTickedBoardsThenTheProgramEnds) {
  board(0).params().v_kp1.set("5");
  board(1).params().v_kp1.set("7");
  prompter_.file_names = {files_.filePath("closing.ini")};
  when_dialog_opens([&](CloseChangesDialog& d) {
    // Only the box of Board 1 is cleared, so the file must hold Board 2 alone. The unsaved edit of
    // Board 1 does not stop the program from ending.
    d.check(0)->setChecked(false);
    QTest::mouseClick(d.save_ini_button(), Qt::LeftButton);
  });
  app_->on_close_request();
  ASSERT_FALSE(prompter_.asked.empty());
  EXPECT_EQ(prompter_.asked.back().text, "INI save completed.");
  EXPECT_TRUE(program_ended());
  EXPECT_TRUE(worker_.expired());
  QFile f(files_.filePath("closing.ini"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The expected section is written with plain \n, so the line ends are evened out before the
  // search.
  const QByteArray text = test::lf_lines(f.readAll());
  EXPECT_TRUE(text.contains("[Board2.Motor1]\nkp = 7\n"));
  EXPECT_FALSE(text.contains("[Board1."));
}

TEST_F(CloseDialogTest, AFailedEepromSaveIsCountedAndTheProgramStillEnds) {
  board(0).changes().note_partly_sent();  // not connected: its save fails with its own warning
  when_dialog_opens(
      [](CloseChangesDialog& d) { QTest::mouseClick(d.save_eeprom_button(), Qt::LeftButton); });
  app_->on_close_request();
  // Two boxes in this order: the board's own warning, then the summary that counts it as "OK: 0,
  // errors: 1".
  ASSERT_EQ(prompter_.asked.size(), 2u);
  EXPECT_EQ(prompter_.asked[0].text, "Connect to COM first.");
  EXPECT_EQ(prompter_.asked[1].title, "EEPROM");
  EXPECT_EQ(prompter_.asked[1].text, "EEPROM save completed. OK: 0, errors: 1.");
  EXPECT_TRUE(program_ended());
  EXPECT_TRUE(worker_.expired());
}

TEST_F(CloseDialogTest, DecliningTheEepromReviewClosesTheDialogAndKeepsTheProgramRunning) {
  BoardController& b = board(2);
  test::inject_baseline(b);  // as if read back; connecting cleared it
  b.changes().note_partly_sent();
  b.params().v_kp1.set("5");
  prompter_.answers = {false};
  bool closed_after_no = false;
  when_dialog_opens([&](CloseChangesDialog& d) {
    QTest::mouseClick(d.save_eeprom_button(), Qt::LeftButton);
    // Read as soon as the click returns, with no Cancel pressed: it is the declined review that
    // closes the dialog.
    closed_after_no = !d.isVisible();
  });
  app_->on_close_request();
  EXPECT_TRUE(closed_after_no);
  ASSERT_EQ(prompter_.asked.size(), 1u) << "the review only: no summary";
  EXPECT_EQ(prompter_.asked[0].kind, "yes_no");
  EXPECT_TRUE(prompter_.asked[0].text.contains("Board 3: kp1 0 \u2192 5"));
  EXPECT_FALSE(program_ended());
  EXPECT_TRUE(b.has_worker());
  // Declining writes nothing off: the EEPROM change stays pending for the next attempt to close.
  EXPECT_TRUE(b.changes().eeprom_dirty());
}

TEST_F(CloseDialogTest, WhenTheDialogCannotBeShownAPlainQuestionDecides) {
  board(0).params().v_kp1.set("5");
  // An empty optional from the runner means that no dialog was shown, as opposed to a result the
  // user chose.
  app_->set_close_dialog_runner([](CloseChanges&) { return std::optional<CloseResult>(); });
  prompter_.answers = {false};
  app_->on_close_request();
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "ok_cancel");
  EXPECT_EQ(prompter_.asked[0].title, "Close anyway?");
  EXPECT_EQ(prompter_.asked[0].text, "There are pending changes. Close anyway?");
  EXPECT_FALSE(program_ended());

  // The refusal above left the program running with its change pending, so the same window can be
  // asked again. A runner that throws must lead to the same question, with the exception kept
  // inside on_close_request().
  app_->set_close_dialog_runner([](CloseChanges&) -> std::optional<CloseResult> {
    throw std::runtime_error("no dialog today");
  });
  prompter_.answers = {true};
  app_->on_close_request();
  EXPECT_TRUE(program_ended());
  EXPECT_TRUE(worker_.expired());
}

TEST_F(CloseDialogTest, PolishDialogAndItsPlaceOverTheMainWindow) {
  app_->set_language("pl");
  board(0).changes().note_partly_sent();
  QStringList texts;
  QPoint pos;
  QPoint expected;
  when_dialog_opens([&](CloseChangesDialog& d) {
    texts << d.windowTitle() << d.save_eeprom_button()->text() << d.close_no_save_button()->text()
          << d.row_texts();
    pos = d.pos();
    // The expected place is computed from the window's content area in screen coordinates, taken
    // while the dialog is open and its size is final.
    expected = CloseChangesDialog::centered_position(
        QRect(app_->mapToGlobal(QPoint(0, 0)), app_->size()), d.size());
    QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
  });
  app_->on_close_request();
  EXPECT_EQ(texts, (QStringList{"Oczekujące zmiany", "Zapisz EEPROM (wybrane)",
                                "Zamknij bez zapisywania", "Płytka 1 \u2014 TAK"}));
#ifdef _WIN32
  // Windows may move a new top-level window by its frame's few pixels.
  EXPECT_LE((pos - expected).manhattanLength(), 4) << pos.x() << "," << pos.y();
#else
  EXPECT_EQ(pos, expected);
#endif
  // Halves rounded down, also when the dialog is the wider one.
  EXPECT_EQ(CloseChangesDialog::centered_position({100, 50, 1400, 820}, {601, 201}),
            QPoint(499, 359));
  // The horizontal offset is (300 - 401) / 2 = -50.5 and must become -51. Plain integer division
  // cuts toward zero and would give -50.
  EXPECT_EQ(CloseChangesDialog::centered_position({0, 0, 300, 200}, {401, 100}), QPoint(-51, 50));
}

TEST_F(CloseDialogTest, ProfilesCardButtonsSaveAndLoadEveryBoard) {
  // Returns the first button of the panel with exactly this caption, or null, which the ASSERT
  // below catches before a click.
  auto find_button = [&](int panel, const QString& text) -> QPushButton* {
    for (QPushButton* b : app_->panel(panel)->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  };
  QPushButton* save = find_button(2, "Save INI (ALL boards)");
  QPushButton* load = find_button(2, "Load INI (ALL boards)");
  ASSERT_TRUE(save && load);
  EXPECT_TRUE(save->isEnabled());
  // The edit is on Board 1 while the buttons belong to the panel of Board 3, which shows that one
  // panel's button reaches the other boards.
  board(0).params().v_kp2.set("77");
  prompter_.file_names = {files_.filePath("all.ini")};
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(board(0).var_profile_status().get(), "Profile: Saved: all.ini");
  EXPECT_FALSE(board(0).changes().ui_dirty());

  // A different value is set first, so that reading 77 afterwards proves the load.
  board(0).params().v_kp2.set("1");
  prompter_.file_names = {files_.filePath("all.ini")};
  QTest::mouseClick(load, Qt::LeftButton);
  EXPECT_EQ(board(0).params().v_kp2.get(), "77");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(board(i).var_profile_status().get(), "Profile: Loaded: all.ini") << i;
}

}  // namespace
}  // namespace velmarin
