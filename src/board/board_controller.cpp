#include "board/board_controller.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>

#include "board/board_log.h"
#include "board/com_number.h"
#include "board/params/wire.h"
#include "common/best_effort.h"
#include "common/board_number.h"
#include "common/monotonic_clock.h"
#include "i18n/strings.h"

namespace velmarin {
namespace {

// The motion thread's access to a board: the worker reference, taken per send, and the
// telemetry integers. Everything here is safe to call from the motion thread.
class ControllerMotionBoard : public MotionBoard {
 public:
  explicit ControllerMotionBoard(BoardController& board) : board_(board) {}
  bool has_worker() const override { return board_.has_worker(); }
  std::optional<int> feedback(int motor) const override {
    if (!board_.feedback_reported(motor)) return std::nullopt;
    return (motor == 1 ? board_.m1 : board_.m2).feedback.load();
  }
  int feedback_raw(int motor) const override {
    return (motor == 1 ? board_.m1 : board_.m2).feedback_raw.load();
  }
  bool send_word(char letter, int value) override { return board_.send_word(letter, value); }
  std::uint64_t link_epoch() const override { return board_.link_epoch(); }
  bool send_target(char letter, int value, std::uint64_t epoch) override {
    return board_.send_target_in(letter, value, epoch);
  }

 private:
  BoardController& board_;
};

}  // namespace

BoardController::BoardController(QString board_name, BoardEnvironment env, QObject* parent)
    : QObject(parent),
      board_name_(std::move(board_name)),
      env_(std::move(env)),
      prompter_(env_.prompter != nullptr ? env_.prompter : &silent_prompter_),
      apply_log_(board_name_),
      created_wall_time_(QDateTime::currentMSecsSinceEpoch() / 1000.0) {
  var_mode.set(translate(QStringLiteral("mode_monitor")));
  refresh_connection_text();
  refresh_com_label();
  motion_board_ = std::make_unique<ControllerMotionBoard>(*this);
  motion_ =
      std::make_unique<MotionLoop>(motion_shared_, *motion_board_, board_name_, created_wall_time_);
  motion_->motion_start();
  UdpInputs* inputs = env_.udp_inputs;
  if (inputs == nullptr) {
    own_udp_inputs_ = std::make_unique<UdpInputs>(MotionClock::real().monotonic);
    inputs = own_udp_inputs_.get();
  }
  udp_ = std::make_unique<UdpBoardInput>(
      *inputs, board_number(board_name_).toInt(), motion_shared_,
      [this] { motion_->udp_arrived(); },
      [this](const QString& line) { write_apply_safe_log(line); });
  modes_.udp_start_listener = [this] { udp_->udp_start_listener(); };
  modes_.link_epoch = [this] { return link_epoch(); };
  silence_timer_.setInterval(250);
  QObject::connect(&silence_timer_, &QTimer::timeout, this, [this] { refresh_silence(); });
  modes_.udp_settings = [this] { return udp_->settings(); };
  wire_parts();
  make_step_test();
  // The enable command in UDP mode (re)starts the input, as picking the mode does.
  QObject::connect(this, &BoardController::enabled, this, [this] {
    best_effort(lcBoard(), "starting the UDP input after enable", [this] {
      if (modes_.current_code() != QLatin1String("udp")) return;
      udp_->udp_start_listener();
      modes_.sync_motion_state_from_ui();
    });
  });
}

// The parts never call each other through the board: what one announces, the controller hands
// to the one that acts on it.
void BoardController::wire_parts() {
  QObject::connect(&changes_, &ChangeTracker::evaluation_requested, &apply_, [this](int delay_ms) {
    if (delay_ms == ChangeTracker::kNow) {
      apply_.eval_apply_state();
    } else {
      apply_.schedule_apply_state_eval(delay_ms);
    }
  });
  QObject::connect(&commands_, &BoardCommands::enabled, this, &BoardController::enabled);
}

void BoardController::make_step_test() {
  StepTestBoard parts{*this,
                      changes_,
                      readback_,
                      modes_,
                      m1,
                      m2,
                      step_sampler_,
                      [this] { return link_epoch(); },
                      [this](char letter, int value, std::uint64_t epoch) {
                        return send_target_in(letter, value, epoch);
                      },
                      [this](int motor) { return feedback_reported(motor); },
                      [this] { motion_->wait_for_tick(); },
                      monotonic_seconds};
  step_test_ = std::make_unique<StepTestSession>(parts, params_, safe_send_);
}

void BoardController::restore_motor(int motor) {
  if (!has_worker()) {
    tuning_.restore_from_snapshot(motor);
    return;
  }
  if (!readback_.active()) {
    readback_.set_motor_filter(motor);
    readback_.start();
  } else if (readback_.motor_filter() != motor) {
    // A read-back under way for the other motor or for both: widen it to both, so the answers it
    // already has are kept and this motor's are taken too.
    readback_.widen_to_both_motors();
  }
}

void BoardController::read_back_all() {
  const QString title = translate(QStringLiteral("read_back_title"));
  if (!has_worker()) {
    prompter().warning(title, translate(QStringLiteral("read_back_offline")));
    return;
  }
  if (readback_.active()) {
    if (readback_.motor_filter() != 0) readback_.widen_to_both_motors();
    return;
  }
  const QStringList edited = changes_.edited_keys();
  if (!edited.isEmpty()) {
    const QString text = fill(translate(QStringLiteral("read_back_discard")),
                              {{QStringLiteral("n"), QString::number(edited.size())},
                               {QStringLiteral("keys"), edited.join(QStringLiteral(", "))}});
    if (!prompter().ask_yes_no(title, text)) {
      write_apply_safe_log(
          QStringLiteral("read back cancelled: pending edits kept (%1)").arg(join_keys(edited)));
      return;
    }
  }
  write_apply_safe_log(QStringLiteral("read back requested by the user"));
  readback_.set_motor_filter(0);
  readback_.start();
}

void BoardController::shutdown_motion() {
  udp_->udp_shutdown_listener();
  if (own_udp_inputs_) own_udp_inputs_->shutdown(0.6);
  motion_->motion_shutdown(1.0);
}

BoardController::~BoardController() {
  // A step test still going holds its motor and gives the poll list back while all it uses lives.
  step_test_.reset();
  // The listeners write into this object's motion state and wake its loop: the board leaves them
  // first. The motion thread sends through the worker: it stops before the worker.
  udp_.reset();
  own_udp_inputs_.reset();
  motion_.reset();
  if (auto w = worker_.get()) {
    w->stop();
    w->join();  // its thread calls into this object: it must be gone before we are
  }
  worker_.set(nullptr);
}

QString BoardController::language() const {
  const QString lang = env_.language ? env_.language() : QString();
  return lang.isEmpty() ? QStringLiteral("en") : lang;
}

void BoardController::connect() {
  if (connected_) return;
  const ParsedCom com = parse_com_number(var_com_num.get());
  if (!com.ok()) {
    prompter().error(QStringLiteral("COM"), translate(com.error_key));
    return;
  }
  if (refuse_port_held_elsewhere(com.port)) return;
  feedback_seen_[0] = false;
  feedback_seen_[1] = false;
  last_answer_s_ = 0.0;
  link_opened_s_ = 0.0;
  connection_line_.reset_link();
  connect_serial_.fetch_add(1);
  BoardConfig cfg{board_name_, com.port, kBaud};
  auto worker = std::make_shared<SerialBoardWorker>(
      cfg, [this](const Frame& f) { on_frame(f); },
      [this](const LinkEvent& e) { on_link_event(e); }, 30.0, env_.worker_timing);
  worker_.set(worker);
  worker->start();
  motion_->worker_changed();

  connected_ = true;
  link_opened_ = false;
  connection_state_ = ConnectionState::kConnected;
  connection_port_ = com.port;
  connection_baud_ = kBaud;
  refresh_connection_text();
  refresh_com_label();
  post_arduino_status(translate(QStringLiteral("status_connected")), 2500);

  QTimer::singleShot(250, this,
                     [this, weak = std::weak_ptr(worker)] { manual_targets_after_connect(weak); });
  start_reading_the_board(QStringLiteral("connect"));
  silence_timer_.start();
  modes_.refresh_hold();
  emit connection_changed(true);
}

// Two tabs on one port would fight over it: the one that failed keeps retrying and takes the
// board over as soon as the other lets go, driving it with whatever mode it shows.
bool BoardController::refuse_port_held_elsewhere(const QString& port) {
  const QString holder = env_.port_holder ? env_.port_holder(this, port) : QString();
  if (holder.isEmpty()) return false;
  const QString text = fill(translate(QStringLiteral("conn_port_in_this_program")),
                            {{QStringLiteral("port"), port},
                             {QStringLiteral("holder"), shown_board_name(holder, language())}});
  connection_line_.show_refusal(text);
  write_apply_safe_log(QStringLiteral("connect refused: %1 is held by %2").arg(port, holder));
  prompter().error(QStringLiteral("COM"), text);
  return true;
}

std::uint64_t BoardController::link_epoch() const {
  const auto w = worker_.get();
  if (!w) return 0;
  return (static_cast<std::uint64_t>(connect_serial_.load()) << 32) | (w->openings() & 0xffffffffu);
}

bool BoardController::send_target_in(char letter, int value, std::uint64_t epoch) {
  const auto w = worker_.get();
  const QByteArray frame = wire::word_frame(letter, value);
  if (!w) return false;
  if (epoch == 0 || epoch >> 32 != connect_serial_.load()) {
    w->log().write("TX_DROP", frame);  // computed for an earlier connection
    return false;
  }
  const bool queued = w->send_in_opening(frame, epoch & 0xffffffffu);
  if (queued) last_target_s_.store(monotonic_seconds());
  return queued;
}

BoardMarkerInputs BoardController::marker_inputs(double now) {
  BoardMarkerInputs in;
  in.cut_out = !var_cut_out.get().isEmpty();
  in.no_answer = var_conn_warning.get() != 0;
  in.connect_error = connection_line_.connect_failed();
  const double last_target = last_target_s_.load();
  in.moving = has_worker() && last_target > 0.0 && now - last_target < kMovingForS;
  in.pending = changes_.has_baseline() && !changes_.edited_keys().isEmpty();
  in.unsaved = has_worker() && !changes_.applied_unsaved().keys().isEmpty();
  return in;
}

bool BoardController::telemetry_fresh() const {
  const auto w = worker_.get();
  if (!w || !w->port_open()) return false;
  const double last = last_answer_s_.load();
  return last > 0.0 && last >= link_opened_s_.load() && monotonic_seconds() - last < 1.0;
}

// Only what this board reports during this connection may stand for what it holds: the baseline
// goes, and in Monitor the full read-back starts 80 ms later. After an outage the user's pending
// edits stay in their fields (pending over the new baseline), and the read-back is compared with
// what was applied since the last EEPROM save; a new connection knows of nothing applied.
void BoardController::start_reading_the_board(const QString& why, bool after_outage) {
  std::optional<QSet<QString>> keep;
  if (after_outage) {
    QStringList edited = changes_.edited_keys();
    for (const QString& key : readback_.unfinished_kept_edits()) {
      if (!edited.contains(key)) edited << key;
    }
    keep = QSet<QString>(edited.begin(), edited.end());
    if (!edited.isEmpty()) {
      write_apply_safe_log(QStringLiteral("pending edits kept over the read-back: ") +
                           edited.join(u','));
    }
  } else {
    changes_.forget_applied();
  }
  changes_.clear_baseline();
  write_apply_safe_log(QStringLiteral("baseline cleared (%1)").arg(why));
  changes_.schedule_pending_highlight(10);
  apply_.schedule_apply_state_eval(10);
  QTimer::singleShot(80, this, [this, keep] {
    readback_.maybe_start(modes_.current_code() == QLatin1String("monitor"), keep);
  });
}

// The Manual sliders follow the motors once the board has reported where they stand. A board that
// resets when its port opens reports nothing for a while; taking the defaults then would make the
// next Manual target a jump, so the copy waits for the report (as long as this connection lasts).
void BoardController::manual_targets_after_connect(std::weak_ptr<SerialBoardWorker> connection) {
  const auto w = worker_.get();
  if (!w || w != connection.lock()) return;
  if (feedback_reported(1) && feedback_reported(2)) {
    modes_.manual_set_to_feedback();
    return;
  }
  QTimer::singleShot(100, this, [this, connection] { manual_targets_after_connect(connection); });
}

void BoardController::disconnect() {
  step_test_->stop(StepAbort::kLink);  // its hold target leaves before the worker stops
  readback_.abort();
  if (auto w = worker_.get()) {
    w->stop();
    worker_.set(nullptr);
  }
  connected_ = false;
  connection_state_ = ConnectionState::kDisconnected;
  silence_timer_.stop();
  connection_line_.reset_link();
  modes_.refresh_hold();
  connection_line_.forget_cut_out();
  connection_port_.clear();
  changes_.clear_baseline();
  apply_.schedule_apply_state_eval(10);
  changes_.schedule_pending_highlight(10);
  write_apply_safe_log(QStringLiteral("baseline cleared (disconnect)"));
  refresh_connection_text();
  refresh_com_label();
  post_arduino_status(translate(QStringLiteral("status_disconnected")), 2500);
  emit connection_changed(false);
}

void BoardController::refresh_connection_text() {
  connection_line_.show_state(connection_state_, connection_port_, connection_baud_);
}

void BoardController::refresh_cut_out_text() {
  connection_line_.refresh_cut_out_text();
}

void BoardController::refresh_com_label() {
  var_com_label.set(shown_name() + QStringLiteral("  ") +
                    translate(QStringLiteral("label_com_hash"), QStringLiteral("COM #")));
}

void BoardController::on_frame(const Frame& frame) {
  // The frame handler never fails towards the worker.
  static FirstFailureOnly once;
  best_effort(lcBoard(), "taking a frame from the board", once, [&] {
    last_answer_s_.store(monotonic_seconds());
    connection_line_.note_cut_out_flags(frame);
    if (readback_.on_frame_worker(frame)) return;
    update_telemetry(frame);
    step_sampler_.on_frame_worker(frame);
  });
}

void BoardController::update_telemetry(const Frame& frame) {
  switch (frame.id) {
    case 'A':
    case 'B': {
      MotorTelemetry& m = frame.id == 'A' ? m1 : m2;
      m.feedback_raw.store(frame.v1);
      m.target_raw.store(frame.v2);
      m.feedback.store(frame.v1 * 4);
      m.target.store(frame.v2 * 4);
      feedback_seen_[frame.id == 'A' ? 0 : 1].store(true);
      break;
    }
    case 'a':
      m1.pwm.store(frame.v2);
      break;
    case 'b':
      m2.pwm.store(frame.v2);
      break;
    default:
      break;
  }
}

void BoardController::on_link_event(const LinkEvent& event) {
  if (event.kind != LinkEvent::Kind::kOpenFailed) {
    const bool opened = event.kind == LinkEvent::Kind::kOpened;
    if (opened) {
      // Here on the worker thread, before the first answer of this opening can arrive: positions
      // reported before it say nothing about where the motors stand now.
      link_opened_s_.store(monotonic_seconds());
      feedback_seen_[0] = false;
      feedback_seen_[1] = false;
    }
    QMetaObject::invokeMethod(
        this, [this, event] { on_link_status(event); }, Qt::QueuedConnection);
    return;
  }
  // Listing the ports touches the system's device registry: done here, on the worker's thread,
  // only for a failed open, which the worker already spaces out by its back-off.
  const PortProblem problem = classify_port_error(event.detail);
  const QList<PresentPort> ports = env_.serial_ports ? env_.serial_ports() : present_serial_ports();
  QMetaObject::invokeMethod(
      this,
      [this, event, problem, ports] {
        connection_line_.show_connect_error(connection_line_.link_text(event), problem, ports);
      },
      Qt::QueuedConnection);
}

void BoardController::on_link_status(const LinkEvent& event) {
  const bool opened = event.kind == LinkEvent::Kind::kOpened;
  connection_line_.show_link_status(connection_line_.link_text(event), opened, connected_);
  if (connected_ && opened) on_link_opened();
}

// The port opened again by itself after an outage: the board may have reset and lost what it
// held, so this is a new connection as far as the baseline goes.
void BoardController::on_link_opened() {
  if (!connected_) return;
  modes_.refresh_hold();  // a generator or UDP mode waits for Start again
  if (!link_opened_) {
    link_opened_ = true;
    return;
  }
  readback_.abort();
  motion_->worker_changed();
  start_reading_the_board(QStringLiteral("link came back"), true);
}

void BoardController::refresh_silence() {
  const auto w = worker_.get();
  std::optional<double> quiet_since;
  if (w && w->port_open()) quiet_since = std::max(last_answer_s_.load(), link_opened_s_.load());
  connection_line_.refresh_silence(quiet_since, monotonic_seconds());
}

QString BoardController::stop_and_hold() {
  const QString code = modes_.current_code();
  if (code == QLatin1String("monitor")) return {};
  const QString shown = var_mode.get();
  modes_.stop_to_monitor();  // the snapshot says Monitor from here on
  motion_->wait_for_tick();  // a tick that copied the old mode has queued what it queues
  QStringList held;
  for (int motor : {1, 2}) {
    if (!feedback_reported(motor)) continue;
    const int where = std::clamp((motor == 1 ? m1 : m2).feedback.load(), 0, 1023);
    if (send_word(motor == 1 ? wire::kTargetM1 : wire::kTargetM2, where)) {
      held << QStringLiteral("M%1=%2").arg(motor).arg(where);
    }
  }
  write_apply_safe_log(QStringLiteral("STOP_ALL mode=%1 hold=%2")
                           .arg(code, held.isEmpty() ? QStringLiteral("none") : held.join(u' ')));
  const QString line =
      fill(translate(QStringLiteral("stop_all_board")),
           {{QStringLiteral("board"), shown_name()}, {QStringLiteral("mode"), shown}});
  post_arduino_status(line);
  return line;
}

bool BoardController::send_word(char letter, long long value) {
  return send_command(wire::word_frame(letter, value));
}

bool BoardController::send_command(const QByteArray& frame) {
  auto w = worker_.get();
  return w && w->send(frame);
}

bool BoardController::send_byte_pair(char letter, long long v1, long long v2) {
  auto w = worker_.get();
  if (!w) return false;
  if (w->send(wire::byte_pair_frame(letter, v1, v2))) return true;
  write_apply_safe_log(
      QStringLiteral("TX_DROP cmd=%1 v1=%2 v2=%3").arg(QChar::fromLatin1(letter)).arg(v1).arg(v2));
  return false;
}

QStringList BoardController::other_boards_pending() const {
  return env_.other_boards_pending ? env_.other_boards_pending(this) : QStringList();
}

}  // namespace velmarin
