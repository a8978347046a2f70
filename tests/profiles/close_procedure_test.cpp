/*
 * Checks how unsaved board changes are handled when the program closes, from listing the affected
 * boards to disconnecting them. A test makes boards dirty, builds a CloseChanges over them, runs a
 * save action, and compares the recorded prompts with the expected ones. The action's bool tells
 * whether the dialog is finished, and result() tells whether the close goes on or is cancelled, so
 * a finished dialog can still mean that the program stays open. The plan and its review text are
 * also tested directly, without a dialog. Prompts come from a script, so a test must queue answers
 * and file names before it runs an action.
 */
#include "profiles/close_procedure.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <utility>

#include "board/board_set.h"
#include "support/baseline.h"
#include "support/line_ends.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

class CloseProcedure : public ::testing::Test {
 protected:
  // Runs after the members are built, so the boards already exist when the port directory is
  // switched. The old value is kept because the environment belongs to the whole process and would
  // leak into later tests.
  void SetUp() override {
    saved_port_dir_ = qgetenv("VELMARIN_PORT_DIR");
    qputenv("VELMARIN_PORT_DIR", ports_.path().toUtf8());  // no boards: a connect keeps retrying
    // Gives each board known values to compare the editor with. Against this baseline kp1 reads 0,
    // which is why an edit to 5 later shows as "kp1 0 → 5".
    for (int i = 0; i < set_.size(); ++i) test::inject_baseline(set_.board(i));
  }
  void TearDown() override { qputenv("VELMARIN_PORT_DIR", saved_port_dir_); }

  BoardController& board(int i) { return set_.board(i); }
  // Builds the object under test with the fixture's translator and INI writer. Both lambdas
  // capture this and look things up when called, so a language change made after construction
  // still affects the next prompt.
  CloseChanges logic_for(const BoardList& boards) {
    return CloseChanges(
        boards, prompter_,
        [this](const QString& key, const QString& fallback) {
          return set_.translate(key, fallback);
        },
        [this](const BoardList& b) { return ini_.save_all_profiles_prompt(b); });
  }
  // A board with a worker (its port never opens), a baseline, and values sent but not stored.
  void connect_with_unsent_edits(int i) {
    // Mode and COM number have to be in place before connect(), which works from them. The number
    // differs per board, for example 210 for board 0 and 212 for board 2.
    board(i).var_mode.set("Manual");
    board(i).var_com_num.set(QString::number(210 + i));
    board(i).connect();
    test::inject_baseline(board(i));  // connecting cleared it
    board(i).changes().note_partly_sent();
  }
  // Flattens the recorded prompts to "kind: title | text" in the order they were asked, so one
  // comparison checks wording, order and the absence of extra prompts. A file dialog has no text
  // and therefore ends in "| ".
  QStringList messages() const {
    QStringList out;
    for (const auto& a : prompter_.asked) out << a.kind + ": " + a.title + " | " + a.text;
    return out;
  }

  test::TempLogs logs_;
  QTemporaryDir ports_;
  QByteArray saved_port_dir_;
  // Declaration order matters from here on: set_ takes the prompter's address and ini_ takes both
  // set_ and the prompter, so each must be built after what it uses and is destroyed before it.
  test::ScriptedPrompter prompter_;
  BoardSet set_{&prompter_, "en"};
  AllBoardsIni ini_{set_, prompter_, "Velmarin", "2.0.0"};
  QTemporaryDir dir_;
};

TEST_F(CloseProcedure, OnlyBoardsWithUnsavedChangesAreListedWithTheirFlagsAtOpening) {
  EXPECT_TRUE(boards_with_pending_changes(set_).empty());
  board(1).params().v_kp1.set("5");
  // The lists hold board pointers, so equality means the same board objects in the same order, not
  // boards with equal values.
  EXPECT_EQ(boards_with_pending_changes(set_), BoardList{&board(1)});
  board(2).changes().note_partly_sent();
  const BoardList pending = boards_with_pending_changes(set_);
  EXPECT_EQ(pending, (BoardList{&board(1), &board(2)}));

  CloseChanges logic = logic_for(pending);
  board(1).changes().note_editor_captured();  // later changes do not alter what the dialog shows
  // Row 0 is board 1 with an editor change only, and row 1 is board 2 with values sent but not
  // stored. The two flags are independent, so each row must show exactly one of them.
  ASSERT_EQ(logic.rows().size(), 2u);
  EXPECT_TRUE(logic.rows()[0].ui_dirty);
  EXPECT_FALSE(logic.rows()[0].eeprom_dirty);
  EXPECT_FALSE(logic.rows()[1].ui_dirty);
  EXPECT_TRUE(logic.rows()[1].eeprom_dirty);
  EXPECT_EQ(logic.selected_panels(), pending) << "every board starts ticked";
  logic.set_selected(0, false);
  logic.set_selected(7, false);  // no such row: ignored
  EXPECT_EQ(logic.selected_panels(), BoardList{&board(2)});
  EXPECT_EQ(logic.result(), CloseResult::kNone);
}

TEST_F(CloseProcedure, EverySaveActionWarnsAndStaysWhenNoBoardIsTicked) {
  // Both kinds of change are set, so each of the three actions would have work to do if the board
  // were ticked.
  board(0).changes().note_edited();
  board(0).changes().note_partly_sent();
  for (auto action :
       {&CloseChanges::on_save_eeprom, &CloseChanges::on_save_ini, &CloseChanges::on_save_both}) {
    prompter_.clear();
    // A file name is queued on purpose: an action that got as far as the file dialog would create
    // x.ini, and the check after the loop would catch it.
    prompter_.file_names = {dir_.filePath("x.ini")};
    CloseChanges logic = logic_for({&board(0)});
    logic.set_selected(0, false);
    EXPECT_FALSE((logic.*action)());
    EXPECT_EQ(messages(), QStringList{"warning: Save | No board selected."});
    EXPECT_EQ(logic.result(), CloseResult::kNone);
  }
  EXPECT_FALSE(QFile::exists(dir_.filePath("x.ini")));
  EXPECT_TRUE(board(0).changes().eeprom_dirty());
}

TEST_F(CloseProcedure, EepromSaveCountsOnlyBoardsWithUnsavedParametersOnTheBoard) {
  board(0).params().v_kp1.set("9");       // editor changes only: nothing to store
  board(2).changes().note_partly_sent();  // disconnected: its save fails with its own warning
  CloseChanges logic = logic_for(boards_with_pending_changes(set_));
  // The action returns true and the close proceeds even though a board failed. Board 2 is the one
  // error, while board 0 has nothing waiting on the board and counts neither as OK nor as an
  // error.
  EXPECT_TRUE(logic.on_save_eeprom());
  EXPECT_EQ(messages(),
            (QStringList{"warning: Connection required | Connect to COM first.",
                         "information: EEPROM | EEPROM save completed. OK: 0, errors: 1."}));
  EXPECT_EQ(logic.result(), CloseResult::kProceed);

  prompter_.clear();
  // With no board to store, the action still finishes and reports 0 and 0 rather than warning,
  // because a board is ticked.
  CloseChanges edits_only = logic_for({&board(0)});
  EXPECT_TRUE(edits_only.on_save_eeprom());
  EXPECT_EQ(messages(),
            QStringList{"information: EEPROM | EEPROM save completed. OK: 0, errors: 0."});
}

TEST_F(CloseProcedure, IniSaveWritesTheTickedBoardsOrKeepsTheDialogWhenNoFileWasWritten) {
  board(0).params().v_kp1.set("9");
  board(1).params().v_kp1.set("8");
  CloseChanges logic = logic_for(boards_with_pending_changes(set_));
  // No file name is queued, so the prompter acts like a user who cancels. The result stays kNone,
  // which leaves the same object usable for the second attempt below.
  EXPECT_FALSE(logic.on_save_ini()) << "file dialog cancelled";
  EXPECT_EQ(messages(), QStringList{"save: Save INI (all Arduino) | "});
  EXPECT_EQ(logic.result(), CloseResult::kNone);

  prompter_.clear();
  logic.set_selected(0, false);
  prompter_.file_names = {dir_.filePath("b2.ini")};
  EXPECT_TRUE(logic.on_save_ini());
  EXPECT_EQ(messages(), (QStringList{"save: Save INI (all Arduino) | ",
                                     "information: INI | INI save completed."}));
  EXPECT_EQ(logic.result(), CloseResult::kProceed);
  QFile f(dir_.filePath("b2.ini"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Line ends are brought to LF first, so the search for "\nkp = 8\n" does not depend on which
  // line ends the file was written with.
  const QByteArray text = test::lf_lines(f.readAll());
  // Section names count boards from 1, so board(1) is written as Board2.
  EXPECT_TRUE(text.contains("[Board2.Motor1]\nkp = 8\n"));
  EXPECT_FALSE(text.contains("[Board1."));
  // Only the board that went into the file loses its editor flag. The unticked board 0 keeps its
  // flag, since its edit has been saved nowhere.
  EXPECT_TRUE(board(0).changes().ui_dirty());
  EXPECT_FALSE(board(1).changes().ui_dirty());
}

TEST_F(CloseProcedure, SaveBothStopsBeforeTheEepromWhenNoFileWasWritten) {
  board(2).changes().note_partly_sent();
  CloseChanges logic = logic_for({&board(2)});
  // Board 2 is not connected, so reaching the EEPROM step would add a connection warning. A
  // message list with just the file dialog proves that the action stopped earlier.
  EXPECT_FALSE(logic.on_save_both());
  EXPECT_EQ(messages(), QStringList{"save: Save INI (all Arduino) | "}) << "no EEPROM warning";

  prompter_.clear();
  prompter_.file_names = {dir_.filePath("b3.ini")};
  // Switched after logic was built, so the second run also shows that texts are looked up when a
  // prompt opens and not stored in the constructor.
  set_.language().set_language("pl");
  EXPECT_TRUE(logic.on_save_both());
  // Saving both gives one combined summary in place of the separate INI and EEPROM ones. The file
  // was written and the one board failed, hence "INI: OK" with 0 OK and 1 error.
  EXPECT_EQ(
      messages(),
      (QStringList{"save: Zapisz INI (wszystkie Arduino) | ",
                   "warning: Wymagane połączenie | Najpierw połącz się z portem COM.",
                   "information: Zapis | Zapis zakończony. INI: OK. EEPROM OK: 0, błędy: 1."}));
  EXPECT_EQ(logic.result(), CloseResult::kProceed);
}

// A complete set as a board would report it, with `changes` (key, text) applied over it.
ParamSet board_values(std::initializer_list<std::pair<const char*, const char*>> changes = {}) {
  ParamSet p;
  // Fills every known key with 10 so that the set has no gaps. A key that a test does not override
  // therefore shows 10 as the board's value, as in lim2 10 → 20.
  for (const QString& key : kParamKeys) p.set(key, QStringLiteral("10"));
  for (const auto& [key, text] : changes) p.set(QLatin1String(key), QLatin1String(text));
  return p;
}

TEST(EepromSaveReview, FollowsTheSavesOwnDecisionsAndSplitsSafeFromRiskyChanges) {
  using Kind = EepromSavePlan::Kind;
  const ParamSet base = board_values({{"kp1", "400"}, {"pwmmax1", "100"}});
  // Changes seven keys against base. Three of them (kp1, pwmmax1, lim2) are expected in sent and
  // four (ks1, pwmrev1, fpwm_khz, fpid_div) in left_out.
  const ParamSet edited = board_values({{"kp1", "500"},
                                        {"pwmmax1", "200"},
                                        {"ks1", "3"},
                                        {"pwmrev1", "9"},
                                        {"lim2", "20"},
                                        {"fpwm_khz", "20"},
                                        {"fpid_div", "4"}});
  ParamSet partial = base;
  partial.remove("clip2");  // a baseline that lacks a key: its change shows no board value
  // The first fields are the inputs of plan_eeprom_save and the last three the expected plan. The
  // lists are compared as vectors, so the order of the changes counts too.
  struct Case {
    const char* name;
    bool connected;
    std::optional<ParamSet> baseline;
    Collected editor;
    Kind kind;
    std::vector<ParamChange> sent;
    std::vector<ParamChange> left_out;
  };
  // Outside kSend both lists must be empty, even where the editor holds the seven changes: the
  // plan then gives a reason and not a partial list.
  const Case cases[] = {
      {"unchanged", true, base, {base, {}, {}}, Kind::kSend, {}, {}},
      {"safe and risky",
       true,
       base,
       {edited, {}, {}},
       Kind::kSend,
       {{"kp1", "400", "500"}, {"pwmmax1", "100", "200"}, {"lim2", "10", "20"}},
       {{"ks1", "10", "3"},
        {"pwmrev1", "10", "9"},
        {"fpwm_khz", "10", "20"},
        {"fpid_div", "10", "4"}}},
      {"key missing from the baseline",
       true,
       partial,
       {base, {}, {}},
       Kind::kSend,
       {{"clip2", "", "10"}},
       {}},
      {"not connected", false, base, {edited, {}, {}}, Kind::kNotConnected, {}, {}},
      {"invalid editor",
       true,
       base,
       {edited, {"kp2: not an int"}, {{"param_not_int", {{"key", "kp2"}}}}},
       Kind::kInvalidEditor,
       {},
       {}},
      {"no baseline", true, std::nullopt, {edited, {}, {}}, Kind::kNoBaseline, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EepromSavePlan plan = plan_eeprom_save("Board 2", c.connected, c.baseline, c.editor);
    EXPECT_EQ(plan.board, "Board 2");
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.sent, c.sent);
    EXPECT_EQ(plan.left_out, c.left_out);
    EXPECT_EQ(plan.invalid, c.editor.problems);
    // An invalid editor counts as having edits although its lists are empty. A board that is not
    // connected or has no baseline does not, even if its editor differs.
    EXPECT_EQ(plan.has_edits(),
              !c.sent.empty() || !c.left_out.empty() || c.kind == Kind::kInvalidEditor);
  }
}

TEST_F(CloseProcedure, ReviewTextSaysForEveryBoardWhatIsSentWhatIsLeftOutAndWhy) {
  using Kind = EepromSavePlan::Kind;
  // One plan for each form of the text. Board 2 has only a risky change with no known board value,
  // and Board 6 has two problems that must be joined in one line.
  const std::vector<EepromSavePlan> plans = {
      {"Board 1",
       Kind::kSend,
       {{"kp1", "400", "500"}, {"pwmmax1", "100", "200"}},
       {{"ks1", "1", "3"}},
       {}},
      {"Board 2", Kind::kSend, {}, {{"fpid_div", "", "4"}}, {}},
      {"Board 3", Kind::kSend, {}, {}, {}},
      {"Board 4", Kind::kNotConnected, {}, {}, {}},
      {"Board 5", Kind::kNoBaseline, {}, {}, {}},
      {"Board 6",
       Kind::kInvalidEditor,
       {},
       {},
       {{"param_not_int", {{"key", "kp1"}}},
        {"param_dependency", {{"left", "a"}, {"op", ">"}, {"right", "b"}}}}},
  };
  const QString text = describe_eeprom_save(
      plans, [this](const QString& key) { return set_.translate(key, QString()); });
  // A board in kSend can take two lines. Board 2 gets "only sav" because nothing of its is sent,
  // and then a second line for the risky key, where a dash stands for the missing board value.
  EXPECT_EQ(text,
            "These changes are sent first (key, board's value \u2192 editor's value), then the "
            "boards store their parameters (sav):\n"
            "\n"
            "Board 1: kp1 400 \u2192 500, pwmmax1 100 \u2192 200\n"
            "Board 1, not sent (risky: only SHIFT + Apply sends them; they stay unsaved): ks1 1 "
            "\u2192 3\n"
            "Board 2: no changes to send, only sav.\n"
            "Board 2, not sent (risky: only SHIFT + Apply sends them; they stay unsaved): fpid_div "
            "\u2014 \u2192 4\n"
            "Board 3: no changes to send, only sav.\n"
            "Board 4: not connected, nothing is sent.\n"
            "Board 5: not read back from the board, nothing is sent.\n"
            "Board 6: invalid values (kp1: not an int; dependency: a > b), its edits are not "
            "sent.\n"
            "\n"
            "Send these changes and save? No: nothing is sent to any board and the program stays "
            "open.");
}

TEST_F(CloseProcedure, DecliningTheReviewSendsNothingWritesNoFileAndCancelsTheClose) {
  connect_with_unsent_edits(0);
  board(0).params().v_kp1.set("5");
  board(0).params().v_ks1.set("3");
  // Copied by value before the actions run, so that it can be compared later. A send that went
  // through would have moved the board's own baseline.
  const ParamSet baseline = *board(0).changes().baseline();
  const QString review =
      "These changes are sent first (key, board's value \u2192 editor's value), then the boards "
      "store their parameters (sav):\n\n"
      "Board 1: kp1 0 \u2192 5\n"
      "Board 1, not sent (risky: only SHIFT + Apply sends them; they stay unsaved): ks1 0 "
      "\u2192 3\n\n"
      "Send these changes and save? No: nothing is sent to any board and the program stays open.";
  for (auto action : {&CloseChanges::on_save_eeprom, &CloseChanges::on_save_both}) {
    prompter_.clear();
    prompter_.answers = {false};
    // Queued so that a file dialog would succeed if it opened. Saving both must ask for the review
    // first, or a declined review could leave a file behind.
    prompter_.file_names = {dir_.filePath("x.ini")};
    CloseChanges logic = logic_for(boards_with_pending_changes(set_));
    // Here true goes with kCancel: the dialog closes because the user has decided, but the program
    // must stay open with both dirty flags intact.
    EXPECT_TRUE((logic.*action)()) << "the dialog is finished";
    EXPECT_EQ(logic.result(), CloseResult::kCancel);
    EXPECT_EQ(messages(), QStringList{"yes_no: Save EEPROM | " + review})
        << "no file dialog, no send, no summary";
  }
  EXPECT_FALSE(QFile::exists(dir_.filePath("x.ini")));
  EXPECT_EQ(*board(0).changes().baseline(), baseline) << "no safe send ran";
  EXPECT_TRUE(board(0).changes().eeprom_dirty());
  EXPECT_TRUE(board(0).changes().ui_dirty());
}

TEST_F(CloseProcedure, ValuesThatMoveAfterTheReviewAreNotSent) {
  connect_with_unsent_edits(0);
  board(0).params().v_kp1.set("5");
  const ParamSet baseline = *board(0).changes().baseline();
  prompter_.answers = {true};
  bool edited = false;
  prompter_.while_open = [&] {  // the user's yes, then an edit before the saves run
    // std::exchange returns the old flag and sets it, so the edit happens the first time a prompt
    // is open and not again during the warning or the summary.
    if (!std::exchange(edited, true)) board(0).params().v_kp1.set("6");
  };
  CloseChanges logic = logic_for(boards_with_pending_changes(set_));
  EXPECT_TRUE(logic.on_save_eeprom());
  const QStringList seen = messages();
  ASSERT_EQ(seen.size(), 3);
  EXPECT_TRUE(seen[0].startsWith("yes_no: Save EEPROM | "));
  EXPECT_TRUE(seen[0].contains("Board 1: kp1 0 \u2192 5\n"));
  // The user agreed to kp1 0 → 5 but the editor now holds 6, so what would be sent no longer
  // matches the review. The board is skipped and counted as one error.
  EXPECT_EQ(seen[1],
            "warning: Save EEPROM | Board 1: its values changed after you confirmed; nothing was "
            "sent to it.");
  EXPECT_EQ(seen[2], "information: EEPROM | EEPROM save completed. OK: 0, errors: 1.");
  EXPECT_EQ(*board(0).changes().baseline(), baseline);
  EXPECT_TRUE(board(0).changes().eeprom_dirty());
}

TEST_F(CloseProcedure, ShutdownDisconnectsEveryBoardAndJoinsItsWorker) {
  // Weak pointers let the test watch the workers without keeping them alive; a shared_ptr here
  // would stop expired() from ever becoming true.
  std::vector<std::weak_ptr<SerialBoardWorker>> workers;
  // Board 1 is never connected, so the shutdown also has to cope with a board that has no
  // connection to close.
  for (int i : {0, 2}) {
    board(i).var_mode.set("Manual");
    board(i).var_com_num.set(QString::number(210 + i));
    board(i).connect();
    workers.push_back(board(i).worker());
  }
  shutdown_boards(set_);
  // Checked straight after the call with no waiting, so shutdown_boards must have finished its
  // work by the time it returns.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(board(i).connected());
    EXPECT_EQ(board(i).connection_state(), ConnectionState::kDisconnected) << i;
  }
  for (const auto& w : workers) EXPECT_TRUE(w.expired()) << "the worker thread was joined";
}

}  // namespace
}  // namespace velmarin
