#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <vector>

#include "board/board_context.h"
#include "board/editing/change_tracker.h"
#include "board/editing/tuning_editor.h"
#include "board/params/params.h"
#include "board/params/wire.h"
#include "board/readback/readback.h"
#include "board/sending/apply_state.h"
#include "board/sending/board_commands.h"
#include "board/sending/safe_send.h"
#include "board/status_lines.h"
#include "link/frame.h"
#include "link/serial_board_worker.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin::test {

// A board's context without a controller or a link: it records every frame the parts hand to the
// worker (which takes them all, or refuses them all), every Arduino line and every apply-safe log
// message.
// "Connected" means a worker exists: a serial worker that is never started stands in for it, so
// the read-back can borrow its poll list, and nothing reaches a port.
class FakeBoardContext : public BoardContext {
 public:
  struct Handed {
    QByteArray frame;
    bool accepted = false;
  };

  explicit FakeBoardContext(Prompter& prompter) : prompter_(prompter) {
    QObject::connect(&status_.var_arduino_status, &ObservableText::written,
                     [this](const QString& text) { arduino << text; });
  }

  const QString& board_name() const override { return name_; }
  bool has_worker() const override { return connected; }
  std::shared_ptr<SerialBoardWorker> worker() const override {
    return connected ? worker_ : nullptr;
  }
  const QString& connection_port() const override { return port_; }
  int connection_baud() const override { return 500000; }
  bool send_word(char letter, long long value) override {
    return hand(wire::word_frame(letter, value));
  }
  bool send_byte_pair(char letter, long long v1, long long v2) override {
    return hand(wire::byte_pair_frame(letter, v1, v2));
  }
  bool send_command(const QByteArray& frame) override { return hand(frame); }
  Prompter& prompter() const override { return prompter_; }
  QString language() const override { return lang; }
  StatusLines& status() override { return status_; }
  void write_apply_safe_log(const QString& message) const override { apply_log << message; }

  // The frames handed over, accepted or not: a command as its text ("[sav]"), any other frame
  // as "[id v1 v2]" with the id a character and the values numbers ("[P 0 9]").
  QStringList frames() const {
    QStringList out;
    for (const Handed& h : handed) {
      const QByteArray& f = h.frame;
      const bool command = f == wire::save_command() || f == wire::enable_command();
      out << (command || f.size() != 5 ? QString::fromLatin1(f)
                                       : QStringLiteral("[%1 %2 %3]")
                                             .arg(QChar::fromLatin1(f[1]))
                                             .arg(static_cast<unsigned char>(f[2]))
                                             .arg(static_cast<unsigned char>(f[3])));
    }
    return out;
  }

  bool connected = false;
  bool refuse_frames = false;  // as a worker whose port is not open
  QString lang = QStringLiteral("en");
  std::vector<Handed> handed;
  QStringList arduino;  // every text of the Arduino line, in order
  mutable QStringList apply_log;

 private:
  // Without a worker a frame goes nowhere, as with the controller.
  bool hand(const QByteArray& frame) {
    if (!connected) return false;
    handed.push_back({frame, !refuse_frames});
    return handed.back().accepted;
  }

  const QString name_ = QStringLiteral("Board 1");
  const QString port_ = QStringLiteral("COM201");
  Prompter& prompter_;
  StatusLines status_;
  // Polls at the real rate (the read-back's waits depend on it); never started, so it polls
  // nothing.
  const std::shared_ptr<SerialBoardWorker> worker_ =
      std::make_shared<SerialBoardWorker>(BoardConfig{name_, port_, 500000}, [](const Frame&) {});
};

// The parts of one board, built in the controller's order and wired as it wires them.
struct BoardParts {
  BoardParts(BoardContext& board, std::function<QStringList()> other_boards_pending)
      : changes(board, params),
        tuning(board, params, changes),
        readback(board, params, changes, tuning),
        safe_send(board, params, changes, readback),
        commands(board, params, changes, readback, safe_send),
        apply(board, params, changes, readback, safe_send, commands,
              std::move(other_boards_pending)) {
    QObject::connect(&changes, &ChangeTracker::evaluation_requested, &apply, [this](int delay_ms) {
      if (delay_ms == ChangeTracker::kNow) {
        apply.eval_apply_state();
      } else {
        apply.schedule_apply_state_eval(delay_ms);
      }
    });
    QObject::connect(&commands, &BoardCommands::enabled, &apply, [this] { ++enabled; });
  }

  ParamFields params;
  ChangeTracker changes;
  TuningEditor tuning;
  Readback readback;
  SafeSend safe_send;
  BoardCommands commands;
  ApplyStateMachine apply;
  int enabled = 0;  // times the enable command was queued
};

// One board's parts on a fake context, with a scripted prompter and the logs in a temporary
// folder. Nothing here waits: the event loop never runs, so no timer fires by itself. What a timer
// would do later is done by calling its handler: settle() for the debounced evaluation and
// highlights, readback().timeout() for a read-back that waits in vain, end_save_pause() for an
// EEPROM save's pause. Answers reach the read-back as the worker thread hands them over.
class PartsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    inject_baseline();
    settle();
  }

  BoardParts& parts() { return parts_; }
  ParamFields& f() { return parts_.params; }
  ChangeTracker& changes() { return parts_.changes; }
  ApplyStateMachine& apply() { return parts_.apply; }
  Readback& readback() { return parts_.readback; }
  FakeBoardContext& ctx() { return ctx_; }
  QString arduino_line() { return ctx_.status().var_arduino_status.get(); }

  // What the controller does to the parts when it connects (outside Monitor, so no read-back
  // starts): a worker exists, nothing applied is known and the baseline is gone.
  // `read_back`: a baseline is injected as if the board had been read back after connecting.
  void connect_board(bool read_back = true) {
    ctx_.connected = true;
    changes().forget_applied();
    changes().clear_baseline();
    changes().schedule_pending_highlight(10);
    apply().schedule_apply_state_eval(10);
    if (read_back) inject_baseline();
    settle();
  }
  // What the controller does to the parts when it disconnects.
  void disconnect_board() {
    readback().abort();
    ctx_.connected = false;
    changes().clear_baseline();
    apply().schedule_apply_state_eval(10);
    changes().schedule_pending_highlight(10);
    settle();
  }
  // Stands in for a complete read-back of a board that holds what the editor shows.
  void inject_baseline() {
    changes().set_baseline(collect_params(f()).params);
    changes().note_editor_captured();
    apply().schedule_apply_state_eval(10);
  }
  // The motor's restore on a connected board, as the controller routes it (its routing is
  // covered against the simulator in the e2e read-back tests).
  void restore_motor(int motor) {
    if (!readback().active()) {
      readback().set_motor_filter(motor);
      readback().start();
    } else if (readback().motor_filter() != motor) {
      readback().widen_to_both_motors();
    }
  }

  // Runs what the debounced timers would run once they fire: the apply state's evaluation and the
  // highlight refresh, until neither waits.
  void settle() {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::sendPostedEvents();
      const bool eval = apply().evaluation_pending();
      const bool highlight = changes().highlight_pending();
      if (!eval && !highlight) return;
      if (eval) apply().eval_apply_state();
      if (highlight) changes().update_pending_highlights();
    }
    ADD_FAILURE() << "the board keeps scheduling work";
  }

  // The answer `frame` as the worker thread hands it over, then its hand-over to the UI side.
  void answer(const Frame& frame) {
    readback().on_frame_worker(frame);
    QCoreApplication::sendPostedEvents();
  }
  void answer(char id, int v1, int v2) {
    answer(Frame{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(v1),
                 static_cast<std::uint8_t>(v2)});
  }
  void feed_answers(const std::vector<Frame>& frames) {
    for (const Frame& fr : frames) answer(fr);
  }

  // The read-back waits in vain for an answer: it must be waiting with a deadline (it ends by
  // itself), at most `within_ms` away; its time-out runs now.
  void let_readback_time_out(int within_ms = 10000) {
    ASSERT_TRUE(readback().active());
    const QDeadlineTimer deadline = readback().answer_deadline();
    ASSERT_FALSE(deadline.isForever());
    EXPECT_LE(deadline.remainingTime(), within_ms);
    readback().timeout();
  }

  QStringList apply_log() const { return ctx_.apply_log; }
  QStringList apply_log_since(qsizetype skip) const { return ctx_.apply_log.mid(skip); }
  // Frames the parts handed to the worker, whether it took them or not.
  QStringList handed_to_worker() const { return ctx_.frames(); }

  TempLogs logs_;
  ScriptedPrompter prompter_;
  QStringList other_boards_;
  FakeBoardContext ctx_{prompter_};
  BoardParts parts_{ctx_, [this] { return other_boards_; }};
};

}  // namespace velmarin::test
