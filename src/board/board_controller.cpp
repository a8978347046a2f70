#include "board/board_controller.h"

#include <QTimer>

#include "board/com_number.h"
#include "board/wire.h"
#include "i18n/strings.h"

namespace velmarin {

BoardController::BoardController(QString board_name, BoardEnvironment env, QObject* parent)
    : QObject(parent),
      board_name_(std::move(board_name)),
      env_(std::move(env)),
      prompter_(env_.prompter != nullptr ? env_.prompter : &silent_prompter_),
      apply_log_(board_name_) {
  var_mode.set(translate(QStringLiteral("mode_monitor")));
  var_conn.set(board_name_ + QStringLiteral(": idle"));
  refresh_com_label();
  // The first baseline is the default set, taken once the view has been built.
  QTimer::singleShot(60, this, [this] { changes_.capture_baseline(QStringLiteral("startup")); });
}

BoardController::~BoardController() {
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

QString BoardController::translate(const QString& key, std::optional<QString> default_text) const {
  return velmarin::tr(language(), key, std::move(default_text));
}

void BoardController::connect() {
  if (connected_) return;
  const ParsedCom com = parse_com_number(var_com_num.get());
  if (!com.ok()) {
    prompter().error(QStringLiteral("COM"), com.error);
    return;
  }
  BoardConfig cfg{board_name_, com.port, kBaud};
  auto worker = std::make_shared<SerialBoardWorker>(
      cfg, [this](const Frame& f) { on_frame(f); }, [this](const QString& t) { on_status(t); },
      30.0, env_.worker_timing);
  worker_.set(worker);
  worker->start();

  connected_ = true;
  connection_state_ = ConnectionState::Connected;
  connection_port_ = com.port;
  connection_baud_ = kBaud;
  refresh_connection_text();
  refresh_com_label();
  post_arduino_status(QStringLiteral("connected"), 2500);

  QTimer::singleShot(80, this, [this] { readback_.maybe_start(); });
  apply_.schedule_apply_state_eval(10);
  emit connection_changed(true);
}

void BoardController::disconnect() {
  readback_.abort();
  if (auto w = worker_.get()) {
    w->stop();
    worker_.set(nullptr);
  }
  connected_ = false;
  connection_state_ = ConnectionState::Disconnected;
  connection_port_.clear();
  changes_.clear_baseline();
  apply_.schedule_apply_state_eval(10);
  changes_.schedule_pending_highlight(10);
  write_apply_safe_log(QStringLiteral("baseline cleared (disconnect)"));
  refresh_connection_text();
  refresh_com_label();
  post_arduino_status(QStringLiteral("disconnected"), 2500);
  emit connection_changed(false);
}

void BoardController::refresh_connection_text() {
  QString text;
  if (connection_state_ == ConnectionState::Connected && !connection_port_.isEmpty()) {
    QString com = connection_port_;
    if (com.startsWith(QStringLiteral("COM"))) com = com.mid(3);
    text = fill(translate(QStringLiteral("conn_connected"),
                          QStringLiteral("{board}: CONNECTED COM{com} @ {baud}")),
                {{QStringLiteral("board"), board_name_},
                 {QStringLiteral("com"), com},
                 {QStringLiteral("baud"), QString::number(connection_baud_)}});
  } else if (connection_state_ == ConnectionState::Disconnected) {
    text = fill(
        translate(QStringLiteral("conn_disconnected"), QStringLiteral("{board}: disconnected")),
        {{QStringLiteral("board"), board_name_}});
  } else {
    text = fill(translate(QStringLiteral("conn_idle"), QStringLiteral("{board}: idle")),
                {{QStringLiteral("board"), board_name_}});
  }
  var_conn.set(text);
}

void BoardController::refresh_com_label() {
  var_com_label.set(board_name_ + QStringLiteral("  ") +
                    translate(QStringLiteral("label_com_hash"), QStringLiteral("COM #")));
}

void BoardController::on_frame(const Frame& frame) {
  try {
    if (readback_.on_frame_worker(frame)) return;
    update_telemetry(frame);
  } catch (...) {
    // the frame handler never fails towards the worker
  }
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

void BoardController::on_status(const QString& text) {
  static const QString kConnectError = QStringLiteral(": CONNECT ERROR: ");
  const qsizetype at = text.indexOf(kConnectError);
  if (at < 0) {
    QMetaObject::invokeMethod(
        this, [this, text] { var_conn.set(text); }, Qt::QueuedConnection);
    return;
  }
  // Listing the ports touches the system's device registry: done here, on the worker's thread,
  // only for a failed open, which the worker already spaces out by its back-off.
  const PortProblem problem = classify_port_error(text.mid(at + kConnectError.size()));
  const QList<PresentPort> ports = env_.serial_ports ? env_.serial_ports() : present_serial_ports();
  QMetaObject::invokeMethod(
      this, [this, text, problem, ports] { show_connect_error(text, problem, ports); },
      Qt::QueuedConnection);
}

// The serial layer's own words stay first; a hint and the ports present follow, so the user sees
// what to do and which device to map.
void BoardController::show_connect_error(const QString& text, PortProblem problem,
                                         const QList<PresentPort>& ports) {
  QStringList parts{text};
  const QString hint_key = port_hint_key(problem);
  if (!hint_key.isEmpty()) parts << translate(hint_key);
  constexpr int kPortsOnTheLine = 3;
  parts << (ports.isEmpty() ? translate(QStringLiteral("conn_ports_none"))
                            : fill(translate(QStringLiteral("conn_ports_present")),
                                   {{"ports", port_list_text(ports, kPortsOnTheLine)}}));
  var_conn.set(parts.join(QStringLiteral(" — ")));

  const QString full = ports.isEmpty() ? QStringLiteral("none") : port_list_text(ports);
  if (logged_ports_ != full) {
    logged_ports_ = full;
    write_apply_safe_log(QStringLiteral("serial ports present: %1").arg(full));
  }
}

bool BoardController::send_word(char letter, long long value) {
  auto w = worker_.get();
  return w && w->send(wire::word_frame(letter, value));
}

void BoardController::report_not_sent(const QString& command) {
  write_apply_safe_log(QStringLiteral("NOT_SENT %1 (port not open)").arg(command));
  prompter().warning(translate(QStringLiteral("cmd_not_sent_title")),
                     fill(translate(QStringLiteral("cmd_not_sent_msg")), {{"command", command}}));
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
