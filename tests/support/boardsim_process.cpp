/*
 * Runs the board simulator as a child process and turns its text output into state that a test can
 * query. The constructor returns once the simulator has printed "ready" or the start has failed.
 * From then on, output passes from the QProcess signals through the line splitter to the line
 * parser, which fills the maps of devices and values. Queries go the other way: a line is written
 * to stdin, then the event loop runs until the parser has stored the answer. Received frames skip
 * that path and are read from the simulator's log file.
 */
#include "support/boardsim_process.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "support/qt_wait.h"

namespace velmarin::test {
namespace {

constexpr int kReadyTimeoutMs = 10000;
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 5000;

}  // namespace

BoardSimProcess::BoardSimProcess(const QStringList& args, const QString& work_dir)
    : proc_(std::make_unique<QProcess>()) {
  if (work_dir.isEmpty()) {
    temp_ = std::make_unique<QTemporaryDir>();
    if (!temp_->isValid()) {
      error_ = QStringLiteral("cannot create a temporary folder");
      return;
    }
    work_dir_ = temp_->path();
  } else {
    work_dir_ = QDir(work_dir).absolutePath();
  }
  // Connected before the start, so that waitForReadyRead below can run these handlers while no
  // event loop is turning.
  QObject::connect(proc_.get(), &QProcess::readyReadStandardOutput, [this] { read_stdout(); });
  QObject::connect(proc_.get(), &QProcess::readyReadStandardError, [this] { read_stderr(); });
  QStringList all{QStringLiteral("--port-dir"),   work_dir_, QStringLiteral("--log-dir"), work_dir_,
                  QStringLiteral("--eeprom-dir"), work_dir_};
  all += args;
  proc_->start(QStringLiteral(VELMARIN_BOARDSIM_PATH), all);
  if (!proc_->waitForStarted(kReadyTimeoutMs)) {
    error_ = QStringLiteral("cannot start the simulator: %1").arg(proc_->errorString());
    return;
  }
  // The short waits let the loop notice an early exit or the deadline; the stdout handler sets
  // ready_ during one of them.
  const QDeadlineTimer deadline(kReadyTimeoutMs);
  while (!ready_ && proc_->state() == QProcess::Running && !deadline.hasExpired()) {
    proc_->waitForReadyRead(50);
  }
  read_stdout();
  read_stderr();
  if (!ready_) {
    error_ = proc_->state() == QProcess::Running
                 ? QStringLiteral("simulator not ready after %1 ms").arg(kReadyTimeoutMs)
                 : QStringLiteral("simulator exited with code %1 before ready: %2")
                       .arg(proc_->exitCode())
                       .arg(QString::fromLocal8Bit(stderr_text_).trimmed());
    return;
  }
  // Set only after a successful start, so a failed one leaves the variable as it was.
  qputenv("VELMARIN_PORT_DIR", work_dir_.toLocal8Bit());
  ok_ = true;
}

BoardSimProcess::~BoardSimProcess() {
  if (proc_->state() != QProcess::NotRunning) {
    proc_->terminate();
    if (!proc_->waitForFinished(kStopTimeoutMs)) {
      ADD_FAILURE() << "simulator ignored SIGTERM; killing it";
      proc_->kill();
      proc_->waitForFinished(kStopTimeoutMs);
    }
  }
  read_stderr();
  // A simulator that started fine must also stop fine: sanitizer reports end in a non-zero exit.
  if (ok_ && (proc_->exitStatus() != QProcess::NormalExit || proc_->exitCode() != 0)) {
    ADD_FAILURE() << "simulator ended badly (status " << proc_->exitStatus() << ", code "
                  << proc_->exitCode() << ")";
  }
  // The handlers capture this, and the maps and buffers are declared after proc_, so they are
  // destroyed before it. Disconnecting keeps a late signal from reaching them.
  proc_->disconnect();
}

qint64 BoardSimProcess::pid() const {
  return proc_->processId();
}

void BoardSimProcess::close_stdin() {
  proc_->closeWriteChannel();
}

bool BoardSimProcess::running() const {
  return proc_->state() == QProcess::Running;
}

QString BoardSimProcess::link_path(int com) const {
  return QDir(work_dir_).filePath(QStringLiteral("COM%1").arg(com));
}

QString BoardSimProcess::device(int com) const {
  return devices_.value(com);
}

std::vector<Frame> BoardSimProcess::received(int com) const {
  std::vector<Frame> frames;
  QFile file(QDir(work_dir_).filePath(QStringLiteral("boardsim_COM%1_rx.csv").arg(com)));
  // A log that cannot be opened gives the same empty result as a board that received nothing.
  if (!file.open(QIODevice::ReadOnly)) return frames;
  // A header, one full row and a half-written row split into three pieces, of which the loop takes
  // only index 1.
  const QList<QByteArray> lines = file.readAll().split('\n');
  // The last piece is empty, or a line still being written: only whole lines count.
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QList<QByteArray> cells = lines[i].split(',');
    if (cells.size() != 4) continue;
    frames.push_back(Frame{static_cast<std::uint8_t>(cells[1].toInt()),
                           static_cast<std::uint8_t>(cells[2].toInt()),
                           static_cast<std::uint8_t>(cells[3].toInt())});
  }
  return frames;
}

// True means the line was handed to the pipe, not that the simulator accepted it.
bool BoardSimProcess::command(const QString& line) {
  if (proc_->state() != QProcess::Running) return false;
  const QByteArray bytes = line.toUtf8() + '\n';
  return proc_->write(bytes) == bytes.size() && proc_->waitForBytesWritten(kAnswerTimeoutMs);
}

int BoardSimProcess::value_answer(const QString& line, const QString& wanted) {
  // Forgetting the previous answer makes the wait below end on a fresh one. The error count is
  // taken before sending for the same reason: any new error line ends the wait early, and the
  // result is then -1, as on a timeout.
  values_.remove(wanted);
  const qsizetype errors_before = error_lines_.size();
  if (!command(line)) return -1;
  wait_until([&] { return values_.contains(wanted) || error_lines_.size() > errors_before; },
             kAnswerTimeoutMs);
  return values_.value(wanted, -1);
}

int BoardSimProcess::param(int com, const QString& key) {
  // For COM 7 and key kp1 this sends "get 7 kp1"; the reply "value 7 kp1 250" is stored under "7
  // kp1" and gives 250.
  const QString wanted = QStringLiteral("%1 %2").arg(com).arg(key);
  return value_answer(QStringLiteral("get %1").arg(wanted), wanted);
}

int BoardSimProcess::set(int com, const QString& key, int value) {
  const QString wanted = QStringLiteral("%1 %2").arg(com).arg(key);
  return value_answer(QStringLiteral("set %1 %2").arg(wanted).arg(value), wanted);
}

// The answer must repeat the requested time; a refusal or timeout yields -1 and so false.
bool BoardSimProcess::stall(int com, int ms) {
  return value_answer(QStringLiteral("stall %1 %2").arg(com).arg(ms),
                      QStringLiteral("%1 stall").arg(com)) == ms;
}

void BoardSimProcess::read_stdout() {
  stdout_text_ += proc_->readAllStandardOutput();
  qsizetype end = 0;
  // Output arrives in arbitrary chunks: "rea" followed by "dy\nval" handles "ready" and keeps
  // "val" for the next call.
  while ((end = stdout_text_.indexOf('\n')) >= 0) {
    const QString line = QString::fromUtf8(stdout_text_.left(end)).trimmed();
    stdout_text_.remove(0, end + 1);
    handle_line(line);
  }
}

void BoardSimProcess::read_stderr() {
  // Passed through, so the simulator's own diagnostics (sanitizers included) reach the test log.
  const QByteArray text = proc_->readAllStandardError();
  if (text.isEmpty()) return;
  stderr_text_ += text;
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
}

void BoardSimProcess::handle_line(const QString& line) {
  static const QRegularExpression board_re(QStringLiteral("^COM(\\d+) (\\S+) (.+)$"));
  static const QRegularExpression unplugged_re(QStringLiteral("^COM(\\d+) unplugged$"));
  static const QRegularExpression value_re(QStringLiteral("^value (\\d+) (\\S+) (-?\\d+)$"));
  if (line == QLatin1String("ready")) {
    ready_ = true;
  } else if (const auto m = unplugged_re.match(line); m.hasMatch()) {
    devices_.remove(m.captured(1).toInt());
  } else if (const auto m = board_re.match(line); m.hasMatch()) {
    devices_.insert(m.captured(1).toInt(), m.captured(2));
  } else if (const auto m = value_re.match(line); m.hasMatch()) {
    // The key must be spelled exactly as param, set and stall build theirs, number, space, name,
    // or their wait would run out.
    values_.insert(m.captured(1) + u' ' + m.captured(2), m.captured(3).toInt());
  } else if (line.startsWith(QLatin1String("error"))) {
    error_lines_ << line;
  }
}

}  // namespace velmarin::test
