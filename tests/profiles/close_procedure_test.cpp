#include "profiles/close_procedure.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "board/board_set.h"
#include "support/baseline.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

class CloseProcedure : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_port_dir_ = qgetenv("VELMARIN_PORT_DIR");
    qputenv("VELMARIN_PORT_DIR", ports_.path().toUtf8());  // no boards: a connect keeps retrying
    for (int i = 0; i < set_.size(); ++i) test::inject_baseline(set_.board(i));
  }
  void TearDown() override { qputenv("VELMARIN_PORT_DIR", saved_port_dir_); }

  BoardController& board(int i) { return set_.board(i); }
  CloseChanges logic_for(const BoardList& boards) {
    return CloseChanges(
        boards, prompter_,
        [this](const QString& key, const QString& fallback) {
          return set_.translate(key, fallback);
        },
        [this](const BoardList& b) { return ini_.save_all_profiles_prompt(b); });
  }
  QStringList messages() const {
    QStringList out;
    for (const auto& a : prompter_.asked) out << a.kind + ": " + a.title + " | " + a.text;
    return out;
  }

  test::TempLogs logs_;
  QTemporaryDir ports_;
  QByteArray saved_port_dir_;
  test::ScriptedPrompter prompter_;
  BoardSet set_{&prompter_, "en"};
  AllBoardsIni ini_{set_, prompter_, "Velmarin", "2.0.0"};
  QTemporaryDir dir_;
};

TEST_F(CloseProcedure, OnlyBoardsWithUnsavedChangesAreListedWithTheirFlagsAtOpening) {
  EXPECT_TRUE(boards_with_pending_changes(set_).empty());
  board(1).params().v_kp1.set("5");
  EXPECT_EQ(boards_with_pending_changes(set_), BoardList{&board(1)});
  board(2).changes().eeprom_dirty = true;
  const BoardList pending = boards_with_pending_changes(set_);
  EXPECT_EQ(pending, (BoardList{&board(1), &board(2)}));

  CloseChanges logic = logic_for(pending);
  board(1).changes().ui_dirty = false;  // later changes do not alter what the dialog shows
  ASSERT_EQ(logic.rows().size(), 2u);
  EXPECT_TRUE(logic.rows()[0].ui_dirty);
  EXPECT_FALSE(logic.rows()[0].eeprom_dirty);
  EXPECT_FALSE(logic.rows()[1].ui_dirty);
  EXPECT_TRUE(logic.rows()[1].eeprom_dirty);
  EXPECT_EQ(logic.selected_panels(), pending) << "every board starts ticked";
  logic.set_selected(0, false);
  logic.set_selected(7, false);  // no such row: ignored
  EXPECT_EQ(logic.selected_panels(), BoardList{&board(2)});
  EXPECT_EQ(logic.result(), CloseResult::None);
}

TEST_F(CloseProcedure, EverySaveActionWarnsAndStaysWhenNoBoardIsTicked) {
  board(0).changes().ui_dirty = true;
  board(0).changes().eeprom_dirty = true;
  for (auto action :
       {&CloseChanges::on_save_eeprom, &CloseChanges::on_save_ini, &CloseChanges::on_save_both}) {
    prompter_.clear();
    prompter_.file_names = {dir_.filePath("x.ini")};
    CloseChanges logic = logic_for({&board(0)});
    logic.set_selected(0, false);
    EXPECT_FALSE((logic.*action)());
    EXPECT_EQ(messages(), QStringList{"warning: Save | No board selected."});
    EXPECT_EQ(logic.result(), CloseResult::None);
  }
  EXPECT_FALSE(QFile::exists(dir_.filePath("x.ini")));
  EXPECT_TRUE(board(0).changes().eeprom_dirty);
}

TEST_F(CloseProcedure, EepromSaveCountsOnlyBoardsWithUnsavedParametersOnTheBoard) {
  board(0).params().v_kp1.set("9");        // editor changes only: nothing to store
  board(2).changes().eeprom_dirty = true;  // disconnected: its save fails with its own warning
  CloseChanges logic = logic_for(boards_with_pending_changes(set_));
  EXPECT_TRUE(logic.on_save_eeprom());
  EXPECT_EQ(messages(),
            (QStringList{"warning: Connection required | Connect to COM first.",
                         "information: EEPROM | EEPROM save completed. OK: 0, errors: 1."}));
  EXPECT_EQ(logic.result(), CloseResult::Proceed);

  prompter_.clear();
  CloseChanges edits_only = logic_for({&board(0)});
  EXPECT_TRUE(edits_only.on_save_eeprom());
  EXPECT_EQ(messages(),
            QStringList{"information: EEPROM | EEPROM save completed. OK: 0, errors: 0."});
}

TEST_F(CloseProcedure, IniSaveWritesTheTickedBoardsOrKeepsTheDialogWhenNoFileWasWritten) {
  board(0).params().v_kp1.set("9");
  board(1).params().v_kp1.set("8");
  CloseChanges logic = logic_for(boards_with_pending_changes(set_));
  EXPECT_FALSE(logic.on_save_ini()) << "file dialog cancelled";
  EXPECT_EQ(messages(), QStringList{"save: Save INI (all Arduino) | "});
  EXPECT_EQ(logic.result(), CloseResult::None);

  prompter_.clear();
  logic.set_selected(0, false);
  prompter_.file_names = {dir_.filePath("b2.ini")};
  EXPECT_TRUE(logic.on_save_ini());
  EXPECT_EQ(messages(), (QStringList{"save: Save INI (all Arduino) | ",
                                     "information: INI | INI save completed."}));
  EXPECT_EQ(logic.result(), CloseResult::Proceed);
  QFile f(dir_.filePath("b2.ini"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("[Board2.Motor1]\nkp = 8\n"));
  EXPECT_FALSE(text.contains("[Board1."));
  EXPECT_TRUE(board(0).changes().ui_dirty);
  EXPECT_FALSE(board(1).changes().ui_dirty);
}

TEST_F(CloseProcedure, SaveBothStopsBeforeTheEepromWhenNoFileWasWritten) {
  board(2).changes().eeprom_dirty = true;
  CloseChanges logic = logic_for({&board(2)});
  EXPECT_FALSE(logic.on_save_both());
  EXPECT_EQ(messages(), QStringList{"save: Save INI (all Arduino) | "}) << "no EEPROM warning";

  prompter_.clear();
  prompter_.file_names = {dir_.filePath("b3.ini")};
  set_.language().set_language("pl");
  EXPECT_TRUE(logic.on_save_both());
  EXPECT_EQ(
      messages(),
      (QStringList{"save: Zapisz INI (wszystkie Arduino) | ",
                   "warning: Wymagane połączenie | Najpierw połącz się z portem COM.",
                   "information: Zapis | Zapis zakończony. INI: OK. EEPROM OK: 0, błędy: 1."}));
  EXPECT_EQ(logic.result(), CloseResult::Proceed);
}

TEST_F(CloseProcedure, ShutdownDisconnectsEveryBoardAndJoinsItsWorker) {
  std::vector<std::weak_ptr<SerialBoardWorker>> workers;
  for (int i : {0, 2}) {
    board(i).var_mode.set("Manual");
    board(i).var_com_num.set(QString::number(210 + i));
    board(i).connect();
    workers.push_back(board(i).worker());
  }
  shutdown_boards(set_);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(board(i).connected());
    EXPECT_EQ(board(i).connection_state(), ConnectionState::Disconnected) << i;
  }
  for (const auto& w : workers) EXPECT_TRUE(w.expired()) << "the worker thread was joined";
}

}  // namespace
}  // namespace velmarin
