// The main window driven as a user would, against one board on a real serial port: COM number,
// Connect, the full read-back, an edit applied as a safe change, Save EEPROM, Disconnect, close.
// What reached the board is audited from the board simulator's receive log. The port and the log
// come from the environment (VELMARIN_E2E_COM, VELMARIN_E2E_RX), so the same test runs on Linux
// against a pseudo-terminal and on Windows, under Wine, through the Win32 serial API to the same
// simulator (scripts/test-windows.sh); without them it is skipped.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/app.h"
#include "board/board_controller.h"
#include "link/frame.h"
#include "profiles/close_procedure.h"
#include "support/config_home.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"
#include "ui/board_panel.h"
#include "ui/tuning_card.h"

namespace velmarin {
namespace {

// The simulator's receive log (ts_ms,id,v1,v2), read requests left out.
std::vector<Frame> commands_in(const QString& path) {
  std::vector<Frame> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  f.readLine();  // header
  while (!f.atEnd()) {
    const QList<QByteArray> cols = f.readLine().trimmed().split(',');
    if (cols.size() != 4) continue;
    const Frame fr{static_cast<std::uint8_t>(cols[1].toInt()),
                   static_cast<std::uint8_t>(cols[2].toInt()),
                   static_cast<std::uint8_t>(cols[3].toInt())};
    if (!(fr.id == 'r' && fr.v1 == 'd')) out.push_back(fr);
  }
  return out;
}

Frame word(char id, int value) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value & 0xFF)};
}

QPushButton* button(BoardPanel& panel, const char* key) {
  return panel.findChild<QPushButton*>(QLatin1String(key));
}

TEST(SerialEndToEnd, ConnectReadBackApplySaveDisconnectClose) {
  const QString com = qEnvironmentVariable("VELMARIN_E2E_COM");
  const QString rx_log = qEnvironmentVariable("VELMARIN_E2E_RX");
  if (com.isEmpty() || rx_log.isEmpty()) GTEST_SKIP() << "VELMARIN_E2E_COM/_RX not set";
  test::TempLogs logs;
  test::TempConfigHome config_home;
  test::ScriptedPrompter prompter;
  prompter.answers = {true};  // Save EEPROM: yes
  QStringList arduino;
  const std::size_t commands_at_start = commands_in(rx_log).size();
  {
    App app(&prompter, "en");
    app.show();
    BoardPanel& panel = *app.panel(0);
    BoardController& board = panel.board();
    QObject::connect(&board.var_arduino_status(), &ObservableText::written,
                     [&](const QString& text) { arduino << text; });

    panel.com_entry()->setFocus();
    panel.com_entry()->selectAll();
    QTest::keyClicks(panel.com_entry(), com);
    QTest::keyClick(panel.com_entry(), Qt::Key_Tab);
    QTest::mouseClick(button(panel, "btn_connect"), Qt::LeftButton);
    ASSERT_TRUE(test::wait_until(
        [&] { return arduino.contains(QStringLiteral("Arduino: Read-Back: OK (16/16)")); }, 15000))
        << arduino.join(u" | ").toStdString();
    const std::size_t before = commands_in(rx_log).size();

    // Ki of motor 1 one up (down at the top): the motor's gains go out as one safe group.
    ParamFields& p = board.params();
    const int kp = p.v_kp1.get().toInt(), ki = p.v_ki1.get().toInt(), kd = p.v_kd1.get().toInt();
    const int new_ki = ki < 1000 ? ki + 1 : ki - 1;
    const TuningCard::Cell* ki1 = panel.tuning_card()->cell(QStringLiteral("ki1"), 1);
    ASSERT_TRUE(ki1);
    ki1->entry->setFocus();
    ki1->entry->selectAll();
    QTest::keyClicks(ki1->entry, QString::number(new_ki));
    QTest::keyClick(ki1->entry, Qt::Key_Return);
    ASSERT_TRUE(test::wait_until([&] { return panel.apply_button()->isEnabled(); }, 5000));
    QTest::mouseClick(panel.apply_button(), Qt::LeftButton);
    ASSERT_TRUE(test::wait_until(
        [&] { return !board.readback().busy() && commands_in(rx_log).size() >= before + 3; },
        15000));

    QTest::mouseClick(button(panel, "btn_save_eeprom"), Qt::LeftButton);
    // The save counts once the board's answers confirm it (a read-back after a pause).
    ASSERT_TRUE(test::wait_until(
        [&] { return !board.changes().eeprom_dirty() && !board.readback().busy(); }, 15000))
        << arduino.join(u" | ").toStdString();
    QTest::mouseClick(button(panel, "btn_disconnect"), Qt::LeftButton);
    ASSERT_TRUE(test::wait_until([&] { return board.worker() == nullptr; }, 5000));
    EXPECT_FALSE(board.changes().ui_dirty()) << "the applied edit is the board's value now";
    // Anything still pending is answered "close without saving" rather than waiting for a user.
    bool asked = false;
    app.set_close_dialog_runner([&](CloseChanges&) {
      asked = true;
      return std::optional<CloseResult>(CloseResult::kCloseNoSave);
    });
    app.close();
    test::pump_for(200);
    EXPECT_FALSE(asked) << "nothing was left unsaved, so closing asks nothing";

    const std::vector<Frame> all = commands_in(rx_log);
    const std::vector<Frame> sent(all.begin() + static_cast<long>(before), all.end());
    const std::vector<Frame> expected = {word('D', kp), word('G', new_ki), word('J', kd),
                                         Frame{'s', 'a', 'v'}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(before, commands_at_start) << "nothing but reads before the apply";
  }
}

}  // namespace
}  // namespace velmarin
