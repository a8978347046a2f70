#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "link/frame.h"

class QProcess;
class QTemporaryDir;

namespace velmarin::test {

// Runs velmarin-boardsim as a child process for a test. The simulator publishes each board as
// COMn (a symlink to its pseudo-terminal) in a port folder; this harness points the process-wide
// VELMARIN_PORT_DIR at that folder so the tool's port resolution finds the boards.
//
//   BoardSimProcess sim({"--com", "7"});
//   ASSERT_TRUE(sim.ok()) << sim.error();
//   ... connect a worker to "COM7" ...
//   auto frames = sim.received(7);   // every frame the board got, from its receive log
class BoardSimProcess {
 public:
  // `args` are the simulator's arguments (at least one "--com N"). The harness adds the port,
  // log and EEPROM folders (a fresh temporary folder unless `work_dir` is given) and waits until
  // the simulator reports ready.
  explicit BoardSimProcess(const QStringList& args, const QString& work_dir = QString());
  ~BoardSimProcess();  // SIGTERM, then waits; the COMn links are gone afterwards
  BoardSimProcess(const BoardSimProcess&) = delete;
  BoardSimProcess& operator=(const BoardSimProcess&) = delete;

  bool ok() const { return ok_; }
  QString error() const { return error_; }
  QString work_dir() const { return work_dir_; }
  QString link_path(int com) const;  // <work_dir>/COMn
  QString device(int com) const;     // the pseudo-terminal the simulator printed for COMn

  // Frames the simulated board received, in order, read from its receive log.
  std::vector<Frame> received(int com) const;
  // Runtime control through the simulator's stdin (see tools/boardsim/README.md).
  bool command(const QString& line);
  bool unplug(int com) { return command(QStringLiteral("unplug %1").arg(com)); }
  bool replug(int com) { return command(QStringLiteral("replug %1").arg(com)); }

  // Current parameter or state value of a simulated board (from its "get" answer), or -1.
  int param(int com, const QString& key);
  // "set N KEY V": what the board made of it (a clipped target, say), or -1 when refused.
  int set(int com, const QString& key, int value);
  // "stall N MS": the board stops reading its port for `ms`. True once the simulator took it.
  bool stall(int com, int ms);

  // "error ..." lines the simulator printed so far (answers to bad commands).
  QStringList error_lines() const { return error_lines_; }
  // The simulator's process id (0 when not running), and its stdin closed for good.
  qint64 pid() const;
  void close_stdin();
  bool running() const;

 private:
  void read_stdout();
  void read_stderr();
  void handle_line(const QString& line);
  // Sends `line` and waits for the "value N KEY" answer it brings (or an error line).
  int value_answer(const QString& line, const QString& wanted);

  bool ok_ = false;
  QString error_;
  QString work_dir_;
  std::unique_ptr<QTemporaryDir> temp_;
  std::unique_ptr<QProcess> proc_;
  QMap<int, QString> devices_;  // updated as the simulator reports unplugs and replugs
  QMap<QString, int> values_;   // "N key" -> last "value" line
  QStringList error_lines_;
  QByteArray stdout_text_;  // an unfinished line
  QByteArray stderr_text_;
  bool ready_ = false;
};

}  // namespace velmarin::test
