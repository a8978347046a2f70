/*
 * Checks what a board's connection text says when its port cannot be opened: missing, held by
 * another board, or not a serial port. Each test prepares the port directory or the port list
 * first, then adds a board, which connects at once, and polls the text until the error shows. The
 * language and the port list reach the board as callbacks into the fixture, so a test can change
 * either while boards exist.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMutex>

#include "board/board_controller.h"
#include "support/log_lines.h"
#include "support/port_dir.h"
#include "support/pty_sink.h"
#include "support/qt_wait.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// A board whose port never opens, with the machine's port list and the language under the
// test's control.
class ConnectError : public ::testing::Test {
 protected:
  // Boards go first, while the mutex, port list and language that their callbacks read through the
  // fixture still exist.
  void TearDown() override { boards_.clear(); }

  BoardController& add_board(const QString& name, int com) {
    BoardEnvironment env;
    env.language = [this] { return language_; };
    // Returns a copy taken under the lock, so set_ports() cannot change the list while a board is
    // reading it.
    env.serial_ports = [this] {
      QMutexLocker lock(&ports_mutex_);
      return ports_;
    };
    // Held by pointer, so the reference returned for one board stays valid when adding another
    // makes the vector grow.
    boards_.push_back(std::make_unique<BoardController>(name, env));
    BoardController& board = *boards_.back();
    board.var_mode.set(QStringLiteral("Manual"));
    board.var_com_num.set(QString::number(com));
    board.connect();
    return board;
  }
  void set_ports(const QList<PresentPort>& ports) {
    QMutexLocker lock(&ports_mutex_);
    ports_ = ports;
  }
  static bool wait_for_text(BoardController& board, const QString& part) {
    return test::wait_until([&] { return board.var_conn.get().contains(part); }, 10000);
  }
  static QStringList port_log_lines(const BoardController& board) {
    return test::file_lines(board.apply_safe_log().path()).filter("serial ports present: ");
  }

  test::TempLogs logs_;
  test::PortDir ports_dir_;
  QString language_ = QStringLiteral("en");
  QMutex ports_mutex_;
  QList<PresentPort> ports_;
  std::vector<std::unique_ptr<BoardController>> boards_;
};

TEST_F(ConnectError, AMissingPortKeepsTheErrorAndAddsAHintAndThePortsHere) {
  // The second port has no description or serial number, so it is expected as a bare path without
  // parentheses.
  set_ports({{"/dev/ttyACM0", "Arduino Uno", "8573531"}, {"/dev/ttyUSB0", "", ""}});
  BoardController& board = add_board("Board 1", 12);
  ASSERT_TRUE(wait_for_text(board, "CONNECT ERROR"));
  const QString line = board.var_conn.get();
  // Only the start and the end are compared; what was tried in between is left open.
  EXPECT_TRUE(line.startsWith("Board 1: CONNECT ERROR: COM12 not found (tried ")) << line;
  EXPECT_TRUE(
      line.endsWith(" — No such port: check the cable and the COM number. — Serial ports "
                    "here: /dev/ttyACM0 (Arduino Uno, SN 8573531), /dev/ttyUSB0"))
      << line;

  // The full list goes to the apply-safe log once, and again only when it changes.
  ASSERT_TRUE(test::wait_until([&] { return port_log_lines(board).size() == 1; }));
  // There is no new connect() here: the board's own retries must pick up the emptied list.
  set_ports({});
  ASSERT_TRUE(wait_for_text(board, "No serial ports found on this computer."));
  ASSERT_TRUE(test::wait_until([&] { return port_log_lines(board).size() == 2; }));
  EXPECT_TRUE(port_log_lines(board)[0].endsWith(
      "serial ports present: /dev/ttyACM0 (Arduino Uno, SN 8573531), /dev/ttyUSB0"));
  // An empty list counts as a change too and is logged as "none".
  EXPECT_TRUE(port_log_lines(board)[1].endsWith("serial ports present: none"));
  test::pump_for(1600);  // two more failed opens with the same list: nothing new logged
  EXPECT_EQ(port_log_lines(board).size(), 2);
}

TEST_F(ConnectError, APortHeldByAnotherTabSaysSo) {
  test::PtySink sink(ports_dir_.path(), 31);
  ASSERT_TRUE(sink.ok());
  BoardController& first = add_board("Board 1", 31);
  // The first board must hold the port before the second tries it, or either could get it.
  ASSERT_TRUE(test::wait_until([&] { return first.worker() && first.worker()->port_open(); }));
  language_ = QStringLiteral("pl");
  BoardController& second = add_board("Board 2", 31);
  ASSERT_TRUE(wait_for_text(second, QString::fromUtf8("Płytka 2: BŁĄD POŁĄCZENIA: ")))
      << second.var_conn.get();
  EXPECT_TRUE(second.var_conn.get().contains(
      " — Port jest zajęty przez inny program lub inną kartę: zamknij go tam. — "))
      << second.var_conn.get();
}

TEST_F(ConnectError, SomethingThatIsNotASerialPortSaysSo) {
  QFile plain(ports_dir_.filePath("not_a_tty"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // The link makes COM40 exist, so the failure comes from opening a regular file, not from a
  // missing port.
  ASSERT_TRUE(QFile::link(plain.fileName(), ports_dir_.filePath("COM40")));
  BoardController& board = add_board("Board 1", 40);
  ASSERT_TRUE(wait_for_text(board, "CONNECT ERROR"));
  EXPECT_TRUE(board.var_conn.get().contains(
      " — This is not a serial port: check which device the COM number points to. — "))
      << board.var_conn.get();
}

}  // namespace
}  // namespace velmarin
