#pragma once

#include <QStringList>
#include <memory>

#include "board/board_controller.h"
#include "board/params/wire.h"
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

  // The command frames the board has received once everything queued before this call has
  // reached it: a read request for an id no board knows goes out behind those frames (the worker
  // keeps queue order) and is waited for. This proves "nothing else was sent" without a pause.
  std::vector<Frame> commands_after_sync(int ms = 8000) {
    auto worker = board->worker();
    if (worker && worker->send(wire::read_request(kSyncId))) {
      const std::size_t want = ++syncs_;
      const bool arrived = wait_until([&] { return syncs_received() >= want; }, ms);
      EXPECT_TRUE(arrived) << "the sync request never reached the board";
    }
    return commands();
  }
  // Commands received after the first `from` ones (see commands_after_sync).
  std::vector<Frame> new_commands_after_sync(std::size_t from) {
    const std::vector<Frame> all = commands_after_sync();
    return from >= all.size()
               ? std::vector<Frame>{}
               : std::vector<Frame>(all.begin() + static_cast<long>(from), all.end());
  }

  TempLogs logs;
  ScriptedPrompter prompter;
  std::unique_ptr<BoardController> board;
  QStringList arduino;

 private:
  static constexpr char kSyncId = '#';
  std::size_t syncs_received() const {
    std::size_t n = 0;
    for (const Frame& fr : sim_.received(com_))
      n += fr.id == 'r' && fr.v1 == 'd' && fr.v2 == kSyncId;
    return n;
  }

  int com_;
  std::size_t syncs_ = 0;
  BoardSimProcess sim_;
};

}  // namespace velmarin::test
