#pragma once

#include <QStringList>
#include <memory>

#include "board/board_controller.h"
#include "support/boardsim_process.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin::test {

// A board controller connected to one simulated board. Records every text of the Arduino line.
class SimBoard {
 public:
  // `sim_args` go to the simulator after "--com <com>".
  SimBoard(int com, const QStringList& sim_args = {},
           const QString& mode = QStringLiteral("Monitor"))
      : com_(com), sim_(QStringList{"--com", QString::number(com)} + sim_args) {
    BoardEnvironment env;
    env.prompter = &prompter;
    board = std::make_unique<BoardController>(QStringLiteral("Board 1"), env);
    board->var_mode.set(mode);
    board->var_com_num.set(QString::number(com));
    QObject::connect(&board->var_arduino_status(), &ObservableText::written,
                     [this](const QString& text) { arduino << text; });
    pump_for(100);
  }
  ~SimBoard() { board.reset(); }

  bool sim_ok() const { return sim_.ok(); }
  QString sim_error() const { return sim_.error(); }
  BoardSimProcess& sim() { return sim_; }
  ParamFields& f() { return board->params(); }

  // Connects; in Monitor waits for the read-back to end. True when it ended with `expect`.
  bool connect_and_read_back(
      const QString& expect = QStringLiteral("Arduino: Read-Back: OK (16/16)")) {
    board->connect();
    return wait_until([&] { return arduino.contains(expect); }, 8000);
  }

  // Frames the board received other than read requests.
  std::vector<Frame> commands() const {
    std::vector<Frame> out;
    for (const Frame& fr : sim_.received(com_)) {
      if (!(fr.id == 'r' && fr.v1 == 'd')) out.push_back(fr);
    }
    return out;
  }
  // Waits until the board has received at least `n` command frames.
  bool wait_commands(std::size_t n, int ms = 5000) {
    return wait_until([&] { return commands().size() >= n; }, ms);
  }

  TempLogs logs;
  ScriptedPrompter prompter;
  std::unique_ptr<BoardController> board;
  QStringList arduino;

 private:
  int com_;
  BoardSimProcess sim_;
};

}  // namespace velmarin::test
