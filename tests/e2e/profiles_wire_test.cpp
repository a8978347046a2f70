// INI profiles and the close procedure against the simulator: what reaches the board, audited
// from its receive log.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "board/board_set.h"
#include "board/params/wire.h"
#include "profiles/all_boards_ini.h"
#include "profiles/close_procedure.h"
#include "profiles/copying.h"
#include "support/board_fixture.h"
#include "support/boardsim_process.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

constexpr int kCom = 51;

Frame word(char id, int value) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value & 0xFF)};
}

// Board 1 of a full board set connected to a simulated board and read back (its baseline is the
// simulator's image: Kp/Ki/Kd of motor 1 are 400/40/1200).
class ProfilesOnTheWire : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.ok()) << sim_.error();
    BoardController& b = board();
    QObject::connect(&b.var_arduino_status(), &ObservableText::written,
                     [this](const QString& t) { arduino_ << t; });
    b.var_com_num.set(QString::number(kCom));
    b.connect();
    ASSERT_TRUE(
        test::wait_until([&] { return arduino_.contains("Arduino: Read-Back: OK (16/16)"); }, 8000))
        << arduino_.join(" | ").toStdString();
    test::settle_board(b, 150);
    ASSERT_EQ(b.apply().state(), ApplyState::NO_CHANGES);
  }

  BoardController& board() { return set_.board(0); }
  // Frames the board received other than read requests.
  std::vector<Frame> commands() const {
    std::vector<Frame> out;
    for (const Frame& f : sim_.received(kCom)) {
      if (!(f.id == 'r' && f.v1 == 'd')) out.push_back(f);
    }
    return out;
  }
  void load(const QByteArray& text) {
    const QString path = dir_.filePath("profile.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    ASSERT_TRUE(ini_.load_all_profiles_from(path));
    test::settle_board(board(), 300);
  }

  test::TempLogs logs_;
  test::BoardSimProcess sim_{{"--com", QString::number(kCom)}};
  test::ScriptedPrompter prompter_;
  QStringList arduino_;  // outlives the boards, which write their last status when they go
  BoardSet set_{&prompter_, "en"};
  AllBoardsIni ini_{set_, prompter_, "Velmarin", "2.0.0"};
  QTemporaryDir dir_;
};

TEST_F(ProfilesOnTheWire, LoadingSendsNothingAndTheLoadedValuesWaitForApply) {
  load("[Board1.Motor1]\nkp = 2.00\n");
  EXPECT_EQ(board().params().v_kp1.get(), "2.00");
  EXPECT_EQ(board().apply().state(), ApplyState::INVALID);
  EXPECT_EQ(board().apply().badge_text(), "BL:yes INI:yes INVALID");

  load("[Board1.Motor1]\nkp = 450\n");
  EXPECT_EQ(board().apply().state(), ApplyState::READY_SAFE);
  EXPECT_EQ(board().changes().pending_keys(), QSet<QString>{"kp1"});
  test::pump_for(300);
  EXPECT_TRUE(commands().empty()) << "a load sends nothing, connected or not";

  board().apply().apply_click(false);
  ASSERT_TRUE(test::wait_until([&] { return commands().size() >= 3; }, 5000));
  test::pump_for(300);
  EXPECT_EQ(commands(), (std::vector<Frame>{word('D', 450), word('G', 40), word('J', 1200)}));
  EXPECT_FALSE(board().changes().ini_loaded_pending());
  EXPECT_TRUE(prompter_.asked.empty());
}

TEST_F(ProfilesOnTheWire, EepromSaveFromTheCloseDialogReachesTheBoardBeforeShutdown) {
  board().params().v_kp1.set("450");
  test::settle_board(board(), 50);
  board().apply().apply_click(false);  // in working memory, not yet stored
  ASSERT_TRUE(test::wait_until([&] { return commands().size() >= 3; }, 5000));
  ASSERT_TRUE(board().changes().eeprom_dirty());
  board().params().v_kd1.set("1300");
  test::settle_board(board(), 50);

  CloseChanges logic(
      boards_with_pending_changes(set_), prompter_,
      [this](const QString& k, const QString& d) { return set_.translate(k, d); },
      [this](const BoardList& b) { return ini_.save_all_profiles_prompt(b); });
  ASSERT_EQ(logic.rows().size(), 1u);
  prompter_.answers = {true};  // the unapplied Kd edit is shown before it is sent
  ASSERT_TRUE(logic.on_save_eeprom());
  ASSERT_EQ(prompter_.asked.size(), 2u);
  EXPECT_EQ(prompter_.asked[0].kind, "yes_no");
  EXPECT_TRUE(prompter_.asked[0].text.contains("\nBoard 1: kd1 1200 \u2192 1300\n"))
      << prompter_.asked[0].text.toStdString();
  std::weak_ptr<SerialBoardWorker> worker = board().worker();
  shutdown_boards(set_);
  EXPECT_TRUE(worker.expired());

  ASSERT_TRUE(test::wait_until([&] { return commands().size() >= 7; }, 5000));
  test::pump_for(200);
  EXPECT_EQ(commands(),
            (std::vector<Frame>{word('D', 450), word('G', 40), word('J', 1200), word('D', 450),
                                word('G', 40), word('J', 1300), Frame{'s', 'a', 'v'}}));
  ASSERT_FALSE(prompter_.asked.empty());
  EXPECT_EQ(prompter_.asked.back().text, "EEPROM save completed. OK: 1, errors: 0.");
  EXPECT_EQ(sim_.param(kCom, "kd1"), 1300);
}

Frame pair(char id, int a, int b) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(a),
          static_cast<std::uint8_t>(b)};
}

// Boards 1 and 2 of a board set, each connected to its own simulated board and read back; Board
// 2's board holds other values than Board 1's. Board 3 is not connected.
class CloseSaveOnTheWire : public ::testing::Test {
 protected:
  static constexpr int kCom1 = 53;
  static constexpr int kCom2 = 54;

  void SetUp() override {
    ASSERT_TRUE(sim_.ok()) << sim_.error();
    for (int i : {0, 1}) {
      set_.board(i).var_com_num.set(QString::number(i == 0 ? kCom1 : kCom2));
      set_.board(i).connect();  // Monitor: a read-back follows
    }
    for (int i : {0, 1}) {
      ASSERT_TRUE(test::wait_until([&] { return set_.board(i).changes().has_baseline(); }, 8000));
      test::settle_board(set_.board(i), 150);
      ASSERT_EQ(set_.board(i).apply().state(), ApplyState::NO_CHANGES);
    }
  }

  CloseChanges close_logic() {
    return CloseChanges(
        boards_with_pending_changes(set_), prompter_,
        [this](const QString& k, const QString& d) { return set_.translate(k, d); },
        [this](const BoardList& b) { return ini_.save_all_profiles_prompt(b); });
  }
  // Board 2's command frames once everything queued before has reached it: a read request for an
  // id no board knows goes out behind them (the worker keeps queue order) and is waited for.
  std::vector<Frame> board2_commands_after_sync() {
    auto count_syncs = [this] {
      int n = 0;
      for (const Frame& f : sim_.received(kCom2)) n += f.id == 'r' && f.v1 == 'd' && f.v2 == '#';
      return n;
    };
    const int want = count_syncs() + 1;
    auto worker = set_.board(1).worker();
    EXPECT_TRUE(worker && worker->send(wire::read_request('#')));
    EXPECT_TRUE(test::wait_until([&] { return count_syncs() >= want; }, 8000));
    std::vector<Frame> out;
    for (const Frame& f : sim_.received(kCom2)) {
      if (!(f.id == 'r' && f.v1 == 'd')) out.push_back(f);
    }
    return out;
  }

  test::TempLogs logs_;
  test::BoardSimProcess sim_{{"--com", QString::number(kCom1), "--com", QString::number(kCom2),
                              "--param", "kp1=300", "--param", "pwmmax1=190", "--param", "lim2=30",
                              "--param", "ks1=3"}};
  test::ScriptedPrompter prompter_;
  BoardSet set_{&prompter_, "en"};
  AllBoardsIni ini_{set_, prompter_, "Velmarin", "2.0.0"};
};

// The rig's case: a board with values applied but not stored receives a copy of another board;
// the close dialog's EEPROM save shows exactly what it will send and sends nothing on a "no".
TEST_F(CloseSaveOnTheWire, ACopiedBoardIsSavedOnlyAfterItsChangesWereShown) {
  BoardController& b2 = set_.board(1);
  b2.params().v_kd2.set("1000");
  test::settle_board(b2, 50);
  b2.apply().apply_click(false);  // in working memory, not yet stored
  const std::vector<Frame> applied{word('E', 420), word('H', 30), word('K', 1000)};
  ASSERT_EQ(board2_commands_after_sync(), applied);
  // The apply counts once the board's read-back confirmed it; until then kd2 is still pending.
  ASSERT_TRUE(test::wait_until(
      [&] { return !b2.readback_active() && b2.apply().state() == ApplyState::NO_CHANGES; }));
  ASSERT_TRUE(b2.changes().eeprom_dirty());

  copy_board_to(set_, set_.board(0), "all");
  test::settle_board(b2, 50);
  EXPECT_TRUE(prompter_.asked.empty()) << "no destination had edits of its own";
  EXPECT_EQ(set_.board(0).var_profile_status().get(), "Profile: Copied to Board 2, Board 3");

  const QString review =
      "These changes are sent first (key, board's value \u2192 editor's value), then the boards "
      "store their parameters (sav):\n\n"
      "Board 2: kp1 300 \u2192 400, kd2 1000 \u2192 1100, pwmmax1 190 \u2192 200, lim2 30 "
      "\u2192 35\n"
      "Board 2, not sent (risky: only SHIFT + Apply sends them; they stay unsaved): ks1 3 "
      "\u2192 1\n\n"
      "Send these changes and save? No: nothing is sent to any board and the program stays open.";
  CloseChanges declined = close_logic();
  ASSERT_EQ(declined.rows().size(), 2u);  // Board 2, and Board 3 with editor changes only
  prompter_.answers = {false};
  EXPECT_TRUE(declined.on_save_eeprom());
  EXPECT_EQ(declined.result(), CloseResult::kCancel);
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].text, review);
  EXPECT_EQ(board2_commands_after_sync(), applied) << "a \"no\" sends nothing";
  const std::vector<Frame> to_source = sim_.received(kCom1);
  EXPECT_TRUE(std::all_of(to_source.begin(), to_source.end(), [](const Frame& f) {
    return f.id == 'r' && f.v1 == 'd';
  })) << "the source board is never written";

  prompter_.clear();
  prompter_.answers = {true};
  CloseChanges accepted = close_logic();
  EXPECT_TRUE(accepted.on_save_eeprom());
  EXPECT_EQ(accepted.result(), CloseResult::kProceed);
  ASSERT_EQ(prompter_.asked.size(), 2u);
  EXPECT_EQ(prompter_.asked[0].text, review);
  EXPECT_EQ(prompter_.asked[1].text, "EEPROM save completed. OK: 1, errors: 0.");
  // Each group goes out whole: the gain frames of a motor carry its unchanged gains too.
  std::vector<Frame> expected = applied;
  for (const Frame& f :
       {word('D', 400), word('G', 40), word('J', 1200), word('E', 420), word('H', 30),
        word('K', 1100), pair('P', 50, 200), pair('T', 35, 90), Frame{'s', 'a', 'v'}}) {
    expected.push_back(f);
  }
  EXPECT_EQ(board2_commands_after_sync(), expected);
  EXPECT_EQ(sim_.param(kCom2, "ks1"), 3) << "the risky change stayed behind";
  EXPECT_EQ(sim_.param(kCom2, "kp1"), 400);
}

}  // namespace
}  // namespace velmarin
