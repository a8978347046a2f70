#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "board/board_controller.h"
#include "link/raw_frame_log.h"
#include "support/baseline.h"
#include "support/log_lines.h"
#include "support/port_dir.h"
#include "support/pty_sink.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin::test {

// A board controller with a scripted prompter, its logs in a temporary folder and a port folder
// of its own. `connect_board` connects to a port that opens and swallows every frame without
// answering (frames are accepted, logged TXQ and written); `connect_missing_port` to one that
// never opens (every frame is refused, logged TX_DROP). Tests that need a board that answers
// start the simulator in the port folder instead.
// Runs the event loop for `ms`, then until the board has no debounced work waiting.
inline void settle_board(BoardController& board, int ms = 250) {
  pump_for(ms);
  wait_until(
      [&] { return !board.apply().evaluation_pending() && !board.changes().highlight_pending(); },
      10000);
}

class BoardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    BoardEnvironment env;
    env.prompter = &prompter_;
    env.other_boards_pending = [this](const BoardController*) { return other_boards_; };
    board_ = std::make_unique<BoardController>("Board 1", env);
    inject_baseline();
    settle_board(*board_, 0);
  }
  void TearDown() override {
    board_.reset();
    sink_.reset();
  }

  BoardController& board() { return *board_; }
  ParamFields& f() { return board_->params(); }

  // Connects to a silent port that opens, waits until it is open and lets the deferred
  // evaluation run. Outside Monitor mode, so no automatic read-back starts.
  // `read_back`: a baseline is injected as if the board had been read back after connecting.
  void connect_board(int com = 201, bool read_back = true) {
    if (!sink_) sink_ = std::make_unique<PtySink>(ports_.path(), com);
    ASSERT_TRUE(sink_->ok());
    board_->var_mode.set(QStringLiteral("Manual"));
    board_->var_com_num.set(QString::number(com));
    board_->connect();
    ASSERT_TRUE(wait_until([&] { return board_->worker() && board_->worker()->port_open(); }));
    if (read_back) inject_baseline();  // connecting cleared it; nothing here answers
    settle();
  }
  void inject_baseline() { test::inject_baseline(*board_); }
  // Connects to a port nobody serves: the worker keeps retrying and refuses every frame.
  void connect_missing_port(int com = 202) {
    board_->var_mode.set(QStringLiteral("Manual"));
    board_->var_com_num.set(QString::number(com));
    board_->connect();
    settle();
  }
  // Lets debounced evaluations and highlight refreshes run (however slow the machine is).
  void settle(int ms = 250) { settle_board(*board_, ms); }

  // Messages of the apply-safe log, without their time stamps.
  QStringList apply_log() const { return apply_log_messages(*board_); }
  // Apply-safe log messages written after the first `skip` ones.
  QStringList apply_log_since(qsizetype skip) const { return apply_log().mid(skip); }

  // Rows of the board's raw frame log of one kind ("TXQ", "TX_DROP", ...), as "id,v1,v2,word".
  // Every frame a command hands to the worker leaves a TXQ or TX_DROP row, so these rows tell what
  // a command tried to send even when no board is there.
  QStringList raw_rows(const QString& kind) const {
    QStringList rows;
    for (const QString& line :
         file_lines(logs_.file(RawFrameLog::file_name_for(board_->board_name())))) {
      if (line.section(',', 1, 1) == kind) rows << line.section(',', 2);
    }
    return rows;
  }
  // Frames the board's commands handed to the worker, whether it took them or not.
  QStringList handed_to_worker() const { return raw_rows("TXQ") + raw_rows("TX_DROP"); }

  TempLogs logs_;
  PortDir ports_;
  ScriptedPrompter prompter_;
  QStringList other_boards_;
  std::unique_ptr<BoardController> board_;
  std::unique_ptr<PtySink> sink_;
};

}  // namespace velmarin::test
