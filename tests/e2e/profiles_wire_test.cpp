// INI profiles and the close procedure against the simulator: what reaches the board, audited
// from its receive log.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "board/board_set.h"
#include "profiles/all_boards_ini.h"
#include "profiles/close_procedure.h"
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
  EXPECT_FALSE(board().changes().ini_loaded_pending);
  EXPECT_TRUE(prompter_.asked.empty());
}

TEST_F(ProfilesOnTheWire, EepromSaveFromTheCloseDialogReachesTheBoardBeforeShutdown) {
  board().params().v_kp1.set("450");
  test::settle_board(board(), 50);
  board().apply().apply_click(false);  // in working memory, not yet stored
  ASSERT_TRUE(test::wait_until([&] { return commands().size() >= 3; }, 5000));
  ASSERT_TRUE(board().changes().eeprom_dirty);
  board().params().v_kd1.set("1300");
  test::settle_board(board(), 50);

  CloseChanges logic(
      boards_with_pending_changes(set_), prompter_,
      [this](const QString& k, const QString& d) { return set_.translate(k, d); },
      [this](const BoardList& b) { return ini_.save_all_profiles_prompt(b); });
  ASSERT_EQ(logic.rows().size(), 1u);
  ASSERT_TRUE(logic.on_save_eeprom());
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

}  // namespace
}  // namespace velmarin
