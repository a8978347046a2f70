#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <optional>
#include <vector>

#include "board/params.h"
#include "board/readback_log.h"
#include "link/frame.h"

namespace velmarin {

class BoardController;

// Reads the board's tuning parameters back into the editor: switches the worker's poll list to
// the 16 read requests, writes each answer into the fields, and when every id has arrived takes
// the values as the baseline. Each read-back writes its own log. The frame-handler part runs on
// the serial worker thread; everything else on the UI thread.
class Readback : public QObject {
  Q_OBJECT
 public:
  explicit Readback(BoardController& board);
  ~Readback() override;

  bool active() const { return active_.load(); }
  // 0: all ids; 1 or 2: only that motor's seven ids are written and counted.
  int motor_filter() const { return motor_filter_; }
  void set_motor_filter(int motor) { motor_filter_ = motor; }
  // A one-motor read-back becomes one of both motors, keeping the answers it already has,
  // the board-wide PWM frequencies included.
  void widen_to_both_motors();

  // 80 ms after connect: starts a read-back in Monitor mode.
  void maybe_start();
  void start();
  // Worker thread: records the frame for the log and hands an awaited answer to the UI thread.
  // True when the frame was taken (it is then not telemetry).
  bool on_frame_worker(const Frame& frame);
  // UI side of the hand-over.
  void apply_frame(const Frame& frame);
  void timeout();
  void finish(bool ok, const QList<char>& missing);
  // Disconnect: ends a running read-back, leaving the abort marker in its log.
  void abort();

  // Closes the log of every running read-back in the process, keeping its abort marker. For the
  // end of the process.
  static void exit_hook();

  QString log_path() const;

 private:
  static constexpr int kFirstAnswerWaitMs = 3000;   // from the start, while nothing arrives
  static constexpr int kAfterFirstAnswerMs = 2500;  // from the first answer, until an id arrives
  static constexpr int kAfterCycleMs = 200;         // beyond one request cycle, after a new id
  struct Values {
    int v1, v2, word;
  };
  QList<char> effective_ids() const;  // what this read-back waits for (the motor's ids if limited)
  int received_count() const;
  void write_fields(const Frame& frame);
  void take_pwm_frequency(const Frame& frame);
  void on_first_answer();
  void arm_after_new_id();
  // What the board reported this read-back, and the baseline it makes with what was not asked.
  ParamSet board_values() const;
  void finish_editor_state();
  void record_locked(const Frame& frame);
  void write_summary_locked(bool ok, int received, int expected);
  QString values_line_locked() const;
  void close_with_marker_locked();
  void finish_baseline(int motor, const QString& outside_text);

  BoardController& board_;
  std::atomic<bool> active_{false};
  int motor_filter_ = 0;
  QSet<int> received_;
  std::optional<std::vector<QByteArray>> saved_poll_cmds_;
  std::optional<int> fpwm_other_khz_;     // the board's second PWM frequency, when it answered `~`
  std::optional<Frame> held_pwm_answer_;  // `~` answered while limited to one motor
  ParamSet answered_;      // key -> the board's value, from this read-back's decoded answers
  ParamSet start_values_;  // the editor's valid values at the start, for keys not answered
  std::atomic<bool> any_answer_{false};  // some frame arrived since the start
  QTimer timeout_timer_;

  // Guarded by lock_: shared with the worker thread.
  mutable QMutex lock_;
  QSet<int> expected_;
  QMap<int, Values> values_;
  QStringList warnings_;
  ReadbackLog log_;
  bool abort_marker_written_ = false;
};

}  // namespace velmarin
