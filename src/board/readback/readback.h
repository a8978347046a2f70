#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <optional>
#include <vector>

#include "board/board_context.h"
#include "board/editing/change_tracker.h"
#include "board/editing/tuning_editor.h"
#include "board/params/params.h"
#include "board/readback/readback_ending.h"
#include "board/readback/readback_log.h"
#include "board/readback/readback_verify.h"
#include "link/frame.h"

namespace velmarin {

// Reads the board's tuning parameters back into the editor: switches the worker's poll list to
// the 16 read requests, writes each answer into the fields, and when every id has arrived takes
// the values as the baseline. Each read-back writes its own log. A verification is a read-back
// limited to the ids of what a send carried: it writes no field, compares the answers with what
// was sent and moves the baseline only to what the board reported. Verifications wait in turn
// behind a running read-back. The frame-handler part runs on the serial worker thread; everything
// else on the UI thread.
class Readback : public QObject {
  Q_OBJECT
 public:
  Readback(BoardContext& board, ParamFields& params, ChangeTracker& changes, TuningEditor& tuning);
  ~Readback() override;

  bool active() const { return active_.load(); }
  // A read-back runs or a verification waits for its turn: nothing should be sent meanwhile that
  // the waiting verification would misjudge.
  bool busy() const { return active() || !queued_.isEmpty(); }
  bool verifying_now() const { return verify_.has_value(); }
  // 0: all ids; 1 or 2: only that motor's seven ids are written and counted.
  int motor_filter() const { return motor_filter_; }
  void set_motor_filter(int motor) { motor_filter_ = motor; }
  // A one-motor read-back becomes one of both motors, keeping the answers it already has,
  // the board-wide PWM frequencies included.
  void widen_to_both_motors();

  // 80 ms after connect: starts a read-back when the board is in Monitor mode (`in_monitor`).
  // `keep_edits`: after an outage, the keys the user has edited; their answers make the baseline
  // but do not overwrite the fields.
  void maybe_start(bool in_monitor, const std::optional<QSet<QString>>& keep_edits = std::nullopt);
  void start();
  // Reads back what a send carried, `delay_ms` after now at the earliest, once no other read-back
  // runs. A value it carries that an earlier waiting or running verification also carries is
  // checked here alone: the board holds the later one.
  void verify(Verification v, int delay_ms = 0);
  // Key -> value of everything sent and not yet verified.
  ParamSet in_flight() const;
  // The kept edits of an outage read-back that did not finish.
  const QSet<QString>& unfinished_kept_edits() const { return unfinished_kept_; }
  // Worker thread: records the frame for the log and hands an awaited answer to the UI thread.
  // True when the frame was taken (it is then not telemetry).
  bool on_frame_worker(const Frame& frame);
  // UI side of the hand-over.
  void apply_frame(const Frame& frame);
  void timeout();
  // When the running read-back stops waiting and its timeout() runs, unless a new id arrives
  // first (repeated answers do not move it); never while none runs.
  QDeadlineTimer answer_deadline() const { return answer_deadline_; }
  // Test seam: the first waiting verification's save pause is over now; it starts unless another
  // read-back runs, as it would when its pause ends.
  void end_save_pause();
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
  QList<char> effective_ids() const;  // what this read-back waits for (the motor's ids if limited)
  int received_count() const;
  // Starts asking for `requests`; false without a connected worker.
  bool begin(const QList<char>& requests);
  void start_with(const std::optional<QSet<QString>>& keep_edits);
  void verify_frame(const Frame& frame);
  void finish_verification(bool ok);
  void start_next_queued();
  void supersede(const ParamSet& newer);
  // Fills in what an EEPROM save checks: the values applied since the last save, and its own.
  void resolve_sent(Verification& v) const;
  void complete_verification(const Verification& v, const ParamSet& answered, bool any_answer);
  void take_verified_values(const Verification& v, const ParamSet& answered, bool any_answer);
  void report_lost_changes();
  void write_fields(const Frame& frame);
  void take_pwm_frequency(const Frame& frame);
  void on_first_answer();
  void arm_timeout(int ms);
  void stop_timeout();
  void arm_after_new_id();
  void finish_editor_state();
  void give_back_poll_list();
  void record_locked(const Frame& frame);
  void write_log_ending_locked(const ReadbackLogEnding& ending);
  void close_with_marker_locked();

  BoardContext& board_;
  ParamFields& params_;
  ChangeTracker& changes_;
  TuningEditor& tuning_;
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
  QDeadlineTimer answer_deadline_{QDeadlineTimer::Forever};  // when timeout_timer_ fires
  QList<char> request_ids_;             // what this read-back asks for, in order
  std::optional<Verification> verify_;  // the running verification
  QList<Verification> queued_;          // verifications waiting for their turn
  QTimer queue_timer_;                  // the first waiting one's save pause
  QSet<int> confirm_asked_;             // ids whose differing first answer waits for a second
  bool verify_any_answer_ = false;      // the board answered the running verification
  bool full_after_verify_ = false;      // a restore asked for both motors while verifying
  std::optional<QSet<QString>> kept_;   // after an outage: fields this read-back leaves alone
  QSet<QString> unfinished_kept_;

  // Guarded by lock_: shared with the worker thread.
  mutable QMutex lock_;
  QSet<int> expected_;
  ReadbackAnswers values_;
  QStringList warnings_;
  ReadbackLog log_;
  bool abort_marker_written_ = false;
};

}  // namespace velmarin
