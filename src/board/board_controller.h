#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "board/board_context.h"
#include "board/board_markers.h"
#include "board/connection_line.h"
#include "board/editing/change_tracker.h"
#include "board/editing/tuning_editor.h"
#include "board/params/params.h"
#include "board/prompter.h"
#include "board/readback/readback.h"
#include "board/sending/apply_safe_log.h"
#include "board/sending/apply_state.h"
#include "board/sending/board_commands.h"
#include "board/sending/safe_send.h"
#include "board/status_lines.h"
#include "board/step_test/step_sampler.h"
#include "board/step_test/step_test_session.h"
#include "common/monotonic_clock.h"
#include "common/motor_telemetry.h"
#include "common/observable_int.h"
#include "common/observable_text.h"
#include "link/frame.h"
#include "link/link_event.h"
#include "link/port_diagnosis.h"
#include "link/serial_board_worker.h"
#include "motion/mode_settings.h"
#include "motion/motion_loop.h"
#include "motion/motion_modes.h"
#include "motion/motion_snapshot.h"
#include "motion/udp_inputs.h"

namespace velmarin {

// What a board controller needs from its surroundings. The main window's board set fills it in.
struct BoardEnvironment {
  Prompter* prompter = nullptr;       // message boxes; a silent prompter when null
  std::function<QString()> language;  // current UI language ("en" when absent)
  // Names of the other boards whose apply state is ready to send, in tab order.
  std::function<QStringList(const class BoardController*)> other_boards_pending;
  WorkerTiming worker_timing = WorkerTiming::real();
  // The serial ports this machine offers, named in connect-error hints; the real list when absent.
  // Called on the serial worker's thread.
  std::function<QList<PresentPort>()> serial_ports;
  // The name of another board of this program that holds `port` (connected, or trying to open
  // it), or empty. Two tabs on one port would each drive the board the other one shows.
  std::function<QString(const class BoardController*, const QString& port)> port_holder;
  // The UDP inputs shared by the boards of the set; a controller made without one owns its own.
  UdpInputs* udp_inputs = nullptr;
};

// The shared reference to a board's serial worker. Set and cleared on the UI thread; read from the
// motion thread for every send. A reader holds its own reference, so a worker in use by a send
// stays alive until that send returns even when the board disconnects meanwhile.
class WorkerRef {
 public:
  std::shared_ptr<SerialBoardWorker> get() const {
    QMutexLocker lock(&mutex_);
    return worker_;
  }
  void set(std::shared_ptr<SerialBoardWorker> worker) {
    QMutexLocker lock(&mutex_);
    worker_ = std::move(worker);
  }

 private:
  mutable QMutex mutex_;
  std::shared_ptr<SerialBoardWorker> worker_;
};

// All state and logic of one board tab, without widgets. The controller itself keeps the link
// (connect, disconnect, telemetry, connection line), the status lines and the apply-safe log; it
// composes and wires the parameter fields, change tracking, the tuning editor, the read-back, the
// safe send, the board commands and the apply state machine, each of which sees only the board's
// narrow context (BoardContext) and the collaborators it uses. The view binds to the observable
// fields and forwards user actions. Lives on the UI thread; `on_frame` runs on the serial
// worker's thread and `on_link_event` on any thread.
class BoardController : public QObject, public BoardContext {
  Q_OBJECT
 public:
  static constexpr int kBaud = 500000;

  explicit BoardController(QString board_name, BoardEnvironment env = {},
                           QObject* parent = nullptr);
  ~BoardController() override;

  const QString& board_name() const override { return board_name_; }

  // --- link ---
  ObservableText var_com_num{QStringLiteral("7")};
  ObservableText var_conn;
  ObservableText var_com_label;  // "Board 1  COM #", shown before the COM entry
  // Motors the board has cut out (disabled until `ena`), one line each; empty when none.
  ObservableText var_cut_out;
  // 1 while the connection line warns (the board has not answered for a second or more).
  ObservableInt var_conn_warning{0};

  void connect();
  void disconnect();
  void refresh_connection_text();
  void refresh_com_label();
  void refresh_cut_out_text();

  bool connected() const { return connected_; }
  ConnectionState connection_state() const { return connection_state_; }
  const QString& connection_port() const override { return connection_port_; }
  int connection_baud() const override { return connection_baud_; }
  std::shared_ptr<SerialBoardWorker> worker() const override { return worker_.get(); }
  bool has_worker() const override { return worker_.get() != nullptr; }
  // Names the present opening of the link: a new value for every connect and every reopening of
  // the port after an outage; 0 without a worker. Any thread.
  std::uint64_t link_epoch() const;
  // Queues a motor target only while the link is still in `epoch`. Any thread.
  bool send_target_in(char letter, int value, std::uint64_t epoch);
  // Telemetry answers arrive: the port is open and the board answered within the last second.
  bool telemetry_fresh() const;
  // What the board's tab says about it at monotonic second `now`. A target counts as moving the
  // motors for a second after it was queued.
  BoardMarkerInputs marker_inputs(double now);
  static constexpr double kMovingForS = 1.0;
  // Stop all: a board in a mode that sends targets gets its motors' present feedback as targets
  // once (it stops where it stands) and goes to Monitor. Returns what was done, for the status
  // line; empty when the board was in Monitor.
  QString stop_and_hold();

  MotorTelemetry m1;
  MotorTelemetry m2;
  // Whether motor 1 (index 0) or 2 has reported its position since the last connect; until then
  // `m1`/`m2` hold defaults or an earlier connection's values. Worker thread writes.
  bool feedback_reported(int motor) const { return feedback_seen_[motor == 1 ? 0 : 1].load(); }

  // Worker callbacks. on_frame: worker thread; on_link_event: any thread, posts to the UI thread.
  void on_frame(const Frame& frame);
  void on_link_event(const LinkEvent& event);

  // --- status lines and log ---
  StatusLines& status() override { return status_; }
  ObservableText& var_arduino_status() { return status_.var_arduino_status; }
  ObservableText& var_profile_status() { return status_.var_profile_status; }
  void post_profile_status(const QString& message) { status_.post_profile_status(message); }
  void write_apply_safe_log(const QString& message) const override { apply_log_.write(message); }
  const ApplySafeLog& apply_safe_log() const { return apply_log_; }

  // --- parameters and what is sent ---
  ParamFields& params() { return params_; }
  ChangeTracker& changes() { return changes_; }
  const ChangeTracker& changes() const { return changes_; }
  ApplyStateMachine& apply() { return apply_; }
  const ApplyStateMachine& apply() const { return apply_; }
  BoardCommands& commands() { return commands_; }
  SafeSend& safe_send() { return safe_send_; }

  bool send_word(char letter, long long value) override;
  bool send_byte_pair(char letter, long long v1, long long v2) override;
  bool send_command(const QByteArray& frame) override;

  Readback& readback() { return readback_; }
  bool readback_active() const { return readback_.active(); }
  TuningEditor& tuning() { return tuning_; }
  // The motor's ⟲ Restore: connected, its values are read back from the board (a read-back
  // under way for the other motor widens to both); offline, the editor takes the last read-back's
  // snapshot of the motor.
  void restore_motor(int motor);
  // The Read back button: every parameter read from the board into the editor. Edits not yet
  // sent would be overwritten, so the user confirms that first.
  void read_back_all();

  // The mode selector's text (the mode's display name); empty counts as Monitor.
  ObservableText var_mode;
  // The Manual targets and the generator settings of the Mode card.
  ModeSettings& mode_settings() { return mode_settings_; }
  QStringList other_boards_pending() const;

  // --- motion ---
  // Wall-clock seconds at which this board's tab was created: the time origin of the tick log
  // (and of the plots).
  double created_wall_time() const { return created_wall_time_; }
  MotionModes& modes() { return modes_; }
  MotionShared& motion_shared() { return motion_shared_; }
  MotionLoop& motion() { return *motion_; }
  UdpBoardInput& udp() { return *udp_; }
  // The board's step tests and Kp sweeps of this session.
  StepTestSession& step_test() { return *step_test_; }
  // Ends the board's motion: it leaves the UDP input (a listener of its own is stopped, waiting up
  // to 0.6 s), then the motion thread stops (up to 1.0 s). Called by the close procedure after the
  // board is disconnected.
  void shutdown_motion();

  // --- environment ---
  Prompter& prompter() const override { return *prompter_; }
  QString language() const override;

 signals:
  // After connect (true) and disconnect (false), once the state fields are set.
  void connection_changed(bool connected);
  // The enable command was queued.
  void enabled();

 private:
  void update_telemetry(const Frame& frame);
  void manual_targets_after_connect(std::weak_ptr<SerialBoardWorker> connection);
  void on_link_opened();
  void start_reading_the_board(const QString& why, bool after_outage = false);
  bool refuse_port_held_elsewhere(const QString& port);
  void on_link_status(const LinkEvent& event);
  void wire_parts();
  void make_step_test();
  void refresh_silence();

  const QString board_name_;
  BoardEnvironment env_;
  SilentPrompter silent_prompter_;
  Prompter* prompter_;

  StatusLines status_;
  ApplySafeLog apply_log_;
  // The parts, each after what it uses.
  ParamFields params_;
  ChangeTracker changes_{*this, params_};
  TuningEditor tuning_{*this, params_, changes_};
  Readback readback_{*this, params_, changes_, tuning_};
  SafeSend safe_send_{*this, params_, changes_, readback_};
  BoardCommands commands_{*this, params_, changes_, readback_, safe_send_};
  ApplyStateMachine apply_{*this, params_, changes_, readback_, safe_send_, commands_, [this] {
                             return other_boards_pending();
                           }};
  ModeSettings mode_settings_;
  const double created_wall_time_;
  MotionShared motion_shared_;
  MotionModes modes_{ModesBoard{var_mode, mode_settings_, m1, m2, params_.v_clip1, params_.v_clip2,
                                [this] { return language(); }},
                     motion_shared_};

  bool connected_ = false;
  ConnectionState connection_state_ = ConnectionState::kIdle;
  QString connection_port_;
  int connection_baud_ = kBaud;
  WorkerRef worker_;
  std::atomic<bool> feedback_seen_[2] = {false, false};
  std::atomic<std::uint32_t> connect_serial_{0};  // one more for every connect
  // Monotonic seconds of the last telemetry answer and of the port's last opening (worker thread
  // writes); a board that says nothing after an opening is not shown as healthy.
  std::atomic<double> last_answer_s_{0.0};
  std::atomic<double> link_opened_s_{0.0};
  std::atomic<double> last_target_s_{0.0};  // a motion thread writes
  ConnectionLine connection_line_{*this, {var_conn, var_cut_out, var_conn_warning}, m1, m2};
  QTimer silence_timer_;
  // The loop's view of this board; the loop itself goes first on destruction (it sends through
  // the worker reference and reads the telemetry).
  std::unique_ptr<MotionBoard> motion_board_;
  std::unique_ptr<MotionLoop> motion_;
  std::unique_ptr<UdpInputs> own_udp_inputs_;  // only without the set's
  std::unique_ptr<UdpBoardInput> udp_;
  bool link_opened_ = false;  // the worker of this connection has opened its port
  // Fed by the frame handler on the worker thread while a step test records.
  StepSampler step_sampler_{monotonic_seconds};
  std::unique_ptr<StepTestSession> step_test_;  // goes first: its end sends through the worker
};

}  // namespace velmarin
